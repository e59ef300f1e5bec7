// The boundary between the machine and what shows it. A front end only shows the
// machine's screen, brings the user's keys and events, sounds the beep, sleeps when the
// machine asks, and restores the user's terminal or window at the end; the machine
// plays the key script, paces the match and decides when the program ends.
#pragma once

#include <algorithm>
#include <chrono>
#include <string_view>

#include "platform/keyboard.hpp"
#include "platform/screen.hpp"

namespace platform {

class Frontend {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~Frontend() = default;

  // Show the machine's current screen; called whenever the program polls or waits.
  virtual void present(const Screen& screen) = 0;

  // Read the user's input (keys, resize, close) into the front end's own queue, sleeping
  // until some comes or `deadline` passes (not at all once it has); may return sooner.
  // Clock::time_point::max(): until input comes.
  virtual void wait_for_input(Clock::time_point deadline) = 0;

  // Push the keys read so far into the buffer, oldest first (a full buffer drops them).
  virtual void take_keys(Keyboard& keyboard) = 0;

  // True once the user has gone (window closed, break, terminal lost): the program ends.
  virtual bool closed() const { return false; }

  // False when no user types (headless): the script is all the keys, the program ends
  // when it is used up, and the match is never paced.
  virtual bool takes_user_keys() const { return true; }

  // The speaker's beep (800 Hz, a quarter second).
  virtual void beep() = 0;

  // A line of status beside the screen (a round trip time): the window's title, a
  // terminal's row below the screen. Optional; empty: none.
  virtual void show_status(std::string_view) {}

  // The program ends with this exit code: restore the terminal or close the window, then
  // echo the last screen's used rows where that is the front end's way. Called once.
  virtual void finish(const Screen& screen, int exit_code) = 0;

  // Every key poll's result, once the machine has taken it from the buffer: the key,
  // or "" when it found none; the screen as it stood. Optional.
  virtual void polled(const Screen&, std::string_view /*key*/) {}
};

// Whole milliseconds (rounded up) from now to a deadline, from 0 to `cap`.
inline int ms_until(Frontend::Clock::time_point deadline, int cap) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - Frontend::Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, cap));
}

}  // namespace platform
