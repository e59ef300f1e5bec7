// The winner's notice at the end of a match.
#include "match/winner_notice.hpp"

#include <string>

#include "match/match_loop.hpp"
#include "platform/colours.hpp"

namespace match {

void say_winner(platform::Machine& m, const GameState& g, int w) {
  // Keys typed for the match (an attack held through the killing blow) are not answers.
  m.keyboard = platform::Keyboard{};
  const Player& p = g.player(w);
  platform::color(m, platform::colour::light_green, platform::colour::black);
  blank_message_row(m);
  // A long name is cut to the row, which has 79 columns to print in.
  constexpr std::string_view wins = " WINS!!!";
  std::string text = platform::upper(p.name).substr(0, 79 - wins.size());
  text += wins;
  platform::color(m, p.fg, p.bg);
  platform::print_at(m, screen_row::message, 1, text);
  for (int tick = 0; tick < winner_notice_ticks; ++tick) {
    platform::pace(m);
    platform::inkey(m);
  }
  m.keyboard = platform::Keyboard{};
}

}  // namespace match
