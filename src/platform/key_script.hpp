// Key scripts: text typed key by key, with {...} tokens for special keys and idle polls.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.hpp"

namespace platform {

// One step of a script: a key, or `idle` empty polls. Eight bytes: a script file of
// millions of keys stays small.
struct ScriptStep {
  Key key;  // empty for an idle step
  std::uint32_t idle = 0;
  bool operator==(const ScriptStep&) const = default;
};

// The most empty polls a script may ask for in all, so that no script keeps a run
// without a user going for days: at the match's pace of 20 polls a second, over a
// year of waiting.
inline constexpr std::uint64_t max_script_idle = 1'000'000'000;

class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws KeyScriptError for an unknown or malformed token, text that is not UTF-8
// (naming the byte's offset) and idle polls past max_script_idle in all.
std::vector<ScriptStep> parse_key_script(std::string_view script);
// The same onto the end of `steps`, with `idle` the empty polls asked for before this
// script (raised by its own; the limit is on the total). On an error the steps of the
// script read so far stay appended.
void append_key_script(std::string_view script, std::vector<ScriptStep>& steps,
                       std::uint64_t& idle);

// The empty polls a script asks for in all.
std::uint64_t idle_polls(const std::vector<ScriptStep>& steps);

// The script notation of a key (the inverse of parse_key_script for one key).
std::string key_script_token(std::string_view key);
// A script that parses to these steps.
std::string key_script_of(const std::vector<ScriptStep>& steps);

namespace scan {
constexpr int up = 72, down = 80, left = 75, right = 77, home = 71, end = 79;
constexpr int pgup = 73, pgdn = 81, ins = 82, del = 83;
constexpr int f1 = 59, f10 = 68, f11 = 133, f12 = 134;
}  // namespace scan

// The two-byte extended key for a scan code.
std::string extended_key(int scan_code);

// Plays a script into the keyboard buffer, one step per poll.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptStep> steps = {});
  // One poll: pushes the next key or uses up one idle poll. False when the script
  // was already used up before this poll.
  bool step(Keyboard& keyboard);
  bool done() const { return idle_left_ == 0 && next_ >= steps_.size(); }
  // All the steps it was made with, those played too.
  const std::vector<ScriptStep>& steps() const { return steps_; }

 private:
  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
  std::uint32_t idle_left_ = 0;
};

}  // namespace platform
