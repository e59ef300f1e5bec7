// The comforts, each on and off: off, every screen is the old program's; on, the rough
// edge it names is mended.
#include <gtest/gtest.h>

#include <string>

#include "characters/item_shop.hpp"
#include "characters/player_setup.hpp"
#include "match/match_loop.hpp"
#include "shell/game_flow.hpp"
#include "shell/main_menu.hpp"
#include "support/harness.hpp"
#include "support/match_fixtures.hpp"
#include "support/menu_support.hpp"

using namespace match;
using testing_support::ScriptedMachine;

namespace {

constexpr platform::Comforts none{};
constexpr platform::Comforts players_on_top{.players_on_top = true};
constexpr platform::Comforts match_end{.match_end = true};
constexpr platform::Comforts any_case{.any_case = true};
constexpr platform::Comforts arrows{.arrows = true};
constexpr platform::Comforts shop_feedback{.shop_feedback = true};

// A player standing on each kind of object that is drawn over a square: one pass, and
// what the square shows.
TEST(Comforts, PlayersOnTopDrawsAPlayerOverASnareAWarpOrASprungTrap) {
  const struct {
    const char* what;
    int glyph;  // the object's
  } kinds[] = {{"snare", glyph::snare}, {"warp", glyph::warp}, {"sprung trap", glyph::trap}};
  for (const auto& kind : kinds) {
    for (const platform::Comforts& c : {none, players_on_top}) {
      SCOPED_TRACE(std::string(kind.what) + (c.any() ? ", on" : ", off"));
      ScriptedMachine s("{idle}");
      s.m().comforts = c;
      GameState g = testing_support::fresh_state();
      testing_support::put(g.player(1), 5, 10);
      testing_support::put(g.player(2), 8, 30);
      if (kind.glyph == glyph::snare) testing_support::set_list(g.snares, g.snare_count, {{5, 10}});
      if (kind.glyph == glyph::warp) testing_support::set_list(g.warps, g.warp_count, {{8, 30}});
      if (kind.glyph == glyph::trap) {
        g.trap_count = 1;
        g.traps[1] = {5, 10, 1};
      }
      MatchResult result;
      ASSERT_FALSE(match_pass(s.m(), g, result, testing_support::unexpected_menu));
      const int row = kind.glyph == glyph::warp ? 8 : 5, col = kind.glyph == glyph::warp ? 30 : 10;
      const int player = kind.glyph == glyph::warp ? glyph::player_two : glyph::player_one;
      EXPECT_EQ(s.glyph(row, col), c.any() ? player : kind.glyph);
      // What the pass prints next looks as ever: the colours and cursor the objects left.
      if (c.any()) {
        EXPECT_EQ(s.m().text.fg, kind.glyph == glyph::snare  ? 2
                                 : kind.glyph == glyph::warp ? 12
                                                             : 7);
        EXPECT_EQ(s.m().text.bg, 0);
        EXPECT_EQ(s.m().text.cursor_row, row);
        EXPECT_EQ(s.m().text.cursor_col, col + 1);
      }
    }
  }
}

// Player two has fallen when the match starts its first pass: player one wins at once.
// Keys left in the buffer (an attack held through the killing blow) are the first
// answer of the stat question, unless the match-end comfort drops them.
struct EndedMatch {
  std::unique_ptr<ScriptedMachine> s;
  GameState g;
};
EndedMatch end_a_match(const platform::Comforts& c, std::string_view script) {
  EndedMatch e{std::make_unique<ScriptedMachine>(script), testing_support::fresh_state()};
  e.s->m().comforts = c;
  e.g.player(2).hit_points = 0;
  platform::randomize(e.s->m(), 99);
  for (const char* key : {"z", "z", "z"}) e.s->m().keyboard.push(key);
  EXPECT_TRUE(testing_support::runs_until_script_ends([&] { shell::match_cycle(e.s->m(), e.g); }));
  return e;
}

TEST(Comforts, MatchEndNamesTheWinnerForThirtyTicksAndDropsTheKeysTypedMeanwhile) {
  // Off: the question comes at once and takes the buffered keys.
  EndedMatch off = end_a_match(none, "1{enter}");
  EXPECT_EQ(off.s->row(14), "");
  EXPECT_EQ(off.s->row(17), "George you have 1 point(s) to put where you wish.");
  EXPECT_EQ(off.s->row(22), "How many to add to strength:? zzz1");
  EXPECT_EQ(off.s->row(23).rfind("Redo from start", 0), 0u) << off.s->row(23);

  // On: the name for 29 polls, the question not yet asked...
  EndedMatch waiting = end_a_match(match_end, "{idle:29}");
  EXPECT_EQ(waiting.s->row(14), "GEORGE WINS!!!");
  EXPECT_EQ(waiting.s->attribute(14, 1), 0x01) << "in the winner's colours";
  EXPECT_EQ(waiting.s->row(21).rfind("HIT POINTS:", 4), 4u) << "the panel still there";
  // ... keys typed during them dropped, and then the question, its first answer clean.
  EndedMatch on = end_a_match(match_end, "zz{idle:27}z1");
  EXPECT_EQ(on.s->row(14), "GEORGE WINS!!!");
  EXPECT_EQ(on.s->row(22), "How many to add to strength:? 1");
}

TEST(Comforts, MatchEndCutsALongNameToTheMessageRow) {
  ScriptedMachine s("{idle:29}");
  s.m().comforts = match_end;
  GameState g = testing_support::fresh_state();
  g.player(1).name = std::string(100, 'a');
  g.player(2).hit_points = 0;
  EXPECT_TRUE(testing_support::runs_until_script_ends([&] { shell::match_cycle(s.m(), g); }));
  EXPECT_EQ(s.row(14), std::string(71, 'A') + " WINS!!!");
  EXPECT_EQ(s.row(15).substr(0, 9), "\u2552\u2550\u2550") << "the panel's rule stays";
}

// The places that take capitals only, each with a lower-case key.
TEST(Comforts, AnyCaseTakesLowerCaseWhereCapitalsOnlyWereTaken) {
  for (const platform::Comforts& c : {none, any_case}) {
    SCOPED_TRACE(c.any() ? "on" : "off");
    // The main menu: s moves the highlight down.
    ScriptedMachine menu("s");
    menu.m().comforts = c;
    EXPECT_TRUE(testing_support::runs_until_script_ends([&] { shell::main_menu(menu.m()); }));
    EXPECT_EQ(testing_support::highlighted_entry(menu), c.any() ? 2 : 1);
    // The help pages: q leaves them for the menu.
    ScriptedMachine help("22{enter}q");
    help.m().comforts = c;
    EXPECT_TRUE(testing_support::runs_until_script_ends([&] { shell::main_menu(help.m()); }));
    EXPECT_EQ(testing_support::screen_name(help), c.any() ? "menu" : "help 1");
    // The colour chooser: d is the next background.
    ScriptedMachine colours("{enter}{enter}d{enter}");
    colours.m().comforts = c;
    GameState g;
    EXPECT_TRUE(testing_support::runs_until_script_ends(
        [&] { characters::set_up_players(colours.m(), g); }));
    EXPECT_EQ(g.player(1).bg, c.any() ? 1 : 0);
  }
}

TEST(Comforts, ArrowsTypeTheKeypadDigitsEverywhere) {
  const struct {
    const char* key;
    const char* digit;
  } keys[] = {{"{up}", "8"}, {"{down}", "2"}, {"{left}", "4"}, {"{right}", "6"}};
  for (const auto& k : keys) {
    ScriptedMachine off(k.key), on(k.key);
    on.m().comforts = arrows;
    EXPECT_EQ(platform::inkey(on.m()), k.digit);
    EXPECT_EQ(platform::inkey(off.m()).size(), 2u) << "off: the extended key itself";
  }
  ScriptedMachine others("{home}{f1}8a");
  others.m().comforts = arrows;
  for (const std::string& expected :
       {std::string("\0G", 2), std::string("\0;", 2), std::string("8"), std::string("a")})
    EXPECT_EQ(platform::inkey(others.m()), expected);
  // In the match player two walks on them.
  for (const platform::Comforts& c : {none, arrows}) {
    ScriptedMachine s("{up}");
    s.m().comforts = c;
    GameState g = testing_support::fresh_state();
    testing_support::put(g.player(1), 5, 10);
    testing_support::put(g.player(2), 8, 30);
    MatchResult result;
    ASSERT_FALSE(match_pass(s.m(), g, result, testing_support::unexpected_menu));
    EXPECT_EQ(g.player(2).row, c.any() ? 7 : 8);
  }
  // So does the colour chooser, whose screen asks for them.
  ScriptedMachine colours("{enter}{enter}{right}{down}{enter}");
  colours.m().comforts = arrows;
  GameState g;
  EXPECT_TRUE(
      testing_support::runs_until_script_ends([&] { characters::set_up_players(colours.m(), g); }));
  EXPECT_EQ(g.player(1).bg, 1);
  EXPECT_EQ(g.player(1).fg, 2);
}

TEST(Comforts, ShopFeedbackBeepsForWhatCannotBeAffordedAndKeepsAPotionAtFullHitPoints) {
  for (const platform::Comforts& c : {none, shop_feedback}) {
    SCOPED_TRACE(c.any() ? "on" : "off");
    // 500 credits: a potion (1000) is refused, a detector (500) bought without a sound.
    ScriptedMachine shop("{enter}22{enter}");
    shop.m().comforts = c;
    GameState g = testing_support::fresh_state();
    g.player(1).credits = 500;
    EXPECT_TRUE(
        testing_support::runs_until_script_ends([&] { characters::item_shop(shop.m(), g, 1); }));
    EXPECT_EQ(shop.frontend.beeps(), c.any() ? 1 : 0);
    EXPECT_EQ(g.player(1).detectors, 1);
    EXPECT_EQ(g.player(1).potions, 0);

    // A potion at full hit points, then one after a wound.
    for (const int hit_points : {50, 49}) {
      ScriptedMachine s("9");
      s.m().comforts = c;
      GameState m = testing_support::fresh_state();
      testing_support::put(m.player(1), 5, 10);
      testing_support::put(m.player(2), 8, 30);
      m.player(2).potions = 1;
      m.player(2).hit_points = static_cast<i16>(hit_points);
      MatchResult result;
      ASSERT_FALSE(match_pass(s.m(), m, result, testing_support::unexpected_menu));
      EXPECT_EQ(m.player(2).potions, c.any() && hit_points == 50 ? 1 : 0) << hit_points;
      EXPECT_EQ(m.player(2).hit_points, 50);
    }
  }
}

}  // namespace
