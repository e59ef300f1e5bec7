// The status panel under the arena: drawn whole before every match (titles and win
// percentages are worked out then), its hit-point and item lines rewritten every pass.
#include "match/status_panel.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/colours.hpp"

namespace match {

namespace colour = platform::colour;

namespace {

constexpr int row_potions = 17, row_wands = 18, row_detectors = 19, row_wins = 20,
              row_hit_points = 21, row_dexterity = 22, row_strength = 23;

int block_col(int p) { return p == 1 ? panel::col_one : panel::col_two; }

// A label and a number in the panel's own colour.
void labelled_number(platform::Machine& m, int row, int p, std::string_view label, long value) {
  platform::color(m, colour::light_green, colour::black);
  platform::locate(m, row, block_col(p));
  platform::print(m, label);
  platform::print_number(m, value);
}

void item_lines(platform::Machine& m, const GameState& g, int p) {
  const Player& pl = g.player(p);
  labelled_number(m, row_potions, p, "Healing Potions:", pl.potions);
  labelled_number(m, row_wands, p, "Teleport Wands:", pl.wands);
  labelled_number(m, row_detectors, p, "Trap Detectors:", pl.detectors);
}

// Only the number takes the hit-point colour. Player one's separator is " / ",
// player two's "/".
void hit_point_line(platform::Machine& m, const GameState& g, int p, std::string_view label) {
  const Player& pl = g.player(p);
  platform::color(m, colour::light_green, colour::black);
  platform::locate(m, row_hit_points, block_col(p));
  platform::print(m, label);
  platform::color(m, hit_point_colour(g, p), colour::black);
  platform::print_number(m, pl.hit_points);
  platform::color(m, colour::light_green, colour::black);
  platform::print(m, p == 1 ? " / " : "/");
  platform::print_number(m, pl.max_hit_points);
}

const char* rank_title(int w, int o) {
  if (w >= 75 && o < w) return "King ";
  if (w >= 75 && o > w) return "Prince ";
  if (w >= 50) return "Knight ";
  if (w >= 20) return "Master Squire ";
  if (w >= 10) return "Squire ";
  if (w >= 5) return "Page ";
  return "Peasant ";
}

// "Wins: 3 of 5  -   60.00%": the percentage to the hundredth in six places.
void wins_line(platform::Machine& m, const GameState& g, int p) {
  const Player& pl = g.player(p);
  platform::color(m, colour::light_green, colour::black);
  platform::locate(m, row_wins, block_col(p));
  platform::print(m, "Wins:");
  platform::print_number(m, pl.wins);
  platform::print(m, "of");
  platform::print_number(m, g.games_completed);
  platform::print(m, " -  ");
  char digits[percent_text_size];
  const std::size_t length = percent_text(pl.win_percent, digits);
  platform::print_spaces(m, 6 - static_cast<int>(length));
  platform::print(m, std::string_view(digits, length));
  platform::print(m, "%");
}

}  // namespace

std::size_t percent_text(float percent, char (&out)[percent_text_size]) {
  // To the nearest hundredth, halfway values up (one win in 32 shows 3.13). Written
  // with integers: no locale decimal point, and no floating to_chars, which not every
  // C++ library has.
  const double rounded = std::round(static_cast<double>(percent) * 100.0);
  const bool negative = rounded < 0;
  const auto hundredths = static_cast<unsigned long long>(negative ? -rounded : rounded);
  char* p = out;
  if (negative) *p++ = '-';
  p = std::to_chars(p, out + percent_text_size, hundredths / 100).ptr;
  *p++ = '.';
  *p++ = static_cast<char>('0' + hundredths % 100 / 10);
  *p++ = static_cast<char>('0' + hundredths % 10);
  return static_cast<std::size_t>(p - out);
}

int hit_point_colour(const GameState& g, int p) {
  const Player& pl = g.player(p);
  int c = colour::light_green;
  if (pl.hit_points < pl.max_hit_points) c = colour::light_red;
  if (pl.hit_points < 30) c = colour::red;
  if (pl.hit_points < 15) c = colour::red + colour::blink;
  return c;
}

void draw_panel(platform::Machine& m, GameState& g) {
  platform::color(m, colour::yellow, colour::black);
  platform::locate(m, screen_row::games_completed, 1);
  platform::print(m, "GAMES COMPLETED:");
  platform::print_number(m, g.games_completed);

  platform::color(m, colour::light_blue, colour::black);
  platform::locate(m, screen_row::rule, 2);
  for (int col = 2; col <= 79; ++col) platform::print(m, "\xCD");
  platform::locate(m, screen_row::rule, 1);
  platform::print(m, "\xD5");
  platform::locate(m, screen_row::rule, 80);
  platform::print(m, "\xB8");

  for (int p = 1; p <= 2; ++p)
    g.player(p).title = rank_title(g.player(p).wins, g.player(other(p)).wins);
  for (int p = 1; p <= 2; ++p) {
    const Player& pl = g.player(p);
    platform::color(m, pl.fg, pl.bg);
    platform::locate(m, screen_row::panel_first, block_col(p));
    platform::print(m, pl.title);
    platform::print(m, pl.name);
  }

  // A player without wins keeps the percentage shown before (0 until the first win).
  for (int p = 1; p <= 2; ++p) {
    Player& pl = g.player(p);
    if (pl.wins >= 1 && g.games_completed > 0)
      pl.win_percent = static_cast<float>(pl.wins) / static_cast<float>(g.games_completed) * 100.0f;
  }
  for (int p = 1; p <= 2; ++p) wins_line(m, g, p);

  for (int p = 1; p <= 2; ++p) item_lines(m, g, p);
  for (int p = 1; p <= 2; ++p) hit_point_line(m, g, p, "Hit Points:");
  for (int p = 1; p <= 2; ++p) {
    labelled_number(m, row_dexterity, p, "Dexterity:", g.player(p).dexterity);
    labelled_number(m, row_strength, p, "Strength:", g.player(p).strength);
  }
}

// Runs every pass of the match loop, nothing allocated. The lines depend on these
// numbers alone (the hit-point colour too); while they and the rows are unchanged the
// lines are not written, and the colours and cursor are left as writing them would.
void refresh_panel(platform::Machine& m, GameState& g) {
  constexpr std::uint32_t rows = platform::row_mask(row_potions, row_detectors) |
                                 platform::row_mask(row_hit_points, row_hit_points);
  KeptDrawing& kept = g.kept;
  std::array<i16, KeptDrawing::panel_values> shown;
  for (int p = 1; p <= 2; ++p) {
    const Player& pl = g.player(p);
    const auto at = static_cast<std::size_t>(p - 1) * 5;
    shown[at] = pl.hit_points;
    shown[at + 1] = pl.max_hit_points;
    shown[at + 2] = pl.potions;
    shown[at + 3] = pl.wands;
    shown[at + 4] = pl.detectors;
  }
  if (!kept.full_redraw && kept.panel_on == &m && kept.panel == shown &&
      (platform::rows_written(m, KeptDrawing::panel_marks, &kept) & rows) == 0) {
    platform::color(m, colour::light_green, colour::black);
    platform::locate(m, row_detectors, kept.panel_end_col);
    return;
  }
  hit_point_line(m, g, 1, "HIT POINTS:");
  hit_point_line(m, g, 2, "HIT POINTS:");
  item_lines(m, g, 1);
  item_lines(m, g, 2);
  platform::keep_rows(m, KeptDrawing::panel_marks, &kept);
  kept.panel_on = &m;
  kept.panel = shown;
  kept.panel_end_col = m.text.cursor_col;
}

}  // namespace match
