// Recordings: writing one as the game runs, and reading one back strictly.
#include "host/sessions/recording.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

#include "host/options/comfort_names.hpp"
#include "host/system/named_files.hpp"
#include "host/system/quoted_text.hpp"

#include "platform/errors.hpp"
#include "platform/key_script.hpp"

namespace host {

using namespace platform;
namespace {

// Keys after this many characters of a line start the next one.
constexpr std::size_t max_line_length = 72;
// The largest count one {idle:N} token may hold.
constexpr std::uint64_t max_idle_token = 100'000'000;

// A blank is written as a token: a trailing blank on a line would not survive editors.
std::string key_token(std::string_view key) {
  return key == " " ? "{code:32}" : key_script_token(key);
}

std::string quoted_command_line(std::string_view line) {
  std::string out = "\"";
  for (char c : line) out += key_script_token(std::string_view(&c, 1));
  return out + "\"";
}

// A name between quotes: a quote inside as {code:34}, so that two names on a line part.
std::string quoted_name(std::string_view name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? "{code:34}" : key_script_token(std::string_view(&c, 1));
  return out + "\"";
}

// The characters a quoted text (without its quotes) stands for, or nothing.
std::optional<std::string> unquoted(std::string_view inner) {
  std::string out;
  try {
    for (const ScriptStep& step : parse_key_script(inner)) {
      if (step.key.size() != 1) return std::nullopt;
      out += step.key.view();
    }
  } catch (const KeyScriptError&) {
    return std::nullopt;
  }
  return out;
}

[[noreturn]] void fail(int line, const std::string& message) {
  throw RecordingError("line " + std::to_string(line) + ": " + message);
}

// Splits off the next line (without its line end); false at the end of the text.
bool next_line(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  const std::size_t end = text.find('\n');
  line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

std::uint32_t parse_seed(std::string_view line, int number) {
  constexpr std::string_view prefix = "seed ";
  if (line.substr(0, prefix.size()) != prefix) fail(number, "expected 'seed N'");
  const std::string_view digits = line.substr(prefix.size());
  std::uint32_t seed = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seed);
  if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() ||
      seed >= seed_modulus)
    fail(number, "the seed must be a whole number from 0 to " + std::to_string(seed_modulus - 1));
  return seed;
}

std::string parse_command_line(std::string_view line, int number) {
  constexpr std::string_view prefix = "command-line \"";
  if (line.substr(0, prefix.size()) != prefix || line.size() < prefix.size() + 1 ||
      line.back() != '"')
    fail(number, "expected 'command-line \"WORDS\"'");
  const std::string_view inner = line.substr(prefix.size(), line.size() - prefix.size() - 1);
  std::string out;
  try {
    for (const ScriptStep& step : parse_key_script(inner)) {
      if (step.key.size() != 1)
        fail(number, "the command line holds only characters, not keys or idle polls");
      out += step.key.view();
    }
  } catch (const KeyScriptError& e) {
    fail(number, e.what());
  }
  return out;
}

Comforts parse_comforts(std::string_view value, int number) {
  std::string error;
  const std::optional<Comforts> c = parse_comfort_list(value, false, error);
  if (!c) fail(number, error);
  if (!c->any()) fail(number, "a comforts line names at least one comfort");
  return *c;
}

// "1|2|both level 1|2|3", as --computer and --level name them.
RecordedComputer parse_computer(std::string_view value, int number) {
  RecordedComputer c;
  const std::size_t blank = value.find(' ');
  const std::string_view seats = value.substr(0, blank);
  const std::string_view rest =
      blank == std::string_view::npos ? std::string_view{} : value.substr(blank);
  c.player_one = seats == "1" || seats == "both";
  c.player_two = seats == "2" || seats == "both";
  if (!c.any() || rest.size() != 8 || !rest.starts_with(" level ") || rest[7] < '1' ||
      rest[7] > '3')
    fail(number, "expected 'computer 1|2|both level 1|2|3', not " +
                     quoted("computer " + std::string(value), 40));
  c.level = rest[7] - '0';
  return c;
}

// The lines of format 4 between the command line and the keys: a keyword, a blank and
// its value, each keyword at most once and in this order.
struct HeaderKeyword {
  std::string_view word;
  void (*read)(Recording& r, std::string_view value, int number);
};
constexpr HeaderKeyword header_keywords[] = {
    {"comforts", [](Recording& r, std::string_view value,
                    int number) { r.comforts = parse_comforts(value, number); }},
    {"computer", [](Recording& r, std::string_view value,
                    int number) { r.computer = parse_computer(value, number); }},
};

// Reads the keyword lines at the front of `text`, the first numbered `number`; a line
// with no blank (the first key line) or a summary line stays. Returns the number of the line after.
int parse_header_keywords(Recording& r, std::string_view& text, int number) {
  std::size_t next = 0;  // the keywords before this place are read
  for (std::string_view rest = text, line; next_line(rest, line); ++number) {
    const std::size_t blank = line.find(' ');
    // A summary belongs to the lines after the header (a session without keys has one).
    if (blank == std::string_view::npos || line.starts_with("summary ")) break;
    const std::string_view word = line.substr(0, blank);
    std::size_t k = next;
    while (k < std::size(header_keywords) && header_keywords[k].word != word) ++k;
    if (k == std::size(header_keywords)) {
      const bool known = std::any_of(std::begin(header_keywords), std::end(header_keywords),
                                     [&](const HeaderKeyword& h) { return h.word == word; });
      fail(number, known ? "the header line '" + std::string(word) + " ...' is out of its place"
                         : "expected a key line, not a header line " + quoted(word, 24));
    }
    header_keywords[k].read(r, line.substr(blank + 1), number);
    next = k + 1;
    text = rest;
  }
  return number;
}

// The number of key polls some steps stand for.
std::uint64_t polls_of(const ScriptStep* first, const ScriptStep* last) {
  std::uint64_t polls = 0;
  for (; first != last; ++first) polls += first->key.empty() ? first->idle : 1;
  return polls;
}

// The value of each byte as a hex digit of either case; 16 for any other byte.
constexpr std::array<std::uint8_t, 256> hex_values = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(16);
  for (int i = 0; i < 10; ++i)
    values[static_cast<std::size_t>('0' + i)] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) {
    values[static_cast<std::size_t>('A' + i)] = static_cast<std::uint8_t>(10 + i);
    values[static_cast<std::size_t>('a' + i)] = static_cast<std::uint8_t>(10 + i);
  }
  return values;
}();

// Reads exactly `digits` hex digits from the front of `text`: a check line's two, a
// million times over in a long session, so by table and without a branch a digit.
bool take_hex(std::string_view& text, std::size_t digits, std::uint32_t& value) {
  if (text.size() < digits) return false;
  std::uint32_t v = 0;
  unsigned others = 0;  // the bits of 16 where a byte is no digit
  for (std::size_t i = 0; i < digits; ++i) {
    const unsigned digit = hex_values[static_cast<unsigned char>(text[i])];
    others |= digit;
    v = v << 4 | (digit & 15u);
  }
  if ((others & 16u) != 0) return false;
  value = v;
  text.remove_prefix(digits);
  return true;
}

bool take(std::string_view& text, std::string_view word) {
  if (text.substr(0, word.size()) != word) return false;
  text.remove_prefix(word.size());
  return true;
}

// A check line: of either hash from format 4 on, of the whole screen's before.
void parse_check(std::string_view line, int number, int format, LineCheck& c) {
  bool whole = take(line, "check seed ") && take_hex(line, 6, c.state.seed);
  if (whole && format >= 4 && take(line, " rows ")) {
    c.hash = CheckHash::rows;
  } else {
    whole = whole && take(line, " screen ");
  }
  if (!whole || !take_hex(line, 8, c.state.screen) || !line.empty())
    fail(number, "expected the check of the keys above: 'check seed HHHHHH screen HHHHHHHH'" +
                     std::string(format >= 4 ? " (or rows for screen)" : ""));
}

// Reads the header lines off the front of `text` into `r`; returns the number of the
// line after them.
int parse_header(std::string_view& text, Recording& r) {
  const std::size_t size = text.size();
  std::string_view line;
  if (!next_line(text, line)) line = {};
  if (line == recording_header) {
    r.format = 4;
  } else if (line == recording_header_no_keywords) {
    r.format = 3;
  } else if (line == recording_header_unchecked) {
    r.format = 1;
  } else {
    fail(1, "not a recording (the first line must be '" + std::string(recording_header) + "')");
  }
  int number = 2;
  if (!next_line(text, line)) fail(number, "the recording ends before its seed");
  r.seed = parse_seed(line, number++);
  if (!next_line(text, line)) fail(number, "the recording ends before its command line");
  r.command_line = parse_command_line(line, number++);
  if (r.format >= 4) number = parse_header_keywords(r, text, number);
  r.header_end = size - text.size();
  return number;
}

// Parses the lines; with `damage`, stops at the first key or check line that is not
// whole and says why there instead of throwing.
Recording parse_lines(std::string_view text, std::string* damage) {
  const std::size_t size = text.size();
  Recording r;
  int number = parse_header(text, r);
  const bool checked = r.format > 1;
  std::string_view line;
  // Each line is checked alone so that an error names its line; line ends are only
  // layout in a key script, so the lines' steps one after another are the script.
  // Room for the most there can be: a check line and the shortest key line take 34
  // bytes or more; a key line's steps are fewer than its bytes, and most of a session's
  // text is check lines.
  r.steps.reserve(text.size() / 8);
  r.checks.reserve(checked ? text.size() / 34 : 0);
  std::uint64_t idle = 0;
  for (; next_line(text, line); ++number) {
    // A key line holds no blank, so its first byte alone tells most of them apart.
    r.summary_last =
        r.format >= 4 && !line.empty() && line[0] == 's' && line.starts_with("summary ");
    if (r.summary_last) continue;  // for the list of sessions only; never for the replay
    const std::size_t first = r.steps.size();
    try {
      std::uint64_t line_idle = 0;
      try {
        append_key_script(line, r.steps, line_idle);
      } catch (const KeyScriptError& e) {
        r.steps.resize(first);
        fail(number, e.what());
      }
      idle += line_idle;
      if (idle > max_script_idle) {
        r.steps.resize(first);
        fail(number, "the recording holds more than " + std::to_string(max_script_idle) +
                         " idle polls in all");
      }
      r.polls += polls_of(r.steps.data() + first, r.steps.data() + r.steps.size());
      if (!checked || !next_line(text, line)) continue;
      LineCheck& c = r.checks.emplace_back();
      c.polls = r.polls;
      c.line = number;
      try {
        parse_check(line, number + 1, r.format, c);
      } catch (const RecordingError&) {
        r.checks.pop_back();
        throw;
      }
      c.end = size - text.size();
      ++number;
    } catch (const RecordingError& e) {
      if (damage == nullptr) throw;
      *damage = e.what();
      break;
    }
  }
  return r;
}

}  // namespace

std::string summary_line(const SessionSummary& s) {
  return "summary matches " + std::to_string(s.matches) + " keys " + std::to_string(s.keys) +
         " wins " + std::to_string(s.wins[0]) + " " + std::to_string(s.wins[1]) + " names " +
         quoted_name(s.names[0]) + " " + quoted_name(s.names[1]);
}

std::optional<SessionSummary> parse_summary_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  SessionSummary s;
  const auto number = [&line](auto& value) {
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec != std::errc{} || end == line.data() || value < 0) return false;
    line.remove_prefix(static_cast<std::size_t>(end - line.data()));
    return true;
  };
  if (!take(line, "summary matches ") || !number(s.matches) || !take(line, " keys ") ||
      !number(s.keys) || !take(line, " wins ") || !number(s.wins[0]) || !take(line, " ") ||
      !number(s.wins[1]) || !take(line, " names \""))
    return std::nullopt;
  const std::size_t between = line.find("\" \"");
  if (between == std::string_view::npos || line.size() < between + 4 || line.back() != '"')
    return std::nullopt;
  const auto one = unquoted(line.substr(0, between));
  const auto two = unquoted(line.substr(between + 3, line.size() - between - 4));
  if (!one || !two) return std::nullopt;
  s.names = {*one, *two};
  return s;
}

std::string check_line(const StateCheck& state, CheckHash hash) {
  char text[48];
  const int length = std::snprintf(
      text, sizeof text, "check seed %06X %s %08X", static_cast<unsigned>(state.seed),
      hash == CheckHash::rows ? "rows" : "screen", static_cast<unsigned>(state.screen));
  return std::string(text, static_cast<std::size_t>(length));
}

std::string recording_start(std::uint32_t seed, std::string_view command_line,
                            const Comforts& comforts, const RecordedComputer& computer) {
  std::string text = std::string(recording_header) + "\nseed " + std::to_string(seed) +
                     "\ncommand-line " + quoted_command_line(command_line) + "\n";
  if (comforts.any()) text += "comforts " + comfort_list(comforts) + "\n";
  if (computer.any()) text += "computer " + computer_words(computer) + "\n";
  return text;
}

std::string computer_words(const RecordedComputer& computer) {
  const char* seats = computer.player_one && computer.player_two ? "both"
                      : computer.player_one                      ? "1"
                                                                 : "2";
  return std::string(seats) + " level " + std::to_string(computer.level);
}

std::uint32_t continued_computer_seed(std::uint32_t seed, std::uint64_t polls) {
  // splitmix64's finaliser over both: neighbouring counts give unrelated seeds.
  std::uint64_t z = (static_cast<std::uint64_t>(seed) << 40 ^ polls) + 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return static_cast<std::uint32_t>((z ^ (z >> 31)) % seed_modulus);
}

Recording parse_recording(std::string_view text) { return parse_lines(text, nullptr); }

Recording parse_recording_header(std::string_view text) {
  Recording r;
  parse_header(text, r);
  return r;
}

RecordingPrefix parse_recording_prefix(std::string_view text) {
  RecordingPrefix p;
  p.recording = parse_lines(text, &p.damage);
  return p;
}

std::string read_recording_text(const std::string& path) {
  std::string text;
  try {
    text = read_named_file(path, "the recording", max_recording_size);
  } catch (const NamedFileError& e) {
    throw RecordingError(e.what());
  }
  return text;
}

Recording read_recording(const std::string& path) {
  const std::string text = read_recording_text(path);
  try {
    return parse_recording(text);
  } catch (const RecordingError& e) {
    throw RecordingError(path + ": " + e.what());
  }
}

Recorder::Recorder(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
  if (file_ == nullptr) throw RecordingError("cannot write the recording " + path);
}

Recorder::Recorder(std::string path, std::FILE* file, std::size_t size, std::size_t limit)
    : path_(std::move(path)), file_(file), size_(size), limit_(limit), started_(size > 0) {}

Recorder::~Recorder() {
  if (file_ != nullptr) std::fclose(file_);
}

bool Recorder::start(std::uint32_t seed, std::string_view command_line, const Comforts& comforts,
                     const RecordedComputer& computer) {
  write(recording_start(seed, command_line, comforts, computer));
  flush();
  started_ = true;
  return failure_.empty();
}

void Recorder::stop(const std::string& why) {
  if (!failure_.empty()) return;
  failure_ = why;
  if (started_)
    std::fprintf(stderr, "ironpitbrawler: cannot write the recording to %s (%s); it stops here\n",
                 escaped(path_).c_str(), why.c_str());
}

void Recorder::write(std::string_view text) {
  if (file_ == nullptr || !failure_.empty() || skimming_) return;
  if (held_) {
    held_text_ += text;
    return;
  }
  if (text.size() > limit_ - std::min(size_, limit_)) {
    stop("it has reached its limit of " + std::to_string(limit_ >> 20) + " MiB");
    return;
  }
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    stop(std::strerror(errno));
    return;
  }
  size_ += text.size();
}

void Recorder::flush() {
  if (file_ != nullptr && !held_ && !skimming_ && failure_.empty() && std::fflush(file_) != 0)
    stop(std::strerror(errno));
}

void Recorder::resume_at(std::size_t size) {
  end_skim();
  held_ = false;
  if (file_ == nullptr || !failure_.empty()) return;
  if (std::fflush(file_) != 0 || ::ftruncate(::fileno(file_), static_cast<off_t>(size)) != 0 ||
      std::fseek(file_, static_cast<long>(size), SEEK_SET) != 0) {
    stop(std::strerror(errno));
    return;
  }
  size_ = size;
  write(held_text_);
  held_text_ = std::string();
  flush();
}

void Recorder::rewrite_first_line(std::string_view line) {
  if (file_ == nullptr || !failure_.empty()) return;
  if (std::fflush(file_) != 0 ||
      ::pwrite(::fileno(file_), line.data(), line.size(), 0) != static_cast<ssize_t>(line.size()))
    stop(std::strerror(errno));
}

void Recorder::write_idle() {
  if (skimming_) {  // the file has them already
    empty_polls_ = 0;
    return;
  }
  char token[32];
  while (empty_polls_ > 0) {
    const std::uint64_t n = empty_polls_ < max_idle_token ? empty_polls_ : max_idle_token;
    const int length =
        std::snprintf(token, sizeof token, "{idle:%llu}", static_cast<unsigned long long>(n));
    write(std::string_view(token, static_cast<std::size_t>(length)));
    empty_polls_ -= n;
  }
}

void Recorder::write_summary() {
  summarized_matches_ = game_->games_completed;
  if (skimming_ || !failure_.empty()) return;
  SessionSummary s;
  s.keys = keys_;
  s.matches = game_->games_completed;
  for (int p = 1; p <= 2; ++p) {
    s.names[p - 1] = game_->player(p).name;
    s.wins[p - 1] = game_->player(p).wins;
  }
  write(summary_line(s) + "\n");
  flush();
}

void Recorder::end_line(const Machine& m) {
  line_length_ = 0;
  if (!failure_.empty() || skimming_) return;  // nothing more is written: spare the check
  write("\n" + check_line(state_check(m, hash_, rows_), hash_) + "\n");
  flush();
}

void Recorder::write_key(const Machine& m, std::string_view key) {
  // Keys that come with no empty poll between them share a line, up to a width.
  if (line_length_ >= max_line_length) end_line(m);
  if (line_length_ == 0) {
    if (game_ != nullptr && game_->games_completed != summarized_matches_) write_summary();
    write_idle();
  }
  ++keys_;
  // Most keys are a printable character that stands for itself: written as it is.
  const auto c = key.size() == 1 ? static_cast<unsigned char>(key[0]) : 0;
  if (c > ' ' && c < 0x7F && c != '{') {
    write(key);
    ++line_length_;
  } else {
    const std::string token = key_token(key);
    write(token);
    line_length_ += token.size();
  }
  flush();
}

bool Recorder::finish(const Machine& m) {
  if (file_ == nullptr) return failure_.empty();
  end_skim();
  if (line_length_ > 0 || empty_polls_ > 0) {
    write_idle();  // a last line of empty polls alone
    end_line(m);
  }
  if (game_ != nullptr) write_summary();
  if (std::fclose(file_) != 0) stop(std::strerror(errno));
  file_ = nullptr;
  return failure_.empty();
}

ReplayChecker::ReplayChecker(std::string path, std::vector<LineCheck> checks)
    : path_(std::move(path)), own_checks_(std::move(checks)), checks_(own_checks_) {}

ReplayChecker::ReplayChecker(std::string path, std::span<const LineCheck> checks)
    : path_(std::move(path)), checks_(checks) {}

bool ReplayChecker::agrees(const Machine& m) {
  const LineCheck& c = checks_[next_++];
  const StateCheck now = state_check(m, c.hash, rows_);
  if (now == c.state) return true;
  const std::size_t word = std::string_view("check ").size();
  divergence_ = path_ + " line " + std::to_string(c.line) +
                ": the replay differs from the recording after the keys of this line (recorded " +
                check_line(c.state, c.hash).substr(word) + ", replayed " +
                check_line(now, c.hash).substr(word) + ")";
  return false;
}

bool ReplayChecker::due() const { return next_ < checks_.size() && checks_[next_].polls == polls_; }

void ReplayChecker::poll(const Machine& m, std::string_view) {
  while (due())
    if (!agrees(m)) throw ProgramEnd{1};
  ++polls_;
}

void ReplayChecker::finish(const Machine& m, bool user_left) {
  while (divergence_.empty() && due()) agrees(m);
  if (divergence_.empty() && next_ < checks_.size() && !user_left) {
    divergence_ = path_ + " line " + std::to_string(checks_[next_].line) +
                  ": the replay ended before the keys of this line were played";
  }
}

}  // namespace host
