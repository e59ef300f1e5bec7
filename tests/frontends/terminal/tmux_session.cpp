// The tmux driver and the capture parser of the end-to-end tests.
#include "tmux_session.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

// A file that does not exist yet reads as an empty string, which program_pid and stty_restored
// take to mean "keep waiting".
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Applies one SGR sequence's parameters to the current cell attributes.
void apply_sgr(const std::string& params, PaneCell& a) {
  // The added ";" closes the last number, and an empty number counts as 0, so a bare "m" sequence
  // gives {0} and resets. "1;31" gives {1, 31}.
  std::vector<int> p;
  std::string number;
  for (char c : params + ";") {
    if (c == ';' || c == ':') {
      p.push_back(number.empty() ? 0 : std::stoi(number));
      number.clear();
    } else {
      number += c;
    }
  }
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      // This also sets ch back to a blank, which does no harm: parse_capture fills in ch for each
      // cell it stores.
      a = PaneCell{};
    } else if (v == 1) {
      a.bold = true;
    } else if (v == 2) {
      a.dim = true;
    } else if (v == 5) {
      a.blink = true;
    } else if (v == 22) {
      // SGR has a single code for ending both bold and dim.
      a.bold = a.dim = false;
    } else if (v >= 30 && v <= 37) {
      a.fg = v - 30;
    } else if (v >= 40 && v <= 47) {
      a.bg = v - 40;
    } else if (v >= 90 && v <= 97) {
      a.fg = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      a.bg = v - 100 + 8;
    } else if (v == 39) {
      a.fg = -1;
    } else if (v == 49) {
      a.bg = -1;
    } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
      // Extended colours use up the parameters after them: 38;5;n takes two more, 38;2;r;g;b four.
      // Without the skip, the 5 in 38;5;208 would be read again as blink. The direct_rgb bit keeps
      // a dark RGB value such as 00000C apart from index 12.
      int colour = -1;
      if (p[i + 1] == 5 && i + 2 < p.size()) {
        colour = p[i + 2];
        i += 2;
      } else if (p[i + 1] == 2 && i + 4 < p.size()) {
        colour = direct_rgb | (p[i + 2] << 16) | (p[i + 3] << 8) | p[i + 4];
        i += 4;
      }
      (v == 38 ? a.fg : a.bg) = colour;
    }
  }
}

}  // namespace

Pane parse_capture(std::string_view text) {
  // Starting with one empty row means pane.back() is valid before any newline. The attributes live
  // outside the rows, so a colour set on one line holds on the next.
  Pane pane(1);
  PaneCell attrs;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      pane.emplace_back();
      ++i;
    } else if (c == '\033' && i + 1 < text.size() && text[i + 1] == '[') {
      // The search finds the letter that ends the sequence. Only "m" changes attributes; the
      // others are stepped over, and a sequence cut off by the end of the text stops the parse.
      const std::size_t end = text.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
      if (end == std::string_view::npos) break;
      if (text[end] == 'm') apply_sgr(std::string(text.substr(i + 2, end - i - 2)), attrs);
      i = end + 1;
    } else {
      const auto b = static_cast<unsigned char>(c);
      // The first byte of a UTF-8 character gives its length, so ─ (E2 94 80) becomes one cell of
      // three bytes.
      const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      PaneCell cell = attrs;
      cell.ch = std::string(text.substr(i, len));
      pane.back().push_back(cell);
      i += len;
    }
  }
  // A final newline has opened a row that holds nothing. Empty input therefore gives a pane with
  // no rows at all.
  if (pane.back().empty()) pane.pop_back();
  return pane;
}

// A row outside the pane gives an empty string. Cells can hold several bytes, so a position in the
// result is not always a column.
std::string row_text(const Pane& pane, int row) {
  std::string out;
  if (row < 0 || row >= static_cast<int>(pane.size())) return out;
  for (const auto& cell : pane[static_cast<std::size_t>(row)]) out += cell.ch;
  return out;
}

std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) throw std::runtime_error("cannot run " + command);
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The output is read to its end first, so the command cannot block on a full pipe; pclose then
  // waits for it. A shell killed by a signal gives -1. A command that is not found gives 127,
  // which is how tmux_available sees that tmux is missing.
  const int rc = pclose(p);
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool tmux_available() {
  int status = 0;
  run("tmux -V >/dev/null 2>&1", &status);
  return status == 0;
}

TmuxSession::TmuxSession(const std::string& env, const std::string& program_args, int cols,
                         int rows, const std::string& program) {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/ironpit-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  dir_ = pattern;
  socket_ = dir_ + "/tmux.socket";  // goes with the folder
  std::ofstream script(dir_ + "/run.sh");
  // The inner shell writes its own process id and then becomes env and the program through exec,
  // so the id in the file is the program's. The arguments sit inside single quotes and must
  // contain none. The last sleep keeps the pane open for captures.
  script << "stty -a > " << dir_ << "/stty_before\n"
         << "sh -c 'echo $$ > " << dir_ << "/pid; exec env XDG_DATA_HOME=" << dir_
         << "/data XDG_CONFIG_HOME=" << dir_ << "/config " << env << " " << program << " "
         << program_args << "'\n"
         << "echo EXIT=$?\n"
         << "stty -a > " << dir_ << "/stty_after\n"
         << "exec sleep 600\n";
  // The script must be on disk before tmux starts a shell to read it.
  script.close();
  tmux("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
       " 'sh " + dir_ + "/run.sh'");
}

TmuxSession::~TmuxSession() {
  // The server goes first: its socket is in the folder, and without it the server could no longer
  // be reached.
  tmux("kill-server");
  run("rm -rf '" + dir_ + "'");
}

// The arguments pass through a shell, so callers quote them. Errors are dropped and a failed
// command reads as whatever it printed, often nothing.
std::string TmuxSession::tmux(const std::string& args) const {
  return run("tmux -u -S " + socket_ + " " + args + " 2>/dev/null");
}

std::string TmuxSession::capture_text() const { return tmux("capture-pane -p"); }

// -e keeps the colour sequences and -N the blanks at the ends of lines, both of which capture_text
// leaves out.
Pane TmuxSession::capture() const { return parse_capture(tmux("capture-pane -p -e -N")); }

void TmuxSession::send(const std::string& keys) const { tmux("send-keys " + keys); }

void TmuxSession::type(const std::string& keys) const {
  std::istringstream words(keys);
  for (std::string key; words >> key;) {
    send(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void TmuxSession::paste(const std::string& text) const {
  // Going through a file keeps the shell from touching quotes or newlines in the text. The
  // temporary stream closes at the end of this statement, before tmux loads the file.
  std::ofstream(dir_ + "/paste", std::ios::binary) << text;
  tmux("load-buffer " + dir_ + "/paste");
  tmux("paste-buffer -p");
}

void TmuxSession::resize(int cols, int rows) const {
  tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

bool TmuxSession::wait_for(std::string_view text, int timeout_ms) const {
  // Only the sleeps are counted, so the real limit is a little longer, and even a timeout of 0
  // looks once.
  for (int waited = 0; waited <= timeout_ms; waited += 50) {
    if (capture_text().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TmuxSession::wait_for_gone(std::string_view text, int timeout_ms) const {
  for (int waited = 0; waited <= timeout_ms; waited += 50) {
    if (capture_text().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The test gets a freshly parsed pane each time, which may have no rows yet, so it must check
// sizes before indexing.
bool TmuxSession::wait_until(const std::function<bool(const Pane&)>& ok, int timeout_ms) const {
  for (int waited = 0; waited <= timeout_ms; waited += 50) {
    if (ok(capture())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string TmuxSession::format(const std::string& f) const {
  // The quotes stop the shell from taking "#" as the start of a comment.
  std::string out = tmux("display-message -p '" + f + "'");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

int TmuxSession::program_pid() const {
  for (int waited = 0; waited <= 5000; waited += 50) {
    const std::string pid = read_file(dir_ + "/pid");
    // The shell creates the file before writing to it, so an empty one means the id is still to
    // come.
    if (!pid.empty()) return std::stoi(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

bool TmuxSession::stty_restored() const {
  // The script writes this file after printing EXIT, so a caller that has just seen EXIT may still
  // be ahead of it.
  for (int waited = 0; waited <= 5000; waited += 50) {
    const std::string after = read_file(dir_ + "/stty_after");
    if (!after.empty()) return after == read_file(dir_ + "/stty_before");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace e2e
