// Program start, the match cycle and the error handler.
#include "shell/game_flow.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include "characters/item_shop.hpp"
#include "characters/player_setup.hpp"
#include "characters/stat_allocation.hpp"
#include "match/arena.hpp"
#include "match/match_end.hpp"
#include "match/match_loop.hpp"
#include "match/status_panel.hpp"
#include "match/winner_notice.hpp"
#include "platform/colours.hpp"
#include "platform/errors.hpp"
#include "shell/main_menu.hpp"
#include "shell/title_screen.hpp"

namespace shell {

using match::GameState;
using platform::Machine;

// The game state is local to this overload and gone once the call returns; a caller that wants to
// read it afterwards uses the other one.
int run_program(Machine& m, std::optional<std::uint32_t> seed) {
  GameState g;
  return run_program(m, seed, g);
}

// The inner try turns failures into a call of error_handler. The outer one catches ProgramEnd,
// also when it is thrown while the handler runs, and makes its exit_code the return value.
int run_program(Machine& m, std::optional<std::uint32_t> seed, GameState& g) {
  try {
    // Step 1: every later failure reaches the handler.
    try {
      program_start(m, g, seed);
    } catch (const platform::RuntimeError& e) {
      // Kept on the machine, because error_handler receives and prints the number alone.
      m.failure = e.what();
      error_handler(m, e.number());
    } catch (const std::bad_alloc&) {
      error_handler(m, platform::error::out_of_memory);
    }
  } catch (const platform::ProgramEnd& end) {
    return end.exit_code;
  }
  return 0;
}

std::uint32_t time_of_day_seed() {
  // fmod brings the value below seed_modulus before the cast drops the fraction. From 65536
  // seconds after midnight (18:12:16) the product reaches 2^32, more than 32 bits can hold.
  return static_cast<std::uint32_t>(std::fmod(platform::seconds_since_midnight() * 65536.0,
                                              static_cast<double>(platform::seed_modulus)));
}

void set_start_values(GameState& g) {
  auto& one = g.player(1);
  auto& two = g.player(2);
  one.row = match::arena::start_row_one;
  one.col = match::arena::start_col_one;
  two.row = match::arena::start_row_two;
  two.col = match::arena::start_col_two;
  for (auto* p : {&one, &two}) {
    p->strength = 18;
    p->dexterity = 18;
    p->hit_points = 50;
    p->max_hit_points = 50;
  }
  g.games_completed = 0;
}

void program_start(Machine& m, GameState& g, std::optional<std::uint32_t> seed) {
  platform::color(m, platform::colour::bright_white, platform::colour::black);
  platform::screen_text(m);
  // Seeded once, from the time of day unless a seed was given.
  platform::randomize(m, seed ? *seed : time_of_day_seed());
  // The reset has to come before the next two calls: they write the start values and skip_title
  // into g, and a later reset would wipe them.
  g = GameState{};
  set_start_values(g);
  check_command_line(m, g);
  if (g.skip_title != 1) title_screen(m);
  main_menu(m);
  characters::set_up_players(m, g);
  match_cycle(m, g);
}

void check_command_line(const Machine& m, GameState& g) {
  // Leading blanks go; trailing ones stay part of the line.
  const std::string_view line = m.command_line;
  // For an empty or all-blank line find_first_not_of gives npos; min turns that into the line's
  // length, so substr yields an empty text instead of throwing.
  const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
  // The whole rest is compared in upper case: "  zoom" matches, "zoom " with its trailing blank
  // does not.
  if (platform::upper(line.substr(start)) == "ZOOM") g.skip_title = 1;
}

void match_cycle(Machine& m, GameState& g) {
  for (;;) {
    new_match(m, g);
    const match::MatchResult result = match::match_loop(m, g, main_menu);
    // Any other outcome skips the notice, the points and the shop, and the loop goes straight on
    // to a new match.
    if (result.outcome == match::Outcome::match_over) {
      if (m.comforts.match_end) match::say_winner(m, g, result.winner);
      match::end_match(m, g, result.winner, characters::allocate_points);
      characters::item_shop(m, g, 1);
      characters::item_shop(m, g, 2);
    }
  }
}

void new_match(Machine& m, GameState& g) {
  match::draw_arena(m, g);
  match::draw_panel(m, g);
  set_up_match(m, g);
}

void set_up_match(Machine& m, GameState& g) {
  // The first counts are loaded only while no match is completed; after that the counts already in
  // g are used.
  if (g.games_completed == 0) {
    g.snare_count = match::counts::snare_first;
    g.wall_count = match::counts::wall_first;
    g.warp_count = match::counts::warp_first;
    g.trap_count = match::counts::trap_first;
  }
  match::place_snares(m, g, g.snare_count);
  match::place_walls(m, g, g.wall_count);
  match::place_warps(m, g, g.warp_count);
  match::place_traps(m, g, g.trap_count);
}

void error_handler(Machine& m, int n) {
  // Number 0 ends the program without beeps or a message.
  if (n == 0) platform::end_program(m, 0);
  for (int i = 0; i < 5; ++i) platform::beep(m);
  platform::print(m, "ERROR #");
  platform::print_number(m, n);
  platform::print_line(m);
  platform::print_line(m, "PLEASE CONTACT ME!!! SEE DOC FOR MORE!!!");
  platform::end_program(m, 0);
}

}  // namespace shell
