// A game on a thread of its own, for a server that runs many side by side: a fresh
// machine on the given front end, started from the title screen, on a small stack. The
// game is the unchanged program; its waits are the front end's, so a game with nothing
// to do sleeps in its front end and costs no processor time.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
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

// A player's own question on the screen, and whose it is.
enum class Question { none, name, colour, stat_points, shop };
struct Turn {
  Question question = Question::none;
  int player = 0;    // 1 or 2; 0 where the screen cannot tell (both may answer)
  std::string name;  // the player's name as the screen shows it; "" before it is known
  bool operator==(const Turn&) const = default;
};

// Reads whose question is on the screen, as a person watching from the start reads it:
// the prompts and the colour chooser say whose they are; a stat question or the shop
// shows a name and its colours, which the chooser showed before for one player.
class TurnReader {
 public:
  Turn read(const platform::Screen& screen);
  // A key the game took at the screen last read. The colour chooser draws its preview
  // after its poll: player two's first poll meets the screen of player one's last.
  void taken(std::string_view key);

 private:
  std::string names_[2];
  int attributes_[2] = {-1, -1};
  Turn last_;
  bool one_chosen_ = false;  // Enter ended player one's colour choice
};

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
