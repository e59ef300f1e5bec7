// Puts the computer at the keyboard: a key source that, at each key poll, shows the
// computer players the screen and lets one of them type a key into the shared buffer,
// once the keys of the script and the user have all been read.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "computer/player.hpp"
#include "platform/keyboard.hpp"
#include "platform/screen.hpp"

namespace computer {

class ComputerKeys : public platform::KeySource {
 public:
  // ms_per_poll: 0 for the real clock; else a clock that moves on so much with each
  // poll, which makes a run without a user (headless) repeat exactly.
  ComputerKeys(std::vector<Player> players, int ms_per_poll);

  void poll(const platform::Screen& screen, platform::Keyboard& keyboard) override;

 private:
  Time now() const;

  std::vector<Player> players_;
  int ms_per_poll_;
  long polls_ = 0;  // in a match, one per pass
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The computer at player one's seat, player two's or both; level 1-3; seed: the
// computer's own generator's.
std::vector<Player> seat_players(bool player_one, bool player_two, int level, std::uint32_t seed);

}  // namespace computer
