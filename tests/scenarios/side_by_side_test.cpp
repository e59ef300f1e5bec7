// Games side by side: a run of the program holds nothing outside its machine and its
// game state, so seeded games on threads of one process end as each does alone.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "computer/computer_keys.hpp"
#include "host/pictures/screen_dump.hpp"
#include "host/system/data_dirs.hpp"
#include "match/game_state.hpp"
#include "platform/frontend.hpp"
#include "shell/game_flow.hpp"
#include "support/quiet_frontend.hpp"

namespace {

// A user who never types and never waits: the keys are the script's and the
// computers'. Leaves after a number of polls.
class Leaves final : public testing_support::QuietUntil {
 public:
  using QuietUntil::QuietUntil;
  void polled(const platform::Screen&, std::string_view) override { count_poll(); }
};

// How a game ended: its last screen, its generator and the matches it played.
struct Outcome {
  std::string screen;
  std::uint32_t seed = 0;
  int matches = 0;
  int exit_code = -1;
  bool operator==(const Outcome&) const = default;
};

// Two computers play a seeded game from the title on.
Outcome play(std::uint32_t seed) {
  Leaves frontend(30'000);
  computer::ComputerKeys computers(computer::seat_players(true, true, 2, seed), 50);
  auto m = std::make_unique<platform::Machine>();
  m->frontend = &frontend;
  m->key_source = &computers;
  m->command_line = "zoom";
  m->data_dirs = host::data_search_dirs({});
  m->script = platform::ScriptPlayer(platform::parse_key_script("{enter}"));
  auto g = std::make_unique<match::GameState>();
  Outcome o;
  o.exit_code = shell::run_program(*m, seed, *g);
  o.screen = host::dump_screen(*m);
  o.seed = m->seed;
  o.matches = g->games_completed;
  return o;
}

}  // namespace

TEST(SideBySide, SeededGamesOnThreadsEndAsEachDoesAlone) {
  constexpr std::array<std::uint32_t, 3> seeds = {11, 4711, 900'001};
  std::array<Outcome, seeds.size()> alone, together;
  for (std::size_t i = 0; i < seeds.size(); ++i) alone[i] = play(seeds[i]);
  {
    std::array<std::jthread, seeds.size()> threads;
    for (std::size_t i = 0; i < seeds.size(); ++i)
      threads[i] = std::jthread([&, i] { together[i] = play(seeds[i]); });
  }
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    EXPECT_GT(alone[i].matches, 0) << "seed " << seeds[i] << ": the computers fought";
    EXPECT_EQ(together[i], alone[i]) << "seed " << seeds[i];
  }
  EXPECT_NE(alone[0].screen, alone[1].screen) << "each seed its own game";
}
