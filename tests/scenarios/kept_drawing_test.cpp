// The passes of a match leave alone what still shows (the panel lines, the blank
// message row, the arena objects): two machines play the same seeded matches with the
// same random keys and the same writes from outside, one keeping what it drew, the
// other drawing everything every pass; after every pass they must show the same.
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "match/arena.hpp"
#include "match/match_loop.hpp"
#include "match/status_panel.hpp"
#include "platform/colours.hpp"
#include "shell/game_flow.hpp"

namespace {

using match::GameState;

// What covers the match screen when Escape opens the menu.
void covering_menu(platform::Machine& m) {
  platform::color(m, platform::colour::yellow, platform::colour::blue);
  platform::cls(m);
  platform::print(m, "MAIN MENU");
}

struct Side {
  std::unique_ptr<platform::Machine> m = std::make_unique<platform::Machine>();
  std::unique_ptr<GameState> g = std::make_unique<GameState>();
};

void start_match(Side& s, std::uint32_t seed, int games, bool full_redraw) {
  platform::Machine& m = *s.m;
  GameState& g = *s.g;
  platform::randomize(m, seed);
  platform::color(m, platform::colour::bright_white, platform::colour::black);
  platform::screen_text(m);
  g = GameState{};
  shell::set_start_values(g);
  g.player(1).name = "George";
  g.player(2).name = "Martha";
  g.player(1).fg = platform::colour::blue;
  g.player(2).fg = platform::colour::red;
  g.player(1).glyph = match::glyph::player_one;
  g.player(2).glyph = match::glyph::player_two;
  g.player(1).dexterity = 40;  // attacks that land, and traps that wound
  g.player(2).strength = 30;
  g.player(1).potions = 2;
  g.player(2).wands = 3;
  g.player(2).detectors = 1;
  if (games > 0) {
    g.games_completed = static_cast<match::i16>(games);
    g.snare_count = match::counts::snare_cap;
    g.wall_count = match::counts::wall_cap;
    g.warp_count = match::counts::warp_cap;
    g.trap_count = match::counts::trap_cap;
  }
  shell::new_match(m, g);
  g.kept.full_redraw = full_redraw;
}

// Everything a pass may have changed that someone could see or that steers the next.
std::string differences(const Side& kept, const Side& full) {
  std::ostringstream out;
  const platform::TextScreen& a = kept.m->text;
  const platform::TextScreen& b = full.m->text;
  for (int row = 1; row <= platform::TextScreen::rows; ++row)
    for (int col = 1; col <= platform::TextScreen::cols; ++col)
      if (!(a.at(row, col) == b.at(row, col)))
        out << " cell " << row << "," << col << ": " << int{a.at(row, col).glyph} << "/"
            << int{a.at(row, col).attribute} << " against " << int{b.at(row, col).glyph} << "/"
            << int{b.at(row, col).attribute} << ";";
  if (a.cursor_row != b.cursor_row || a.cursor_col != b.cursor_col)
    out << " cursor " << a.cursor_row << "," << a.cursor_col << " against " << b.cursor_row << ","
        << b.cursor_col << ";";
  if (a.fg != b.fg || a.bg != b.bg) out << " colours " << a.fg << "/" << a.bg << ";";
  if (kept.m->seed != full.m->seed) out << " seed;";
  for (int p = 1; p <= 2; ++p) {
    const match::Player& x = kept.g->player(p);
    const match::Player& y = full.g->player(p);
    if (x.row != y.row || x.col != y.col || x.hit_points != y.hit_points || x.stun != y.stun ||
        x.potions != y.potions || x.wands != y.wands || x.detectors != y.detectors)
      out << " player " << p << ";";
  }
  if (kept.g->message_timer != full.g->message_timer) out << " message timer;";
  return out.str();
}

// The same change on both sides: a key to type, or a write or a change from outside.
struct Step {
  std::vector<std::string> keys;  // pushed before the pass
  int outside = 0;                // 0 none; else what happens to both before the pass
  int a = 0, b = 0, c = 0;        // its numbers
};

Step random_step(std::mt19937& random) {
  static const std::vector<std::string> match_keys = {
      "w", "a", "s", "d", "W", "A", "S", "D", "z", "Z", "e",
      "c", "8", "2", "4", "6", "1", "9", "3", "x", "q", std::string("\0H", 2)};
  Step s;
  const int roll = static_cast<int>(random() % 100);
  auto any = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  if (roll < 62) {
    s.keys = {match_keys[static_cast<std::size_t>(any(static_cast<int>(match_keys.size())))]};
  } else if (roll < 75) {
    // no key
  } else if (roll < 78) {
    s.keys = {"p", "k"};  // a pause and the key that ends it
  } else if (roll < 79) {
    s.keys = {"o", "n", "\r"};  // a restart asked for and refused
  } else if (roll < 80) {
    s.keys = {"\x1B"};
  } else {
    s.outside = 1 + any(6);
    s.a = any(1000);
    s.b = any(1000);
    s.c = any(1000);
    if (any(2) == 0) s.keys = {match_keys[static_cast<std::size_t>(any(4))]};
  }
  return s;
}

void apply(Side& side, const Step& s) {
  platform::Machine& m = *side.m;
  GameState& g = *side.g;
  switch (s.outside) {
    case 1: {  // a few characters anywhere, in any colours: over the panel, the arena...
      platform::color(m, s.a % 32, s.b % 8);
      platform::locate(m, 1 + s.b % platform::TextScreen::rows, 1 + s.c % 75);
      platform::print(m, std::string(1 + static_cast<std::size_t>(s.a % 5), '#'));
      break;
    }
    case 2:  // the colours alone, which the blanks of the message row take
      platform::color(m, s.a % 16, s.b % 8);
      break;
    case 3:  // hit points or items changed between passes
      g.player(1 + s.a % 2).hit_points = static_cast<match::i16>(s.b % 60 + 1);
      g.player(1 + s.c % 2).potions = static_cast<match::i16>(s.a % 3);
      break;
    case 4:  // a trap revealed, or an object moved
      if (g.trap_count > 0) g.traps[static_cast<std::size_t>(1 + s.a % g.trap_count)].revealed = 1;
      if (g.snare_count > 0 && s.b % 4 == 0)
        g.snares[static_cast<std::size_t>(1 + s.c % g.snare_count)].col =
            static_cast<match::i16>(2 + s.a % 40);
      break;
    case 5:  // the match screen drawn afresh, or the screen scrolled
      if (s.a % 2 == 0) {
        match::redraw_match_screen(m, g);
      } else {
        platform::locate(m, 25, 1);
        platform::print_line(m, "scrolled");
      }
      break;
    case 6:  // the message timer running
      g.message_timer = static_cast<match::i16>(s.a % 3);
      break;
    default: break;
  }
  for (const std::string& k : s.keys) side.m->keyboard.push(k);
}

TEST(KeptDrawing, ShowsWhatDrawingEverythingShowsPassAfterPass) {
  std::mt19937 random(20261227);
  Side kept, full;
  int passes = 0;
  for (int match_number = 0; match_number < 40; ++match_number) {
    const std::uint32_t seed = random() % platform::seed_modulus;
    const int games = match_number % 3 == 0 ? 0 : 20;
    start_match(kept, seed, games, false);
    start_match(full, seed, games, true);
    ASSERT_EQ(differences(kept, full), "") << "match " << match_number << " set up";
    for (int pass = 0; pass < 1500; ++pass, ++passes) {
      const Step step = random_step(random);
      apply(kept, step);
      apply(full, step);
      match::MatchResult kept_result, full_result;
      const bool kept_ends = match::match_pass(*kept.m, *kept.g, kept_result, covering_menu);
      const bool full_ends = match::match_pass(*full.m, *full.g, full_result, covering_menu);
      ASSERT_EQ(differences(kept, full), "")
          << "match " << match_number << ", pass " << pass << ", step " << step.outside;
      ASSERT_EQ(kept_ends, full_ends);
      if (kept_ends) {
        ASSERT_EQ(kept_result.outcome, full_result.outcome);
        ASSERT_EQ(kept_result.winner, full_result.winner);
        break;
      }
    }
  }
  EXPECT_GT(passes, 20000);
}

// The pass's own keeping: unchanged, the panel lines and the objects are not written.
TEST(KeptDrawing, LeavesUnchangedRowsUnwritten) {
  Side s;
  start_match(s, 7, 20, false);
  platform::Machine& m = *s.m;
  GameState& g = *s.g;
  match::refresh_panel(m, g);
  match::redraw_objects(m, g, g.trap_count);
  const platform::Cell before = m.text.at(17, 5);
  m.text.at(17, 5) = platform::Cell{'?', 0x07};  // written past the row marks: not seen
  match::refresh_panel(m, g);
  EXPECT_EQ(m.text.at(17, 5).glyph, '?');
  platform::mark_rows_written(m, platform::row_mask(17, 17));
  match::refresh_panel(m, g);
  EXPECT_EQ(m.text.at(17, 5), before);

  const match::Square wall = g.walls[1];
  m.text.at(wall.row, wall.col) = platform::Cell{'?', 0x07};
  match::redraw_objects(m, g, g.trap_count);
  EXPECT_EQ(m.text.at(wall.row, wall.col).glyph, '?');
  platform::mark_rows_written(m, platform::row_mask(wall.row, wall.row));
  match::redraw_objects(m, g, g.trap_count);
  // Whatever object is drawn last on that square shows again.
  EXPECT_NE(m.text.at(wall.row, wall.col).glyph, '?');
}

}  // namespace
