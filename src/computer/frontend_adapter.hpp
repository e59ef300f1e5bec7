// Puts the computer at the keyboard: a front end wrapped so that, before each key poll,
// a computer player sees the screen and may type one key into the shared buffer,
// when the keys of the script and the user have all been read.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "computer/player.hpp"
#include "platform/frontend.hpp"

namespace computer {

class ComputerFrontend : public platform::Frontend {
 public:
  // ms_per_poll: 0 for the real clock; else a clock that moves on so much with each
  // poll, which makes a headless run repeat exactly.
  ComputerFrontend(platform::Frontend& inner, std::vector<Player> players, int ms_per_poll);

  void present(const platform::Machine& m) override;
  void collect_keys(platform::Keyboard& keyboard, bool idle) override;
  bool input_closed() const override { return inner_.input_closed(); }
  void pace() override;
  void beep() override { inner_.beep(); }
  void finish(const platform::Machine& m, int exit_code) override { inner_.finish(m, exit_code); }

 private:
  Time now() const;

  platform::Frontend& inner_;
  std::vector<Player> players_;
  int ms_per_poll_;
  const platform::Machine* machine_ = nullptr;
  long polls_ = 0, passes_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// computer: 1, 2 or 3 for both; level 1-3; seed: the computer's own generator's.
std::vector<Player> seat_players(int computer, int level, std::uint32_t seed);

}  // namespace computer
