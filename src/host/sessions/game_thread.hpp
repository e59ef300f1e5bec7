// A game on a thread of its own, for a server that runs many side by side: a fresh
// machine on the given front end, started from the title screen, on a small stack. The
// game is the unchanged program; its waits are the front end's, so a game with nothing
// to do sleeps in its front end and costs no processor time.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/frontend.hpp"

namespace host {

struct GameThreadSettings {
  int pace = 20;  // match passes per second
  std::vector<std::string> data_dirs;
  std::size_t stack = 256 * 1024;
  int nice = 0;  // the thread's niceness above the process's own
  // How late the kernel may end the thread's timed waits (0: its default), so that one
  // timer interrupt ends several games' waits and a busy core idles less often.
  int timer_slack_us = 0;
};

// Whether the screen shows a match (the arena and its panels) rather than a menu, a
// page, a question or the shop.
bool match_on_screen(const platform::Screen& screen);

class GameThread {
 public:
  // The game's end, on the game's thread: its exit code, what failed ("" for nothing),
  // and its last screen.
  using Done =
      std::function<void(int exit_code, const std::string& failure, const platform::Screen& last)>;
  GameThread() = default;
  ~GameThread();  // joins
  GameThread(const GameThread&) = delete;
  GameThread& operator=(const GameThread&) = delete;

  // Throws std::runtime_error when no thread can be made.
  void start(platform::Frontend& frontend, const GameThreadSettings& settings, Done done);
  // Waits for the thread to end (after its front end said closed(), or the game ended).
  void join();
  bool running() const { return started_; }

 private:
  static void* body(void* self);
  platform::Frontend* frontend_ = nullptr;
  GameThreadSettings settings_;
  Done done_;
  pthread_t thread_{};
  bool started_ = false;
};

}  // namespace host
