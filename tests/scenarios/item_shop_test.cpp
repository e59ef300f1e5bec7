// The item shop: its screen, the highlight's keys and wrap, purchases at exact and
// short credits, and the trainer passes' dialogue below the shop.
#include <gtest/gtest.h>

#include "characters/item_shop.hpp"
#include "shell/game_flow.hpp"
#include "support/harness.hpp"

using namespace match;
using testing_support::ScriptedMachine;

namespace {

struct Shop {
  explicit Shop(std::string_view script, i16 credits = 0) : s(script) {
    shell::set_start_values(g);
    g.player(2).name = "Martha";
    g.player(2).fg = 4;
    g.player(2).bg = 0;
    g.player(2).credits = credits;
  }
  // True when the shop was left (through "Leave"), false when the script ran out.
  bool run() {
    return !testing_support::runs_until_script_ends([&] { characters::item_shop(s.m(), g, 2); });
  }
  // The entry under the highlight, told by its black-on-white cells; 0 if none or many.
  int highlighted() const {
    static constexpr int rows[] = {5, 6, 7, 9, 10, 12};
    int found = 0;
    for (int n = 1; n <= 6; ++n) {
      if (s.attribute(rows[n - 1], 4) != 0x70) continue;
      if (found != 0) return 0;
      found = n;
    }
    return found;
  }
  ScriptedMachine s;
  GameState g;
  Player& two() { return g.player(2); }
};

}  // namespace

TEST(ItemShop, TheScreen) {
  Shop t("", 1234);
  t.two().potions = 3;
  t.two().wands = 12;
  t.two().strength = 21;
  EXPECT_FALSE(t.run());
  const std::string gap(13, ' ');
  EXPECT_EQ(t.s.row(1), "Ironpitbrawler Item Shop");
  EXPECT_EQ(t.s.row(2), "-=-=-=-=-=-=-=-=-=-=-=-=-");
  EXPECT_EQ(t.s.row(3), "Martha may buy items now.");
  EXPECT_EQ(t.s.row(4), "     ITEMS         COST        OWNED");
  EXPECT_EQ(t.s.row(5), "   Healing Potion  1000cr     3");
  EXPECT_EQ(t.s.row(6), "   Teleport Wand    750cr     12");
  EXPECT_EQ(t.s.row(7), "   Detect Trap      500cr     0" + gap + "Strength:   21");
  EXPECT_EQ(t.s.row(8), "Trainer Passes" + std::string(30, ' ') + "Dexterity:  18");
  EXPECT_EQ(t.s.row(9), "   One Week Pass   2000cr" + std::string(19, ' ') + "Hit Points: 50");
  EXPECT_EQ(t.s.row(10), "   Two Week Pass   3500cr");
  EXPECT_EQ(t.s.row(11), "");
  EXPECT_EQ(t.s.row(12), "   Leave");
  EXPECT_EQ(t.s.row(13), "    Credits: 1234");
  for (int r = 14; r <= 25; ++r) EXPECT_EQ(t.s.row(r), "") << r;

  EXPECT_EQ(t.s.attribute(1, 1), 0x09);
  EXPECT_EQ(t.s.attribute(3, 1), 0x04);  // the name in the player's colours
  EXPECT_EQ(t.s.attribute(3, 7), 0x09);
  EXPECT_EQ(t.s.attribute(5, 4), 0x70);  // the highlight starts on the potion
  EXPECT_EQ(t.s.attribute(5, 18), 0x70);
  EXPECT_EQ(t.s.attribute(5, 19), 0x0B);
  EXPECT_EQ(t.s.attribute(6, 4), 0x03);
  EXPECT_EQ(t.s.attribute(12, 18), 0x03);
  EXPECT_EQ(t.s.attribute(8, 1), 0x05);
  EXPECT_EQ(t.s.attribute(13, 5), 0x0A);
  EXPECT_EQ(t.s.attribute(13, 13), 0x0C);
  EXPECT_EQ(t.s.attribute(5, 31), 0x0B);
  EXPECT_EQ(t.s.attribute(9, 57), 0x0B);
  EXPECT_EQ(t.s.m().text.cursor_row, 13);
  EXPECT_EQ(t.s.m().text.cursor_col, 1);
}

TEST(ItemShop, TheHighlightMovesAndWraps) {
  struct Case {
    const char* keys;
    int entry;
  };
  const Case cases[] = {
      {"8", 6},       // up from the potion wraps to Leave
      {"88", 5},      // and on up, over the blank row 11
      {"22222", 6},   // down past the heading on row 8
      {"222222", 1},  // down from Leave wraps to the potion
      {"w", 6},       // the letters in either case
      {"W", 6},          {"s", 2}, {"SS", 3}, {"46{esc}x", 1},  // other keys only redraw
      {"{up}{down}", 1},
  };
  for (const Case& c : cases) {
    Shop t(c.keys);
    EXPECT_FALSE(t.run()) << c.keys;
    EXPECT_EQ(t.highlighted(), c.entry) << c.keys;
  }
}

TEST(ItemShop, PurchasesAtExactAndShortCredits) {
  struct Case {
    const char* keys;  // to the entry and Enter
    int price;
    i16 Player::*stock;
  };
  const Case cases[] = {
      {"{enter}", 1000, &Player::potions},
      {"2{enter}", 750, &Player::wands},
      {"22{enter}", 500, &Player::detectors},
  };
  for (const Case& c : cases) {
    Shop exact(c.keys, static_cast<i16>(c.price));
    EXPECT_FALSE(exact.run()) << c.keys;
    EXPECT_EQ(exact.two().*c.stock, 1) << c.keys;
    EXPECT_EQ(exact.two().credits, 0) << c.keys;
    EXPECT_EQ(exact.s.row(13), "    Credits: 0") << c.keys;  // the 8 blanks cover the old digits

    Shop short_of(c.keys, static_cast<i16>(c.price - 1));
    EXPECT_FALSE(short_of.run()) << c.keys;
    EXPECT_EQ(short_of.two().*c.stock, 0) << c.keys;
    EXPECT_EQ(short_of.two().credits, c.price - 1) << c.keys;
  }
  // Short passes: no dialogue, no change.
  for (const char* keys : {"222{enter}", "2222{enter}"}) {
    Shop t(keys, 1999);
    EXPECT_FALSE(t.run()) << keys;
    EXPECT_EQ(t.two().credits, 1999) << keys;
    EXPECT_EQ(t.s.row(14), "") << keys;
  }
}

TEST(ItemShop, BuysAsOftenAsTheCreditsAllowThenLeaves) {
  // Two potions, a third refused, a wand, a potion refused, then up to Leave.
  Shop t("{enter}{enter}{enter}2{enter}8{enter}8{enter}", 2800);
  ASSERT_TRUE(t.run());
  EXPECT_EQ(t.two().potions, 2);
  EXPECT_EQ(t.two().wands, 1);
  EXPECT_EQ(t.two().credits, 50);
  // Leaving clears the screen.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.s.row(r), "") << r;
}

TEST(ItemShop, ATwoWeekPassRunsTheDialogueBelowTheShop) {
  // The dialogue begins with an empty line from row 13: the credits line stays.
  Shop during("2222{enter}", 3600);
  during.two().hit_points = 9;
  EXPECT_FALSE(during.run());
  EXPECT_EQ(during.two().credits, 100);
  EXPECT_EQ(during.s.row(13), "    Credits: 3600");
  EXPECT_EQ(during.s.row(14), "Martha you have 2 point(s) to put where you wish.");
  EXPECT_EQ(during.s.row(19), "How many to add to strength:?");

  Shop after("2222{enter}1{enter}0{enter}1{enter}", 3600);
  after.two().hit_points = 9;
  EXPECT_FALSE(after.run());
  EXPECT_EQ(after.two().strength, 19);
  EXPECT_EQ(after.two().max_hit_points, 55);
  EXPECT_EQ(after.two().hit_points, 55);
  // The shop again, on a cleared screen, with the highlight still on the pass.
  EXPECT_EQ(after.highlighted(), 5);
  EXPECT_EQ(after.s.row(9), "   One Week Pass   2000cr" + std::string(19, ' ') + "Hit Points: 55");
  EXPECT_EQ(after.s.row(13), "    Credits: 100");
  for (int r = 14; r <= 25; ++r) EXPECT_EQ(after.s.row(r), "") << r;
}

TEST(ItemShop, AOneWeekPassGivesOnePoint) {
  Shop t("222{enter}0{enter}1{enter}", 2000);
  EXPECT_FALSE(t.run());
  EXPECT_EQ(t.two().credits, 0);
  EXPECT_EQ(t.two().dexterity, 19);
  EXPECT_EQ(t.highlighted(), 4);
}

TEST(ItemShop, EachVisitStartsOnThePotion) {
  Shop t("22222{enter}");
  ASSERT_TRUE(t.run());
  EXPECT_FALSE(t.run());  // the second visit finds no key
  EXPECT_EQ(t.highlighted(), 1);
}

TEST(ItemShop, AFullStockIsNotSoldTo) {
  Shop t("{enter}", 1000);
  t.two().potions = 32767;
  EXPECT_FALSE(t.run());
  EXPECT_EQ(t.two().potions, 32767);
  EXPECT_EQ(t.two().credits, 1000);
}
