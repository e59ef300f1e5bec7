// The item shop drawing only what a key changed, held against drawing everything after
// every key: the same cells, cursor and colours at every poll, over many random visits.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "characters/item_shop.hpp"
#include "shell/game_flow.hpp"
#include "support/harness.hpp"

namespace {

using characters::ShopDrawing;
using match::i16;

// The text screen as each poll found it.
class ScreenLog final : public host::frontends::headless::HeadlessFrontend {
 public:
  void polled(const platform::Screen& screen, std::string_view) override {
    screens.push_back(screen.text);
  }
  std::vector<platform::TextScreen> screens;
};

struct Visit {
  std::string keys;
  match::Player player;
};

// A player with any credits, counts and stats (the longest numbers among them, and
// counts whose text gets shorter), a name of any length, and keys among those the shop and the
// pass's dialogue take.
Visit random_visit(std::mt19937& rng) {
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const auto number = [&] {
    // Among them counts whose text gets shorter as they grow: -10 to -9.
    static constexpr i16 edges[] = {0, 1, 9, 10, 99, 999, 1000, 32767, -32768, -1, -10, -100};
    return pick(2) == 0 ? edges[pick(12)] : static_cast<i16>(pick(12000));
  };
  Visit v;
  match::Player& p = v.player;
  p.credits = pick(4) == 0 ? static_cast<i16>(32767) : static_cast<i16>(pick(16000));
  p.potions = number();
  p.wands = number();
  p.detectors = number();
  p.strength = number();
  p.dexterity = number();
  p.max_hit_points = number();
  static constexpr std::size_t lengths[] = {0, 1, 6, 60, 61, 62, 141, 142, 200, 255};
  p.name = std::string(lengths[pick(10)], static_cast<char>('A' + pick(26)));
  for (char& c : p.name) c = pick(8) == 0 ? static_cast<char>(pick(256)) : c;
  p.fg = pick(32);
  p.bg = pick(8);
  static constexpr const char* keys[] = {"8", "2", "w",       "W",       "s",    "S",
                                         "2", "8", "{enter}", "{enter}", "1",    "0",
                                         "3", "x", "{up}",    "{esc}",   "{bs}", "9"};
  const int count = 20 + pick(100);
  for (int k = 0; k < count; ++k) v.keys += keys[pick(std::size(keys))];
  return v;
}

std::vector<platform::TextScreen> screens_of(const Visit& v, ShopDrawing drawing) {
  testing_support::ScriptedMachine s(v.keys);
  ScreenLog log;
  s.m().frontend = &log;
  match::GameState g;
  shell::set_start_values(g);
  g.player(2) = v.player;
  testing_support::runs_until_script_ends([&] { characters::item_shop(s.m(), g, 2, drawing); });
  log.screens.push_back(s.m().text);  // as the visit ended
  return log.screens;
}

// "" when equal; else the first difference, for the report.
std::string difference(const platform::TextScreen& a, const platform::TextScreen& b) {
  for (int r = 1; r <= platform::TextScreen::rows; ++r)
    for (int c = 1; c <= platform::TextScreen::cols; ++c)
      if (a.at(r, c).glyph != b.at(r, c).glyph || a.at(r, c).attribute != b.at(r, c).attribute)
        return "the cell at row " + std::to_string(r) + ", column " + std::to_string(c);
  if (a.cursor_row != b.cursor_row || a.cursor_col != b.cursor_col) return "the cursor";
  if (a.fg != b.fg || a.bg != b.bg) return "the colours in effect";
  if (a.cursor_shown != b.cursor_shown) return "the shown cursor";
  return {};
}

TEST(ShopDrawing, EveryPollShowsWhatDrawingEverythingShows) {
  std::mt19937 rng(20261226);
  int dialogues = 0, long_names = 0;
  for (int visit = 0; visit < 400; ++visit) {
    const Visit v = random_visit(rng);
    const auto changes = screens_of(v, ShopDrawing::changes);
    const auto everything = screens_of(v, ShopDrawing::everything);
    ASSERT_EQ(changes.size(), everything.size()) << "visit " << visit << ": " << v.keys;
    for (std::size_t poll = 0; poll < changes.size(); ++poll) {
      const std::string where = difference(changes[poll], everything[poll]);
      ASSERT_EQ(where, "") << "visit " << visit << ", poll " << poll << ", keys " << v.keys;
    }
    for (const auto& screen : everything)
      if (screen.cursor_shown) {  // the dialogue of a trainer pass
        ++dialogues;
        break;
      }
    if (v.player.name.size() > 141) ++long_names;
  }
  // The visits reached what matters: the passes' dialogue, and names long enough that
  // everything is drawn.
  EXPECT_GT(dialogues, 20);
  EXPECT_GT(long_names, 20);
}

}  // namespace
