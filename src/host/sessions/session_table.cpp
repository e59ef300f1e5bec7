// The table of saved sessions: each read from its last line, its summary, where it has
// one; older files replayed within bounds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "host/sessions/session.hpp"
#include "host/sessions/session_files.hpp"
#include "host/system/quoted_text.hpp"
#include "platform/cp437.hpp"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A file without a summary is replayed for the table, each for at most this long and
// all of them together for at most the budget; past it they are shown as not known.
constexpr auto replay_per_file = 300ms;
constexpr auto replay_budget = 2s;
constexpr std::uint64_t replay_polls = 20'000'000;
// The end of a file read for its summary line: far more than any such line.
constexpr std::size_t tail_size = 4096;
// The start of a file read for its header lines: far more than they take.
constexpr std::size_t head_size = 4096;

std::string utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) platform::cp437::append_utf8(out, static_cast<std::uint8_t>(c));
  return out;
}

// The text padded with blanks to a width in characters (a longer one is cut).
std::string cell(std::string_view cp437, std::size_t width) {
  std::string text(cp437.substr(0, width));
  text.resize(width, ' ');
  return utf8(text);
}

std::string number(std::uint64_t value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(value));
  return text;
}

std::string unknown(int width) {
  return std::string(static_cast<std::size_t>(width - 1), ' ') + "?";
}

// The summary on the last line of a format 4 file, read from its first and last bytes
// alone; nothing when the file has none there (an older format, a session cut off or
// still being played).
std::optional<SessionSummary> tail_summary(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const std::string header = std::string(recording_header) + "\n";
  std::string start(header.size(), '\0');
  if (::pread(fd, start.data(), start.size(), 0) != static_cast<ssize_t>(start.size()) ||
      start != header)
    return std::nullopt;
  const auto size = static_cast<std::size_t>(st.st_size);
  const std::size_t length = std::min(size, tail_size);
  std::string tail(length, '\0');
  if (::pread(fd, tail.data(), length, static_cast<off_t>(size - length)) !=
          static_cast<ssize_t>(length) ||
      tail.empty() || tail.back() != '\n')
    return std::nullopt;
  tail.pop_back();
  const std::size_t line = tail.rfind('\n');
  if (line == std::string::npos) return std::nullopt;
  return parse_summary_line(std::string_view(tail).substr(line + 1));
}

// The computer the header names, read from the file's first bytes; nothing where it
// names none or is no recording (the table says so in its own words).
std::optional<RecordedComputer> header_computer(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string start(head_size, '\0');
  const ssize_t length = ::pread(fd, start.data(), start.size(), 0);
  ::close(fd);
  if (length <= 0) return std::nullopt;
  start.resize(static_cast<std::size_t>(length));
  try {
    const RecordedComputer c = parse_recording_header(start).computer;
    if (c.any()) return c;
  } catch (const RecordingError&) {
  }
  return std::nullopt;
}

}  // namespace

std::string sessions_table(const std::string& folder, const std::vector<std::string>& data_dirs) {
  const std::vector<SessionFile> sessions = list_sessions(folder);
  if (sessions.empty()) return "No saved sessions in " + escaped(folder) + "\n";
  constexpr std::size_t name_width = 16;
  std::string table = "Saved sessions in " + escaped(folder) + ", newest first:\n" +
                      cell("started", 21) + "    keys  matches  " + cell("player one", name_width) +
                      "  wins  " + cell("player two", name_width) + "  wins  file\n";
  const Clock::time_point budget_end = Clock::now() + replay_budget;
  for (const SessionFile& s : sessions) {
    const std::string file = std::filesystem::path(s.path).filename().string();
    table += cell(s.started, 21);
    std::optional<SessionSummary> summary = tail_summary(s.path);
    std::string damage;
    try {
      if (!summary) {
        const Clock::time_point now = Clock::now();
        const PlanBounds bounds{replay_polls, std::min(now + replay_per_file, budget_end)};
        const std::string text = read_recording_text(s.path);
        const SessionPlan plan =
            now < budget_end ? plan_session(text, data_dirs, bounds) : SessionPlan{};
        if (now < budget_end && plan.whole) summary = plan.summary;
        damage = plan.damage;
      }
      if (summary) {
        table += number(summary->keys, 8) +
                 number(static_cast<std::uint64_t>(summary->matches), 9) + "  ";
        for (int p = 0; p < 2; ++p)
          table += cell(summary->names[p].empty() ? "-" : summary->names[p], name_width) +
                   number(static_cast<std::uint64_t>(summary->wins[p]), 6) + "  ";
      } else {
        table += unknown(8) + unknown(9) + "  ";
        for (int p = 0; p < 2; ++p) table += cell("?", name_width) + unknown(6) + "  ";
      }
      table += file;
      if (const std::optional<RecordedComputer> c = header_computer(s.path))
        table += "  (computer " + computer_words(*c) + ")";
      if (!damage.empty()) table += "  (damaged at " + damage.substr(0, damage.find(':')) + ")";
      if (session_in_use(s.path)) table += "  (in use)";
    } catch (const RecordingError& e) {
      table += "  " + file + ": not a session (" + escaped(e.what()) + ")";
    }
    table += '\n';
  }
  return table;
}

}  // namespace host
