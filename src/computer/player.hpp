// The computer player: sees only the text screen and the time, and answers with at
// most one key per call, at a rate a person could type. It plays its own part of the
// session: its name, its colours, its stat points, its shop visits and its fight.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "computer/match_tactics.hpp"
#include "computer/random.hpp"
#include "computer/screen_reading.hpp"

namespace computer {

class Player {
 public:
  // player: 1 or 2. seed: the computer's own, so a seeded session repeats exactly.
  Player(int player, Level level, std::uint32_t seed);

  // One key poll: the screen as it shows now. Returns the key to type, or 0.
  char think(const TextScreen& screen, Time now);

  int number() const { return player_; }
  // The shortest time between two keys.
  long min_key_gap_ms() const;
  // Types at another level's pace (the benchmark's baseline matches its opponent's).
  void type_at_pace_of(Level level) { pace_ = static_cast<int>(level); }
  // Takes its seat part-way through a session (one continued): an answer it finds half
  // typed on its own first screen is its own, cut off, so it is erased and given anew;
  // the colours it finds chosen so far are its own too.
  void join_mid_way() { joined_ = true; }

 private:
  char planned_key(Screen screen);
  void plan(std::string_view keys, Screen screen);
  char on_name_prompt(const TextScreen& s);
  char on_stat_question(const TextScreen& s);
  char on_restart(const TextScreen& s, Time now);
  char on_chooser(const TextScreen& s);
  char on_shop(const TextScreen& s);
  int shop_choice(const TextScreen& s);
  // Backspaces over `typed` characters of a field half typed when it joined; 0 when it
  // did not join there (someone else is typing).
  char erase(int typed, Screen screen);
  void note_screen(Screen screen);

  int player_;
  Level level_;
  Random random_;
  std::string_view name_;
  int attribute_ = -1;  // the colours it chose, as an attribute byte; -1 until then
  bool colours_chosen_ = false;
  int pace_;  // the level whose key rate it keeps
  long next_key_ms_ = 0;

  // Keys decided together (a name, an answer), typed one per call.
  std::array<char, 24> plan_{};
  std::size_t plan_next_ = 0, plan_size_ = 0;
  Screen plan_screen_ = Screen::other;

  bool joined_ = false;            // on the first screen it saw after joining mid-way
  bool join_screen_seen_ = false;  // that screen is known
  Screen join_screen_ = Screen::other;

  long restart_seen_ms_ = -1;
  int shop_keys_ = 0;
  bool in_match_ = false;
  ArenaView view_;
  MatchTactics tactics_;
};

}  // namespace computer
