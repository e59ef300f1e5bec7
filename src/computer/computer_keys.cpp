// The computer at the keyboard, as the machine's extra key source.
#include "computer/computer_keys.hpp"

#include <utility>

namespace computer {

ComputerKeys::ComputerKeys(std::vector<Player> players, int ms_per_poll)
    : players_(std::move(players)), ms_per_poll_(ms_per_poll) {}

Time ComputerKeys::now() const {
  if (ms_per_poll_ > 0) return {polls_ * ms_per_poll_, polls_};
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return {static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
          polls_};
}

void ComputerKeys::poll(const platform::Screen& screen, platform::Keyboard& keyboard) {
  ++polls_;
  if (screen.mode != platform::ScreenMode::text) return;
  const Time t = now();
  // Like a person watching the screen, it types only once every key before has been
  // read, so each of its keys lands where it looked. Two computers take turns at
  // looking first.
  const std::size_t n = players_.size();
  for (std::size_t i = 0; i < n && keyboard.empty(); ++i) {
    Player& p = players_[(i + static_cast<std::size_t>(polls_)) % n];
    const char key = p.think(screen.text, t);
    if (key != 0) keyboard.push(std::string_view(&key, 1));
  }
}

std::vector<Player> seat_players(bool player_one, bool player_two, int level, std::uint32_t seed) {
  std::vector<Player> players;
  if (player_one) players.emplace_back(1, static_cast<Level>(level), seed);
  if (player_two) players.emplace_back(2, static_cast<Level>(level), seed);
  return players;
}

}  // namespace computer
