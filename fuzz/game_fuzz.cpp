// Plays whole games from random keys: the input is the seed, the skip word and the keys
// of every poll. Whatever is typed, the program ends only in its orderly ways (exit
// code 0) with the cursor on the screen; the sanitizers see the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/frontend.hpp"
#include "platform/key_script.hpp"
#include "platform/machine.hpp"
#include "shell/game_flow.hpp"

namespace {

// No user and nothing shown: the keys are all the input's, and the program ends
// when they are used up.
class Keys : public platform::Frontend {
 public:
  void present(const platform::Screen&) override {}
  void wait_for_input(Clock::time_point) override {}
  void take_keys(platform::Keyboard&) override {}
  bool takes_user_keys() const override { return false; }
  void beep() override {}
  void finish(const platform::Screen&, int) override {}
};

// Byte 0 is an extended key with the next byte as its scan code; 0xFF and the next
// byte are that many idle polls plus one (the match goes on without keys); any other
// byte is typed as it is.
std::vector<platform::ScriptStep> keys_of(const std::uint8_t* data, std::size_t size) {
  std::vector<platform::ScriptStep> steps;
  for (std::size_t i = 0; i < size; ++i) {
    const bool pair = (data[i] == 0x00 || data[i] == 0xFF) && i + 1 < size;
    if (pair && data[i] == 0xFF) {
      steps.push_back({platform::Key(), static_cast<std::uint32_t>(data[++i]) + 1});
    } else if (pair) {
      steps.push_back({platform::Key(platform::extended_key(data[++i])), 0});
    } else {
      const char c = static_cast<char>(data[i]);
      steps.push_back({platform::Key(std::string_view(&c, 1)), 0});
    }
  }
  return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t seed = (data[0] | data[1] << 8 | data[2] << 16) % platform::seed_modulus;
  Keys frontend;
  auto m = std::make_unique<platform::Machine>();
  m->command_line = (data[3] & 1) != 0 ? "zoom" : "";
  // The other bits of that byte turn the comforts on, one each.
  m->comforts = {.players_on_top = (data[3] & 2) != 0,
                 .match_end = (data[3] & 4) != 0,
                 .any_case = (data[3] & 8) != 0,
                 .arrows = (data[3] & 16) != 0,
                 .shop_feedback = (data[3] & 32) != 0};
  m->data_dirs = {IRONPIT_BUILD_DATA_DIR};
  m->frontend = &frontend;
  m->script = platform::ScriptPlayer(keys_of(data + 4, size - 4));
  const int exit_code = shell::run_program(*m, seed);
  const platform::TextScreen& t = m->text;
  if (exit_code != 0 || t.cursor_row < 1 || t.cursor_row > t.rows || t.cursor_col < 1 ||
      t.cursor_col > t.cols + 1)
    std::abort();
  return 0;
}
