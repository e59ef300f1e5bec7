// Key scripts: parsing the {...} notation and playing a script one poll at a time.
#include "platform/key_script.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "platform/cp437.hpp"

namespace platform {
namespace {

struct NamedKey {
  std::string_view name;
  int code;       // the byte for an ordinary key
  bool extended;  // code is a scan code after NUL
};

constexpr std::array<NamedKey, 28> named_keys = {{
    {"enter", 13, false},       {"esc", 27, false},
    {"bs", 8, false},           {"tab", 9, false},
    {"up", scan::up, true},     {"down", scan::down, true},
    {"left", scan::left, true}, {"right", scan::right, true},
    {"home", scan::home, true}, {"end", scan::end, true},
    {"pgup", scan::pgup, true}, {"pgdn", scan::pgdn, true},
    {"ins", scan::ins, true},   {"del", scan::del, true},
    {"f1", 59, true},           {"f2", 60, true},
    {"f3", 61, true},           {"f4", 62, true},
    {"f5", 63, true},           {"f6", 64, true},
    {"f7", 65, true},           {"f8", 66, true},
    {"f9", 67, true},           {"f10", 68, true},
    {"f11", scan::f11, true},   {"f12", scan::f12, true},
    {"idle", 0, false},         {"code", 0, false},
}};

int parse_count(std::string_view digits, std::string_view token, int max) {
  int value = -1;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc{} || end != digits.data() + digits.size() || value < 0 || value > max)
    throw KeyScriptError("bad number in key script token {" + std::string(token) + "}");
  return value;
}

// The value of a run of at most nine decimal digits.
std::uint32_t idle_count(std::string_view digits) {
  std::uint32_t n = 0;
  for (const char d : digits) n = n * 10 + static_cast<std::uint32_t>(d - '0');
  return n;
}

// Decodes one UTF-8 character starting at s[i]; advances i. Strict: a stray or
// missing continuation byte, an overlong form, a surrogate or a code past U+10FFFF is
// refused, naming the offset of the byte where the character began.
char32_t decode_utf8(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  auto refuse = [&] {
    throw KeyScriptError("key script is not valid UTF-8 at byte " + std::to_string(start));
  };
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  const int extra = b >= 0xC2 && b <= 0xDF   ? 1
                    : b >= 0xE0 && b <= 0xEF ? 2
                    : b >= 0xF0 && b <= 0xF4 ? 3
                                             : 0;
  if (extra == 0) refuse();  // a continuation byte, C0/C1 (always overlong) or F5-FF
  char32_t c = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k, ++i) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) refuse();
    c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  }
  constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (c < least[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) refuse();
  return c;
}

Key one_byte(int code) {
  const char c = static_cast<char>(code);
  return Key(std::string_view(&c, 1));
}

}  // namespace

std::string extended_key(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

namespace {

// A token's name in small letters, from a buffer of its own: no name we know is longer,
// so a longer one is kept as no name at all (which matches none).
struct TokenName {
  char text[8];
  std::size_t size = 0;
  explicit TokenName(std::string_view name) : size(std::min(name.size(), sizeof text)) {
    for (std::size_t i = 0; i < size; ++i) {
      const char c = name[i];
      text[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    if (name.size() > sizeof text) size = 0;
  }
  std::string_view view() const { return {text, size}; }
};

void add_idle(std::uint64_t& idle, std::uint32_t n) {
  idle += n;
  if (idle > max_script_idle)
    throw KeyScriptError("the key script asks for more than " + std::to_string(max_script_idle) +
                         " idle polls in all");
}

// One {...} token whose text is `token` (between the braces).
void append_token(std::string_view token, std::vector<ScriptStep>& steps, std::uint64_t& idle) {
  const std::size_t colon = token.find(':');
  const bool has_arg = colon != std::string_view::npos;
  const TokenName name(token.substr(0, colon));
  const std::string_view arg = has_arg ? token.substr(colon + 1) : std::string_view{};
  if (name.view() == "idle") {
    const int n = has_arg ? parse_count(arg, token, 100'000'000) : 1;
    add_idle(idle, static_cast<std::uint32_t>(n));
    if (n > 0) steps.push_back({Key(), static_cast<std::uint32_t>(n)});
    return;
  }
  if (name.view() == "code" && has_arg) {
    steps.push_back({one_byte(parse_count(arg, token, 255)), 0});
    return;
  }
  if (!has_arg && name.view() != "code") {
    for (const auto& k : named_keys) {
      if (k.name == name.view()) {
        steps.push_back({k.extended ? Key(extended_key(k.code)) : one_byte(k.code), 0});
        return;
      }
    }
  }
  throw KeyScriptError("unknown key script token {" + std::string(token) + "}");
}

// Where the {idle:N} token at `i` ends (its '}'), for the plain form alone: the word in
// small letters and N of digits only, within the largest count; else 0, and the
// token is read the long way, which also words any error.
std::size_t idle_token_end(std::string_view script, std::size_t i) {
  constexpr std::string_view start = "{idle:";
  constexpr std::size_t most_digits = 9;  // 100,000,000
  if (script.compare(i, start.size(), start) != 0) return 0;
  std::size_t end = i + start.size();
  while (end < script.size() && script[end] >= '0' && script[end] <= '9') ++end;
  const std::size_t digits = end - i - start.size();
  if (digits == 0 || digits > most_digits || end >= script.size() || script[end] != '}') return 0;
  if (idle_count(script.substr(i + start.size(), digits)) > 100'000'000) return 0;
  return end;
}

}  // namespace

void append_key_script(std::string_view script, std::vector<ScriptStep>& steps,
                       std::uint64_t& idle) {
  std::size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    // Printable ASCII, by far the most of any script, goes straight in.
    if (c >= ' ' && c < 0x7F && c != '{') {
      steps.push_back({one_byte(c), 0});
      ++i;
      continue;
    }
    if (c == '{') {
      if (const std::size_t end = idle_token_end(script, i); end != 0) {  // the most common
        const std::uint32_t n = idle_count(script.substr(i + 6, end - i - 6));
        add_idle(idle, n);
        if (n > 0) steps.push_back({Key(), n});
        i = end + 1;
        continue;
      }
      if (i + 1 < script.size() && script[i + 1] == '{') {
        steps.push_back({one_byte('{'), 0});
        i += 2;
        continue;
      }
      const std::size_t close = script.find('}', i);
      if (close == std::string_view::npos) throw KeyScriptError("unclosed { in key script");
      const std::string_view token = script.substr(i + 1, close - i - 1);
      i = close + 1;
      append_token(token, steps, idle);
      continue;
    }
    const std::size_t at = i;
    const char32_t ch = decode_utf8(script, i);
    if (ch == '\n' || ch == '\r') continue;  // line ends in a script file are layout only
    const int code = ch < 0x80 ? static_cast<int>(ch) : cp437::from_unicode(ch);
    if (code < 0)
      throw KeyScriptError("the character at byte " + std::to_string(at) +
                           " of the key script has no code page 437 key");
    steps.push_back({one_byte(code), 0});
  }
}

std::vector<ScriptStep> parse_key_script(std::string_view script) {
  std::vector<ScriptStep> steps;
  std::uint64_t idle = 0;
  append_key_script(script, steps, idle);
  return steps;
}

std::uint64_t idle_polls(const std::vector<ScriptStep>& steps) {
  std::uint64_t polls = 0;
  for (const ScriptStep& step : steps) polls += step.idle;
  return polls;
}

std::string key_script_token(std::string_view key) {
  // Built by appending: GCC 12 warns falsely about "{" + std::string(...) at -O3.
  auto braced = [](std::string_view name) {
    std::string token = "{";
    token += name;
    token += '}';
    return token;
  };
  if (key.size() == 2 && key[0] == '\0') {
    for (const auto& k : named_keys)
      if (k.extended && k.code == static_cast<unsigned char>(key[1])) return braced(k.name);
    return "{code:0}{code:" + std::to_string(static_cast<unsigned char>(key[1])) + "}";
  }
  if (key.size() != 1) return {};
  const auto c = static_cast<unsigned char>(key[0]);
  if (c == '{') return "{{";
  for (const auto& k : named_keys)
    if (!k.extended && k.code == c && k.name != "idle" && k.name != "code") return braced(k.name);
  if (c >= 32 && c < 127) return std::string(1, static_cast<char>(c));
  return "{code:" + std::to_string(c) + "}";
}

std::string key_script_of(const std::vector<ScriptStep>& steps) {
  std::string script;
  for (const ScriptStep& step : steps)
    script += step.key.empty() ? "{idle:" + std::to_string(step.idle) + "}"
                               : key_script_token(step.key.view());
  return script;
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

bool ScriptPlayer::step(Keyboard& keyboard) {
  if (idle_left_ > 0) {
    --idle_left_;
    return true;
  }
  if (next_ >= steps_.size()) return false;
  const ScriptStep& s = steps_[next_++];
  if (s.key.empty()) {
    idle_left_ = s.idle - 1;
  } else {
    keyboard.push(s.key.view());
  }
  return true;
}

}  // namespace platform
