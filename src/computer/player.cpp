// The computer player outside the fight: which screen is up, whether it is its own
// turn there, and what a person at its level would type.
#include "computer/player.hpp"

#include <algorithm>

namespace computer {
namespace {

constexpr std::string_view names[4][2] = {
    {"Walker", "Stroller"}, {"Rookie", "Novice"}, {"Brawler", "Bruiser"}, {"Champion", "Warlord"}};

// The shortest gap between two keys and the most added to it at random, in ms: at most
// 4, 6 and 8 keys a second.
struct Pace {
  long gap, spread;
};
constexpr Pace paces[4] = {{250, 100}, {250, 100}, {167, 60}, {125, 25}};

constexpr int chooser_first_fg[2] = {1, 4};
constexpr std::uint8_t preview_glyph = 2;

// The shop's entries in cursor order: their rows and prices.
constexpr int shop_rows[6] = {5, 6, 7, 9, 10, 12};
enum ShopEntry { potion = 1, wand, detector, one_week, two_week, leave };
constexpr int max_shop_keys = 40;

int digits(int n, std::array<char, 8>& out) {
  int size = 0;
  char reversed[8];
  do reversed[size++] = static_cast<char>('0' + n % 10), n /= 10;
  while (n > 0 && size < 7);
  for (int i = 0; i < size; ++i) out[static_cast<std::size_t>(i)] = reversed[size - 1 - i];
  return size;
}

// Hard: one point of strength while not stronger than the opponent (it pushes and is
// not pushed), then each point where it adds most: dexterity raises the hits by
// 1 / (dexterity - 1) and dodges traps, five hit points last 5 / hit points longer.
int hard_share(bool strength_question, int points, int strength, int dexterity, int hit_points,
               int opponent_strength) {
  int to_strength = 0, to_dexterity = 0;
  for (int i = 0; i < std::min(points, 100); ++i) {
    if (strength_question && strength + to_strength <= opponent_strength) {
      ++to_strength;
    } else if (1.2 / std::max(dexterity - 1, 1) > 5.0 / std::max(hit_points, 5)) {
      ++dexterity, ++to_dexterity;
    } else {
      hit_points += 5;
    }
  }
  return strength_question ? to_strength : to_dexterity;
}

}  // namespace

Player::Player(int player, Level level, std::uint32_t seed)
    : player_(player), level_(level), random_(seed, player),
      name_(names[static_cast<int>(level)][player - 1]), pace_(static_cast<int>(level)),
      tactics_(player, level) {}

long Player::min_key_gap_ms() const { return paces[pace_].gap; }

void Player::plan(std::string_view keys, Screen screen) {
  plan_size_ = std::min(keys.size(), plan_.size());
  std::copy_n(keys.begin(), plan_size_, plan_.begin());
  plan_next_ = 0;
  plan_screen_ = screen;
}

char Player::planned_key(Screen screen) {
  if (plan_next_ >= plan_size_) return 0;
  if (screen != plan_screen_) {  // the screen moved on without us
    plan_next_ = plan_size_ = 0;
    return 0;
  }
  const char key = plan_[plan_next_++];
  if (screen == Screen::colour_chooser && key == '\r') colours_chosen_ = true;
  return key;
}

void Player::note_screen(Screen screen) {
  if (!joined_) return;
  if (!join_screen_seen_) {
    join_screen_seen_ = true;
    join_screen_ = screen;
  } else if (screen != join_screen_) {
    joined_ = false;  // past the screen it joined at: from here it plays as from the start
  }
}

char Player::erase(int typed, Screen screen) {
  if (!joined_ || typed <= 0) return 0;
  std::array<char, 24> keys{};
  keys.fill('\b');
  plan({keys.data(), std::min(static_cast<std::size_t>(typed), keys.size())}, screen);
  return planned_key(screen);
}

char Player::think(const TextScreen& s, Time now) {
  const Screen screen = classify(s);
  note_screen(screen);
  if (screen != Screen::match) in_match_ = false;
  if (screen != Screen::shop) shop_keys_ = 0;
  if (screen != Screen::restart_question) restart_seen_ms_ = -1;
  if (now.ms < next_key_ms_) return 0;

  char key = planned_key(screen);
  if (key == 0) {
    switch (screen) {
      case Screen::name_prompt: key = on_name_prompt(s); break;
      case Screen::stat_question: key = on_stat_question(s); break;
      case Screen::restart_question: key = on_restart(s, now); break;
      case Screen::colour_chooser: key = on_chooser(s); break;
      case Screen::shop: key = on_shop(s); break;
      case Screen::match:
        if (!in_match_) tactics_.forget();
        in_match_ = true;
        read_arena(s, view_);
        key = tactics_.decide(view_, now, random_);
        break;
      case Screen::other: break;
    }
  }
  if (key != 0) {
    const Pace& p = paces[pace_];
    next_key_ms_ = now.ms + p.gap + random_.below(static_cast<int>(p.spread) + 1);
  }
  return key;
}

char Player::on_name_prompt(const TextScreen& s) {
  const std::string_view prompt = player_ == 1 ? "PLAYER ONE'S NAME: " : "PLAYER TWO'S NAME: ";
  // Only its own prompt, and only before anything is typed there (but where it joined).
  if (!shows(s, s.cursor_row, 1, prompt)) return 0;
  const int typed = s.cursor_col - static_cast<int>(prompt.size()) - 1;
  if (typed != 0) return erase(typed, Screen::name_prompt);
  std::array<char, 24> keys{};
  const std::size_t n = std::min(name_.size(), keys.size() - 1);
  std::copy_n(name_.begin(), n, keys.begin());
  keys[n] = '\r';
  plan({keys.data(), n + 1}, Screen::name_prompt);
  return planned_key(Screen::name_prompt);
}

char Player::on_chooser(const TextScreen& s) {
  if (colours_chosen_) return 0;
  // Player one's preview is on row 4 and leaves the cursor on row 5; player two's
  // is on row 5.
  const bool second = s.cursor_row == 6 || s.at(5, 20).glyph == preview_glyph;
  if (second != (player_ == 2)) return 0;
  // A few steps down the foreground colours, then Enter; the background stays black.
  const int steps = random_.below(3);
  attribute_ = chooser_first_fg[player_ - 1] + steps;
  // Joined part-way, it goes on from the pair the preview shows (2 steps the foreground
  // on, from bright white round to blue).
  const platform::Cell& preview = s.at(player_ == 1 ? 4 : 5, 20);
  if (joined_ && preview.glyph == preview_glyph) {
    const int fg = (preview.attribute & 15) - 1;
    attribute_ = (preview.attribute & 0xF0) | ((fg + steps) % 15 + 1);
  }
  std::array<char, 4> keys{'2', '2', '2', '\r'};
  keys[static_cast<std::size_t>(steps)] = '\r';
  plan({keys.data(), static_cast<std::size_t>(steps) + 1}, Screen::colour_chooser);
  return planned_key(Screen::colour_chooser);
}

char Player::on_stat_question(const TextScreen& s) {
  const int row = s.cursor_row;
  const int prompt_end = find_in_row(s, row, ":? ");
  if (prompt_end == 0) return 0;
  const int typed = s.cursor_col - prompt_end - 3;
  if (typed != 0 && !joined_) return 0;  // being typed
  // The dialogue's summary above names whose points these are.
  int summary = row;
  int have_col = 0;
  while (summary >= 1 && (have_col = find_in_row(s, summary, " you have ")) == 0) --summary;
  if (summary < 1 || !row_names(s, summary, name_, " you have ", attribute_)) return 0;
  if (typed != 0) return erase(typed, Screen::stat_question);  // its own, cut off
  // The points left: those of the summary less the answers taken since.
  int points = number_at(s, summary, have_col + 9, 0);
  for (int r = summary + 5; r < row; ++r) {
    const int end = find_in_row(s, r, ":? ");
    if (!shows(s, r, 1, "How many to add to ") || end == 0) continue;
    // A question asked again on the next line refused its answer; so did a message.
    const bool refused = shows(s, r + 1, 1, "How many to add to ") &&
                         find_in_row(s, r + 1, ":? ") == end &&
                         s.at(r + 1, 20).glyph == s.at(r, 20).glyph;
    if (!refused && !shows(s, r + 1, 1, "Redo from start") && !shows(s, r + 1, 1, "Overflow"))
      points -= number_at(s, r, end + 3, 0);
  }
  const int strength = number_at(s, summary + 2, 10, 18);

  int answer = points;  // hit points take all that is left: zero there ends the dialogue
  const bool asks_strength = shows(s, row, 20, "strength:");
  const bool asks_dexterity = shows(s, row, 20, "dexterity:");
  if (asks_strength || asks_dexterity) {
    switch (level_) {
      case Level::walker: answer = random_.below(points + 1); break;
      case Level::easy: answer = 0; break;  // everything into hit points
      case Level::normal:                   // strong enough to push, then hit points
        answer =
            asks_strength && strength <= tactics_.opponent_strength() ? std::min(points, 1) : 0;
        break;
      case Level::hard:
        answer = hard_share(asks_strength, points, strength, number_at(s, summary + 3, 11, 18),
                            number_at(s, summary + 4, 12, 50), tactics_.opponent_strength());
        break;
    }
  }
  std::array<char, 8> keys{};
  const int n = digits(std::max(answer, 0), keys);
  keys[static_cast<std::size_t>(n)] = '\r';
  plan({keys.data(), static_cast<std::size_t>(n) + 1}, Screen::stat_question);
  return planned_key(Screen::stat_question);
}

char Player::on_restart(const TextScreen& s, Time now) {
  const int typed = s.cursor_col - 44;
  if (typed != 0 && !joined_) return 0;  // someone is typing an answer
  if (restart_seen_ms_ < 0) restart_seen_ms_ = now.ms;
  // Whoever asked has time to answer first; the two computers never answer together.
  if (now.ms - restart_seen_ms_ < 1500L + 1000L * player_) return 0;
  if (typed != 0) return erase(typed, Screen::restart_question);
  plan("n\r", Screen::restart_question);
  return planned_key(Screen::restart_question);
}

int Player::shop_choice(const TextScreen& s) {
  const int credits = number_at(s, 13, 13, 0);
  const int potions = number_at(s, 5, 30, 0), wands = number_at(s, 6, 30, 0),
            detectors = number_at(s, 7, 30, 0);
  const auto pass = [&] { return credits >= 3500 ? two_week : credits >= 2000 ? one_week : leave; };
  if (shop_keys_ >= max_shop_keys) return leave;
  switch (level_) {
    case Level::walker: return leave;
    case Level::easy: return pass();
    case Level::normal: return detectors < 1 && credits >= 500 ? detector : pass();
    case Level::hard:
      // Potions first, saving up for one; then a wand, a detector, and training.
      if (potions < 2 && credits >= 1000) return potion;
      if (potions == 0) return leave;
      if (wands < 1 && credits >= 750) return wand;
      if (detectors < 1 && credits >= 500) return detector;
      return potions >= 2 ? pass() : leave;
  }
  return leave;
}

char Player::on_shop(const TextScreen& s) {
  if (!row_names(s, 3, name_, " may buy items now.", attribute_)) return 0;
  int cursor = 0;
  for (int e = 1; e <= 6; ++e)
    if (s.at(shop_rows[e - 1], 4).attribute == 0x70) cursor = e;  // black on white
  if (cursor == 0) return 0;
  const int target = shop_choice(s);
  ++shop_keys_;
  if (target == cursor) return '\r';
  return target < cursor ? '8' : '2';
}

}  // namespace computer
