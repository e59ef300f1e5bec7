// Format 4's check: what its hash sees, and a checker that keeps the rows not marked
// written against the check worked out anew, at every poll of random games.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <span>

#include "host/sessions/row_state_check.hpp"
#include "host/sessions/session_frontend.hpp"
#include "shell/game_flow.hpp"
#include "support/harness.hpp"
#include "support/machine_changes.hpp"

namespace {

using host::row_state_check;
using host::RowStateChecker;
using host::StateCheck;

TEST(RowCheck, SeesTheGeneratorEveryCellTheCursorAndWhereRowsAre) {
  const auto base = std::make_unique<platform::Machine>();
  const StateCheck blank = row_state_check(*base);
  const testing_support::MachineChange own[] = {
      {"the cursor's column", [](platform::Machine& m) { platform::locate(m, 1, 2); }},
      // The top bits of two cells of one lane, which cancel in a bare multiply.
      {"two blink bits",
       [](platform::Machine& m) {
         m.text.at(1, 4).attribute |= 0x80;
         m.text.at(1, 20).attribute |= 0x80;
       }},
  };
  using Changes = std::span<const testing_support::MachineChange>;
  for (const Changes cases : {Changes(testing_support::machine_changes), Changes(own)}) {
    for (const auto& c : cases) {
      auto m = std::make_unique<platform::Machine>();
      c.apply(*m);
      EXPECT_NE(row_state_check(*m), blank) << c.change;
    }
  }
  auto a = std::make_unique<platform::Machine>(), b = std::make_unique<platform::Machine>();
  a->text.at(3, 5).glyph = 'a';
  a->text.at(4, 5).glyph = 'b';
  b->text.at(3, 5).glyph = 'b';
  b->text.at(4, 5).glyph = 'a';
  EXPECT_NE(row_state_check(*a), row_state_check(*b)) << "two rows trading places";
  // In graphics mode it is the whole screen's check.
  auto graphics = std::make_unique<platform::Machine>();
  graphics->mode = platform::ScreenMode::graphics;
  graphics->graphics.memory[100] = 7;
  EXPECT_EQ(row_state_check(*graphics), host::state_check(*graphics));
}

// Random keys of two players, their set-up and the dialogues after the script's start;
// leaves after a number of polls.
class RandomKeys final : public host::frontends::headless::HeadlessFrontend {
 public:
  RandomKeys(std::uint32_t seed, int polls) : rng_(seed), polls_left_(polls) {}
  bool takes_user_keys() const override { return true; }
  bool closed() const override { return polls_left_ <= 0; }
  void take_keys(platform::Keyboard& keyboard) override {
    if (--polls_left_ <= 0) return;
    static constexpr const char* keys[] = {"w", "a", "s",  "d",  "z",  "8", "4", "2",
                                           "6", "1", "\r", "\r", "e",  "9", "c", "3",
                                           "p", "o", "y",  "n",  "\b", "0", "W", "S"};
    const int roll = std::uniform_int_distribution<int>(0, 40)(rng_);
    if (roll < static_cast<int>(std::size(keys))) keyboard.push(keys[roll]);
  }

 private:
  std::mt19937 rng_;
  int polls_left_;
};

// At every poll: the kept checker against the check worked out anew; now and then a
// second checker of the same machine takes the marks from the first.
class Comparer final : public host::PollWatcher {
 public:
  void poll(const platform::Machine& m, std::string_view) override {
    ++polls;
    if (kept(m) != row_state_check(m)) ++differences;
    if (polls % 7 == 0 && other(m) != row_state_check(m)) ++differences;
    if (m.mode == platform::ScreenMode::graphics) ++graphics_polls;
  }
  int polls = 0, differences = 0, graphics_polls = 0;

 private:
  RowStateChecker kept, other;
};

TEST(RowCheck, AKeptCheckerAgreesWithTheCheckWorkedOutAnewAtEveryPoll) {
  int polls = 0, graphics_polls = 0;
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    // Odd seeds start at the title screen (graphics), even ones skip it.
    testing_support::ScriptedMachine s(
        "{idle:3}{enter}Ann{enter}Bob{enter}{idle:4}2{enter}{idle:2}{enter}2{enter}1{enter}1{"
        "enter}");
    RandomKeys keys(seed, 6000);
    s.m().frontend = &keys;
    s.m().command_line = seed % 2 == 0 ? "zoom" : "";
    Comparer comparer;
    host::SessionFrontend watched(s.m());
    watched.watch({&comparer});
    match::GameState g;
    shell::run_program(s.m(), seed, g);
    EXPECT_EQ(comparer.differences, 0);
    polls += comparer.polls;
    graphics_polls += comparer.graphics_polls;
  }
  EXPECT_GT(polls, 40000);
  EXPECT_GT(graphics_polls, 0) << "the title screen was never checked";
}

}  // namespace
