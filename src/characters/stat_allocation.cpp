// Spending stat points: a summary and up to three questions per pass, printed downwards
// from wherever the caller left the cursor.
#include "characters/stat_allocation.hpp"

#include "platform/colours.hpp"
#include "platform/line_input.hpp"

namespace characters {
namespace {

namespace colour = platform::colour;

using match::i16;

// Asks until the answer is no more than the points left; a refusal has no message.
i16 ask(platform::Machine& m, const char* prompt, i16 points) {
  for (;;) {
    const i16 answer = platform::input_number(m, prompt);
    if (answer <= points) return answer;
  }
}

void print_summary(platform::Machine& m, const match::Player& p, i16 points) {
  using platform::number_text;
  using platform::spaces;
  platform::print_line(m);
  platform::color(m, p.fg, p.bg);
  platform::print(m, p.name);
  platform::color(m, colour::bright_white, colour::black);
  platform::print_line(
      m, " you have" + number_text(points) + "point(s) to put where you wish.                 ");
  platform::print_line(m, "One point = 5 points for Hit Points." + spaces(42));
  platform::print_line(m, "Strength:" + number_text(p.strength) + spaces(57));
  platform::print_line(m, "Dexterity:" + number_text(p.dexterity) + spaces(56));
  platform::print_line(m, "Hit points:" + number_text(p.max_hit_points) + spaces(55));
}

}  // namespace

void allocate_points(platform::Machine& m, match::GameState& g, int player, i16& points) {
  match::Player& p = g.player(player);
  for (;;) {
    platform::color(m, colour::bright_white, colour::black);
    if (points == 0) break;
    print_summary(m, p, points);

    // A negative answer lowers the stat and gives the points back; sums stop at the
    // 16-bit bounds.
    const i16 strength = ask(m, "How many to add to strength:", points);
    match::add_to(points, -strength);
    match::add_to(p.strength, strength);
    if (points == 0) break;

    const i16 dexterity = ask(m, "How many to add to dexterity:", points);
    match::add_to(points, -dexterity);
    match::add_to(p.dexterity, dexterity);
    if (points == 0) break;

    const i16 hit_points = ask(m, "How many to add to Hit Points:", points);
    match::add_to(points, -hit_points);
    if (hit_points > 0) match::add_to(p.max_hit_points, 5L * hit_points);
    // Zero or less ends the dialogue, even with points left.
    if (hit_points <= 0) break;
  }
  p.hit_points = p.max_hit_points;
}

}  // namespace characters
