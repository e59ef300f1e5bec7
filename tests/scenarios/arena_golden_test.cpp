// The golden catalog of arena layouts (seeds 1-20), and the real program run headless
// against it. IRONPIT_UPDATE_GOLDEN=1 rewrites the catalog instead of comparing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "shell/game_flow.hpp"
#include "support/harness.hpp"
#include "support/match_fixtures.hpp"
#include "support/program_runner.hpp"

using namespace match;
using namespace testing_support;
using testing_support::ScriptedMachine;

namespace {

const std::string catalog_path = std::string(IRONPIT_TEST_DIR) + "/golden/arena_layouts.txt";

// The first match's arena after the generator is set to `seed`, placed by the
// program's own new_match with the first counts.
GameState layout_for_seed(std::uint32_t seed) {
  ScriptedMachine s;
  GameState g = fresh_state();
  platform::randomize(s.m(), seed);
  shell::new_match(s.m(), g);
  return g;
}

template <typename List>
std::string square_list(const List& list, int count) {
  std::string line;
  for (int i = 1; i <= count; ++i) {
    const auto& e = list[static_cast<std::size_t>(i)];
    line += ' ' + std::to_string(e.row) + ',' + std::to_string(e.col);
  }
  return line;
}

// One seed's entry: the lists in placement order, then a map of the 10 x 40 squares
// ('^' snare, '#' wall, '?' warp, 't' trap, '+' more than one kind, '.' empty).
std::string catalog_entry(std::uint32_t seed) {
  const GameState g = layout_for_seed(seed);
  std::string map[10];
  for (auto& row : map) row.assign(40, '.');
  auto mark = [&](int row, int col, char kind) {
    char& c = map[row - 2][static_cast<std::size_t>(col - 2)];
    c = (c == '.' || c == kind) ? kind : '+';
  };
  for (int i = 1; i <= g.snare_count; ++i) mark(g.snares[i].row, g.snares[i].col, '^');
  for (int i = 1; i <= g.wall_count; ++i) mark(g.walls[i].row, g.walls[i].col, '#');
  for (int i = 1; i <= g.warp_count; ++i) mark(g.warps[i].row, g.warps[i].col, '?');
  for (int i = 1; i <= g.trap_count; ++i) mark(g.traps[i].row, g.traps[i].col, 't');
  std::string out = "seed " + std::to_string(seed) + "\n";
  out += "snares:" + square_list(g.snares, g.snare_count) + "\n";
  out += "walls:" + square_list(g.walls, g.wall_count) + "\n";
  out += "warps:" + square_list(g.warps, g.warp_count) + "\n";
  out += "traps:" + square_list(g.traps, g.trap_count) + "\n";
  for (const auto& row : map) out += "  " + row + "\n";
  return out;
}

std::string catalog() {
  std::string out =
      "# Arena layouts of the first match for seeds 1-20: 5 snares, 5 walls, 1 warp,\n"
      "# 2 traps, as row,col in placement order, and the map of rows 2-11.\n"
      "# Rewrite: scripts/update-golden.sh\n";
  for (std::uint32_t seed = 1; seed <= 20; ++seed) out += "\n" + catalog_entry(seed);
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) lines.push_back(line);
  return lines;
}

// The squares of one kind for a seed, read back from the catalog.
std::vector<Square> catalog_squares(const std::vector<std::string>& lines, std::uint32_t seed,
                                    const std::string& kind) {
  const std::string header = "seed " + std::to_string(seed);
  std::vector<Square> squares;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != header) continue;
    for (std::size_t j = i + 1; j < lines.size() && j < i + 5; ++j) {
      if (lines[j].rfind(kind + ":", 0) != 0) continue;
      std::stringstream ss(lines[j].substr(kind.size() + 1));
      int row = 0, col = 0;
      char comma = 0;
      while (ss >> row >> comma >> col)
        squares.push_back({static_cast<i16>(row), static_cast<i16>(col)});
    }
  }
  return squares;
}

struct Dump {
  std::vector<std::string> rows;        // 25 rows of UTF-8
  std::vector<std::string> attributes;  // 25 rows of hex pairs
  std::uint8_t attribute(int row, int col) const {
    return static_cast<std::uint8_t>(
        std::stoi(attributes[row - 1].substr((col - 1) * 2, 2), nullptr, 16));
  }
};

// The set-up as the real program asks for it (menu, two names, two colour choices,
// two allocations of 2 points), then `keys`; the dump of the screen when they run out.
Dump run_game(std::uint32_t seed, const std::string& keys, const std::string& name) {
  const auto out = std::filesystem::temp_directory_path() /
                   ("ironpit-" + std::to_string(::getpid()) + "-" + name + ".txt");
  const auto run = testing_support::run_program(
      {"--headless", "--seed=" + std::to_string(seed),
       "--keys={enter}{enter}{enter}{enter}{enter}2{enter}2{enter}" + keys,
       "--dump-screen=" + out.string(), "zoom"});
  EXPECT_EQ(run.exit_code, 0);
  const std::vector<std::string> lines = lines_of(testing_support::read_text_file(out));
  std::filesystem::remove(out);
  Dump d;
  if (lines.size() < 52) {
    ADD_FAILURE() << "no screen dump for seed " << seed;
    return d;
  }
  d.rows.assign(lines.begin() + 1, lines.begin() + 26);
  d.attributes.assign(lines.begin() + 27, lines.begin() + 52);
  return d;
}

// A row of cp437 glyphs as the dump shows it.
std::string utf8(const std::string& glyphs) {
  ScriptedMachine s;
  platform::locate(s.m(), 1, 1);
  platform::print(s.m(), glyphs);
  std::string row = host::text_row(s.m(), 1);
  return row.substr(0, row.size() - (80 - glyphs.size()));
}

}  // namespace

TEST(ArenaGolden, LayoutsOfSeedsOneToTwenty) {
  const std::string now = catalog();
  if (const char* update = std::getenv("IRONPIT_UPDATE_GOLDEN");
      update && std::string(update) == "1") {
    std::ofstream(catalog_path, std::ios::binary) << now;
    GTEST_SKIP() << "rewrote " << catalog_path;
  }
  const std::string golden = testing_support::read_text_file(catalog_path);
  ASSERT_FALSE(golden.empty()) << catalog_path
                               << " is missing; make it with scripts/update-golden.sh";
  const auto want = lines_of(golden), got = lines_of(now);
  for (std::size_t i = 0; i < want.size() || i < got.size(); ++i) {
    ASSERT_EQ(i < got.size() ? got[i] : "<end>", i < want.size() ? want[i] : "<end>")
        << "first difference at line " << i + 1 << " of " << catalog_path;
  }
}

// The real program, started with a seed, shows the catalog's layout: snares, walls
// and the warp over the floor, the players on their start squares, traps hidden.
TEST(ArenaGolden, TheProgramShowsTheCatalogLayout) {
  const auto golden = lines_of(testing_support::read_text_file(catalog_path));
  for (std::uint32_t seed : {3u, 17u}) {
    std::string grid[13];
    std::uint8_t attrs[13][43] = {};
    for (int row = 2; row <= 11; ++row) {
      grid[row].assign(40, static_cast<char>(glyph::floor));
      for (int col = 2; col <= 41; ++col) attrs[row][col] = 0x08;
    }
    auto show = [&](const Square& s, int glyph, std::uint8_t attribute) {
      grid[s.row][static_cast<std::size_t>(s.col - 2)] = static_cast<char>(glyph);
      attrs[s.row][s.col] = attribute;
    };
    show({2, 2}, glyph::player_one, 0x01);
    show({11, 41}, glyph::player_two, 0x04);
    const auto snares = catalog_squares(golden, seed, "snares");
    const auto walls = catalog_squares(golden, seed, "walls");
    const auto warps = catalog_squares(golden, seed, "warps");
    ASSERT_EQ(snares.size(), 5u);
    ASSERT_EQ(walls.size(), 5u);
    ASSERT_EQ(warps.size(), 1u);
    for (const auto& s : snares) show(s, glyph::snare, 0x02);
    for (const auto& s : walls) show(s, glyph::wall, 0x0F);
    for (const auto& s : warps) show(s, glyph::warp, 0x0C);

    const Dump d = run_game(seed, "", "arena_seed_" + std::to_string(seed));
    ASSERT_EQ(d.rows.size(), 25u);
    for (int row = 2; row <= 11; ++row) {
      EXPECT_EQ(d.rows[row - 1].substr(0, utf8("\xB3" + grid[row] + "\xBA").size()),
                utf8("\xB3" + grid[row] + "\xBA"))
          << "seed " << seed << " row " << row;
      for (int col = 2; col <= 41; ++col)
        EXPECT_EQ(d.attribute(row, col), attrs[row][col])
            << "seed " << seed << " " << row << "," << col;
    }
  }
}

// A whole match screen: the frame, legend and panel, and a miss on the message row.
TEST(ArenaGolden, MatchScreenOfTheRealProgram) {
  const Dump d = run_game(1, "z", "match_screen");
  ASSERT_EQ(d.rows.size(), 25u);
  auto row = [&](int r) {
    std::string s = d.rows[r - 1];
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  EXPECT_EQ(row(1), "╒════════════════════════════════════════╗  CONTROLS   PL 1   PL 2");
  EXPECT_EQ(row(12), "└────────────────────────────────────────╜   RESET CURR");
  EXPECT_EQ(row(13), "GAMES COMPLETED: 0                             GAME        <O>");
  EXPECT_EQ(row(14), "MISSED!!!");
  EXPECT_EQ(d.attribute(14, 1), 0x01);  // player one's colours
  std::string rule = "╒";
  for (int i = 0; i < 78; ++i) rule += "═";
  EXPECT_EQ(row(15), rule + "╕");
  EXPECT_EQ(row(16), "    Peasant George                          Peasant Martha");
  EXPECT_EQ(row(17), "    Healing Potions: 0                      Healing Potions: 0");
  EXPECT_EQ(row(18), "    Teleport Wands: 0                       Teleport Wands: 0");
  EXPECT_EQ(row(19), "    Trap Detectors: 0                       Trap Detectors: 0");
  EXPECT_EQ(row(20), "    Wins: 0 of 0  -    0.00%                Wins: 0 of 0  -    0.00%");
  EXPECT_EQ(row(21), "    HIT POINTS: 50  /  50                   HIT POINTS: 50 / 50");
  EXPECT_EQ(row(24), "");
}
