// A fresh game for a server that runs many side by side: a machine of its own on the
// given front end, started from the title screen. The game is the unchanged program; its
// waits are the front end's, so a game with nothing to do costs no processor time. And
// what such a server reads off a game's screen: whether a match is on, whose question.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend.hpp"
#include "platform/machine.hpp"

namespace host {

struct FreshGameSettings {
  int pace = 20;  // match passes per second
  std::vector<std::string> data_dirs;
};

// Runs a game to its end on this thread (or fiber). `started` gets its machine before
// the game begins; `done` its exit code, what failed ("" for nothing) and its machine as
// the game left it. Throws nothing.
void run_fresh_game(platform::Frontend& frontend, const FreshGameSettings& settings,
                    const std::function<void(platform::Machine&)>& started,
                    const std::function<void(int exit_code, const std::string& failure,
                                             const platform::Machine& last)>& done);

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

}  // namespace host
