// The match loop and its three small routines.
#include "match/match_loop.hpp"

#include "match/arena.hpp"
#include "match/collisions.hpp"
#include "match/hazards.hpp"
#include "match/status_panel.hpp"
#include "platform/colours.hpp"
#include "platform/line_input.hpp"

namespace match {

namespace colour = platform::colour;

namespace {

// A glyph on a player's square: a cell, or in the reference way a locate and a print.
void put_on_square(platform::Machine& m, const GameState& g, const Player& p, int glyph) {
  if (g.kept.full_redraw) {
    platform::locate(m, p.row, p.col);
    platform::print(m, std::string(1, static_cast<char>(glyph)));
  } else {
    platform::print_glyph_at(m, p.row, p.col, static_cast<std::uint8_t>(glyph));
  }
}

void draw_player(platform::Machine& m, const GameState& g, const Player& p) {
  platform::color(m, p.fg, p.bg);
  put_on_square(m, g, p, p.glyph);
}

void erase_player(platform::Machine& m, const GameState& g, const Player& p) {
  put_on_square(m, g, p, glyph::floor);
}

// Blanks the message row, unless it still shows the blanks of the last time in the
// same colours; the cursor is left where the blanks leave it either way.
void keep_message_row_blank(platform::Machine& m, GameState& g) {
  constexpr std::uint32_t row = platform::row_mask(screen_row::message, screen_row::message);
  KeptDrawing& kept = g.kept;
  const std::uint8_t attribute = platform::attribute_of(m.text.fg, m.text.bg);
  if (!kept.full_redraw && kept.blank_on == &m && kept.blank_attribute == attribute &&
      (platform::rows_written(m, KeptDrawing::message_marks, &kept) & row) == 0) {
    platform::locate(m, screen_row::message, 80);
    return;
  }
  blank_message_row(m);
  platform::keep_rows(m, KeptDrawing::message_marks, &kept);
  kept.blank_on = &m;
  kept.blank_attribute = attribute;
}

// The players drawn again over the objects; the colours and the cursor are left as the
// objects left them, so what the pass prints next looks as it always did.
void draw_players_on_top(platform::Machine& m, const GameState& g) {
  const int fg = m.text.fg, bg = m.text.bg;
  const int row = m.text.cursor_row, col = m.text.cursor_col;
  draw_player(m, g, g.player(1));
  draw_player(m, g, g.player(2));
  platform::color(m, fg, bg);
  m.text.cursor_row = row;
  m.text.cursor_col = col;
}

// The items bought in the shop: a potion restores every hit point, a wand throws its
// user onto a random square as a warp does.
void use_potion(Player& p) {
  --p.potions;
  p.hit_points = p.max_hit_points;
}

// A potion to drink: one owned, and with the shop-feedback comfort a hit point to gain.
bool potion_wanted(const platform::Machine& m, const Player& p) {
  return p.potions > 0 && !(m.comforts.shop_feedback && p.hit_points >= p.max_hit_points);
}

void use_wand(platform::Machine& m, GameState& g, int p) {
  --g.player(p).wands;
  move_to_random_square(m, g, p);
}

}  // namespace

void redraw_match_screen(platform::Machine& m, GameState& g) {
  // draw_arena puts the players on their start squares: keep where they stand.
  const Square one{g.player(1).row, g.player(1).col};
  const Square two{g.player(2).row, g.player(2).col};
  draw_arena(m, g);
  g.player(1).row = one.row;
  g.player(1).col = one.col;
  g.player(2).row = two.row;
  g.player(2).col = two.col;
  draw_panel(m, g);
}

void blank_message_row(platform::Machine& m) {
  platform::locate(m, screen_row::message, 1);
  platform::print_spaces(m, 79);
}

bool match_pass(platform::Machine& m, GameState& g, MatchResult& result, MainMenu menu) {
  Player& one = g.player(1);
  Player& two = g.player(2);

  // Draw both players, the panel lines that change, then the objects over them (and,
  // with the players-on-top comfort, the players once more over those).
  draw_player(m, g, one);
  draw_player(m, g, two);
  refresh_panel(m, g);
  redraw_objects(m, g, g.trap_count);
  if (m.comforts.players_on_top) draw_players_on_top(m, g);

  // A stunned player comes one pass closer to moving again.
  if (one.stun > 0) --one.stun;
  if (two.stun > 0) --two.stun;

  // Warps and traps act on whoever stands on them; then two players on one square are
  // parted: the stronger mover pushes, else both go back.
  check_warps(m, g);
  check_traps(m, g);
  if (same_square(one, two)) resolve_collision(g);

  // Has anyone fallen? Player one is tested first, so player two wins when both fall at
  // once.
  if (one.hit_points < 1) {
    result = {Outcome::match_over, 2};
    return true;
  }
  if (two.hit_points < 1) {
    result = {Outcome::match_over, 1};
    return true;
  }

  // Read one key, or end the pass without one. The pace waits here, with this pass's
  // drawing already shown, so a key read after the wait is drawn at once by the next pass.
  platform::pace(m);
  g.pressed_key = platform::inkey(m);
  if (g.pressed_key.empty()) return false;

  // A message stays for a number of keys, then its row is blanked.
  if (g.message_timer > 0) --g.message_timer;
  if (g.message_timer == 0) keep_message_row_blank(m, g);

  // Erase both players and remember their squares: a wall or the other player sends
  // them back there.
  platform::color(m, colour::dark_grey, colour::black);
  erase_player(m, g, one);
  erase_player(m, g, two);
  one.prev_row = one.row;
  one.prev_col = one.col;
  two.prev_row = two.row;
  two.prev_col = two.col;

  // The keys for both: restart, the main menu, pause. The keys that act are one byte
  // long; a longer one (an extended key) matches none.
  const char typed = g.pressed_key.size() == 1 ? g.pressed_key[0] : '\0';
  const char key = platform::upper(typed);
  if (key == 'O' && ask_restart(m, g)) {
    result = {Outcome::restart, 0};
    return true;
  }
  if (key == '\x1B') {
    menu(m);
    redraw_match_screen(m, g);
  }
  if (key == 'P') pause_game(m);

  // Player one's keys, letters in either case: moves, the attack, then the items.
  if (one.stun <= 0) {
    if (key == 'A') --one.col, g.last_mover = 1;
    if (key == 'W') --one.row, g.last_mover = 1;
    if (key == 'D') ++one.col, g.last_mover = 1;
    if (key == 'S') ++one.row, g.last_mover = 1;
    if (key == 'Z') attack(m, g, 1, 2), g.last_mover = 1;
    if (key == 'E' && potion_wanted(m, one)) use_potion(one), g.last_mover = 1;
    if (key == 'C' && one.wands > 0) use_wand(m, g, 1), g.last_mover = 1;
  }

  // Player two's keys, digits compared exactly.
  if (two.stun <= 0) {
    const char k = typed;
    if (k == '8') --two.row, g.last_mover = 2;
    if (k == '2') ++two.row, g.last_mover = 2;
    if (k == '4') --two.col, g.last_mover = 2;
    if (k == '6') ++two.col, g.last_mover = 2;
    if (k == '1') attack(m, g, 2, 1), g.last_mover = 2;
    if (k == '9' && potion_wanted(m, two)) use_potion(two), g.last_mover = 2;
    if (k == '3' && two.wands > 0) use_wand(m, g, 2), g.last_mover = 2;
  }

  // Keep both inside the arena; a snare stuns whoever steps on it, a wall sends them back.
  clamp_players(g);
  check_snares(g);
  check_walls(g);
  return false;
}

MatchResult match_loop(platform::Machine& m, GameState& g, MainMenu menu) {
  MatchResult result;
  while (!match_pass(m, g, result, menu)) {
  }
  return result;
}

void clamp_players(GameState& g) {
  for (int p = 1; p <= 2; ++p) {
    Player& pl = g.player(p);
    if (pl.col > arena::last_col) pl.col = arena::last_col;
    if (pl.col < arena::first_col) pl.col = arena::first_col;
    if (pl.row > arena::last_row) pl.row = arena::last_row;
    if (pl.row < arena::first_row) pl.row = arena::first_row;
  }
}

void pause_game(platform::Machine& m) {
  platform::color(m, colour::green, colour::black);
  platform::locate(m, screen_row::message, 33);
  platform::print(m, "GAME PAUSED");
  platform::wait_key(m);  // the key that ends the pause is dropped
  platform::locate(m, screen_row::message, 33);
  platform::print_spaces(m, 11);
}

bool ask_restart(platform::Machine& m, GameState& g) {
  platform::color(m, colour::green, colour::black);
  platform::locate(m, screen_row::message, 30);
  platform::print(m, "RESTART? Y/N");
  const std::string answer = platform::upper(platform::input_text(m, "", true));
  const bool yes = answer == "Y";
  if (yes) {
    platform::cls(m);
    for (int p = 1; p <= 2; ++p) g.player(p).hit_points = g.player(p).max_hit_points;
  }
  blank_message_row(m);
  return yes;
}

}  // namespace match
