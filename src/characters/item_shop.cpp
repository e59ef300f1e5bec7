// The item shop after every match: a full-screen menu with a moving highlight over
// three items, two trainer passes and "Leave".
#include "characters/item_shop.hpp"

#include <array>
#include <limits>
#include <string_view>

#include "characters/stat_allocation.hpp"
#include "platform/colours.hpp"

namespace characters {
namespace {

namespace colour = platform::colour;

using match::i16;

struct ShopEntry {
  int row;
  const char* text;        // shown from column 4
  const char* price_text;  // shown from column 19; none for Leave
  int price;
  i16 match::Player::*stock;  // the count a purchase raises, or none for a pass
  i16 points;                 // the stat points a pass buys
};

constexpr std::string_view may_buy = " may buy items now.";  // after the player's name
constexpr int entry_count = 6;
constexpr int leave = 6;
// In cursor order: shop_cursor n is entries[n - 1].
constexpr std::array<ShopEntry, entry_count> entries{{
    {5, "Healing Potion ", " 1000cr", 1000, &match::Player::potions, 0},
    {6, "Teleport Wand  ", "  750cr", 750, &match::Player::wands, 0},
    {7, "Detect Trap    ", "  500cr", 500, &match::Player::detectors, 0},
    {9, "One Week Pass  ", " 2000cr", 2000, nullptr, 1},
    {10, "Two Week Pass  ", " 3500cr", 3500, nullptr, 2},
    {12, "Leave          ", nullptr, 0, nullptr, 0},
}};

// The whole shop over what the screen shows.
void draw_everything(platform::Machine& m, const match::Player& p, i16 shop_cursor) {
  using platform::color;
  using platform::number_text;
  color(m, colour::light_blue, colour::black);
  platform::print_at(m, 1, 1, "Ironpitbrawler Item Shop");
  platform::print_at(m, 2, 1, "-=-=-=-=-=-=-=-=-=-=-=-=-");
  color(m, p.fg, p.bg);
  platform::print_at(m, 3, 1, p.name);
  color(m, colour::light_blue, colour::black);
  platform::print(m, may_buy);
  platform::print_at(m, 4, 1, "     ITEMS         COST        OWNED     ");

  // The three blanks before each entry keep the colour then in effect.
  for (int n = 1; n <= entry_count; ++n) {
    const ShopEntry& e = entries[static_cast<std::size_t>(n - 1)];
    platform::print_at(m, e.row, 1, "   ");
    if (n == shop_cursor) {
      color(m, colour::black, colour::bright_white);
    } else {
      color(m, colour::cyan, colour::black);
    }
    platform::print(m, e.text);
    if (e.price_text == nullptr) continue;
    color(m, colour::light_cyan, colour::black);
    platform::print(m, e.price_text);
  }

  color(m, colour::magenta, colour::black);
  platform::print_at(m, 8, 1, "Trainer Passes");
  platform::print_at(m, 11, 1, platform::spaces(25));

  color(m, colour::light_green, colour::black);
  platform::print_at(m, 13, 1, "    Credits:");
  color(m, colour::light_red, colour::black);
  platform::print(m, number_text(p.credits) + platform::spaces(8));

  color(m, colour::light_cyan, colour::black);
  platform::locate(m, 5, 30);
  platform::print_line(m, number_text(p.potions));
  platform::locate(m, 6, 30);
  platform::print_line(m, number_text(p.wands));
  platform::locate(m, 7, 30);
  platform::print_line(m, number_text(p.detectors));
  platform::locate(m, 7, 45);
  platform::print_line(m, "Strength:  " + number_text(p.strength));
  platform::locate(m, 8, 45);
  platform::print_line(m, "Dexterity: " + number_text(p.dexterity));
  platform::locate(m, 9, 45);
  platform::print_line(m, "Hit Points:" + number_text(p.max_hit_points));

  color(m, colour::light_blue, colour::black);
  platform::print_at(m, 11, 1, platform::spaces(34));
  platform::locate(m, 13, 1);
}

// What the shop's screen shows, as it was last drawn; the player's name and colours do
// not change in the shop.
struct ShopShown {
  bool drawn = false;  // false: the screen holds something else (a cleared screen)
  i16 cursor = 0;
  std::array<i16, 7> values{};  // the numbers shown, in the order of shown_values
};

std::array<i16, 7> shown_values(const match::Player& p) {
  return {p.credits, p.potions, p.wands, p.detectors, p.strength, p.dexterity, p.max_hit_points};
}

// An entry's text in the colours it is drawn in: the highlight's or the others'.
void draw_entry(platform::Machine& m, int n, bool highlit) {
  const ShopEntry& e = entries[static_cast<std::size_t>(n - 1)];
  platform::locate(m, e.row, 4);
  if (highlit) {
    platform::color(m, colour::black, colour::bright_white);
  } else {
    platform::color(m, colour::cyan, colour::black);
  }
  platform::print(m, e.text);
}

// The shop as draw_everything() leaves it, every cell, the cursor and the colours, but
// writing only what differs from what it last drew: after a key the highlight moves
// or a number changes, and the rest of the screen already holds what it would write
// (a number that gets shorter leaves the same cells behind either way).
void draw_shop(platform::Machine& m, const match::Player& p, i16 shop_cursor, ShopShown& shown) {
  using platform::color;
  using platform::number_text;
  const std::array<i16, 7> values = shown_values(p);
  // Every part drawn after a key is apart from every other, which is what lets the rest
  // stand; a name so long that its line runs past row 4 lies under the counts of row 5.
  constexpr std::size_t longest_apart = 2 * platform::TextScreen::cols - may_buy.size();
  if (!shown.drawn || p.name.size() > longest_apart) {
    draw_everything(m, p, shop_cursor);
    shown = {true, shop_cursor, values};
    return;
  }
  if (shown.cursor != shop_cursor) {
    draw_entry(m, shown.cursor, false);
    draw_entry(m, shop_cursor, true);
  }
  const auto changed = [&](std::size_t i) { return values[i] != shown.values[i]; };
  if (changed(0)) {
    color(m, colour::light_green, colour::black);
    platform::print_at(m, 13, 1, "    Credits:");
    color(m, colour::light_red, colour::black);
    platform::print(m, number_text(p.credits) + platform::spaces(8));
  }
  // The owned counts at column 30, the stats at column 45; each line as it is drawn
  // whole.
  static constexpr struct {
    int row, col;
    const char* label;
  } lines[] = {{5, 30, ""},
               {6, 30, ""},
               {7, 30, ""},
               {7, 45, "Strength:  "},
               {8, 45, "Dexterity: "},
               {9, 45, "Hit Points:"}};
  for (std::size_t i = 1; i < values.size(); ++i) {
    if (!changed(i)) continue;
    color(m, colour::light_cyan, colour::black);
    platform::locate(m, lines[i - 1].row, lines[i - 1].col);
    platform::print_line(m, lines[i - 1].label + number_text(values[i]));
  }
  color(m, colour::light_blue, colour::black);
  platform::locate(m, 13, 1);
  shown = {true, shop_cursor, values};
}

// Pays and hands over the goods; nothing when the credits are short (a beep with the
// shop-feedback comfort). A pass's
// points are spent at once, in the dialogue below the shop. A stock already at the
// top of its 16-bit range is not sold to, so no credits are paid for nothing.
void buy(platform::Machine& m, match::GameState& g, int player, const ShopEntry& e,
         ShopShown& shown) {
  match::Player& p = g.player(player);
  if (p.credits < e.price) {
    if (m.comforts.shop_feedback) platform::beep(m);
    return;
  }
  if (e.stock != nullptr && p.*e.stock == std::numeric_limits<i16>::max()) return;
  p.credits = static_cast<i16>(p.credits - e.price);
  if (e.stock != nullptr) {
    ++(p.*e.stock);
    return;
  }
  i16 points = e.points;
  platform::locate(m, 13, 1);
  allocate_points(m, g, player, points);
  platform::cls(m);
  shown.drawn = false;
}

}  // namespace

void item_shop(platform::Machine& m, match::GameState& g, int player, ShopDrawing drawing) {
  i16 shop_cursor = 1;
  platform::cls(m);
  ShopShown shown;
  for (;;) {
    if (drawing == ShopDrawing::everything) {
      draw_everything(m, g.player(player), shop_cursor);
    } else {
      draw_shop(m, g.player(player), shop_cursor, shown);
    }
    const std::string k = platform::wait_key(m);
    // The digits exactly, the letters in either case.
    const char letter = k.size() == 1 ? platform::upper(k[0]) : '\0';
    if (k == "8") --shop_cursor;
    if (k == "2") ++shop_cursor;
    if (letter == 'W') --shop_cursor;
    if (letter == 'S') ++shop_cursor;
    if (shop_cursor < 1) shop_cursor = entry_count;
    if (shop_cursor > entry_count) shop_cursor = 1;
    if (k != "\r") continue;

    if (shop_cursor == leave) {
      platform::cls(m);
      return;
    }
    buy(m, g, player, entries[static_cast<std::size_t>(shop_cursor - 1)], shown);
  }
}

}  // namespace characters
