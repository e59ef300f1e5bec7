// Key scripts: text typed key by key, with {...} tokens for special keys and idle polls.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One step of a script: a key (1 byte, or NUL + scan code), or `idle` empty polls.
struct ScriptStep {
  std::string key;  // empty for an idle step
  int idle = 0;
};

class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws KeyScriptError for an unknown or malformed token.
std::vector<ScriptStep> parse_key_script(std::string_view script);

// The script notation of a key (the inverse of parse_key_script for one key).
std::string key_script_token(std::string_view key);

namespace scan {
constexpr int up = 72, down = 80, left = 75, right = 77, home = 71, end = 79;
constexpr int pgup = 73, pgdn = 81, ins = 82, del = 83;
constexpr int f1 = 59, f10 = 68, f11 = 133, f12 = 134;
}  // namespace scan

// The two-byte extended key for a scan code.
std::string extended_key(int scan_code);

struct Keyboard;

// Plays a script into the keyboard buffer, one step per poll.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptStep> steps = {});
  // One poll: pushes the next key or uses up one idle poll. False when the script
  // was already used up before this poll.
  bool step(Keyboard& keyboard);
  bool done() const { return idle_left_ == 0 && next_ >= steps_.size(); }

 private:
  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
  int idle_left_ = 0;
};

}  // namespace platform
