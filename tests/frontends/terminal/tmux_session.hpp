// A tmux server of its own running one command in an 80x25 (or other) pane, for
// end-to-end tests: keys in with send-keys, the screen out with capture-pane -e.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// One cell of a captured pane. Colours: -1 default, 0-255 indexed (30-37 and 90-97
// read as 0-15), or direct RGB as 0x1000000 | rrggbb.
struct PaneCell {
  std::string ch = " ";
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool dim = false;
  bool blink = false;
};
using Pane = std::vector<std::vector<PaneCell>>;

constexpr int direct_rgb = 0x1000000;

// Parses capture-pane -p -e -N output; SGR attributes carry over from line to line.
Pane parse_capture(std::string_view text);
std::string row_text(const Pane& pane, int row);  // 0-based

bool tmux_available();

class TmuxSession {
 public:
  // Runs `env ENV PROGRAM ARGS` (the game unless said otherwise) in a shell in the pane; after it
  // ends the shell writes "EXIT=<status>" and keeps the pane. The terminal modes before and after
  // are kept in files for stty_restored().
  TmuxSession(const std::string& env, const std::string& program_args, int cols = 80, int rows = 25,
              const std::string& program = IRONPIT_PROGRAM);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  std::string capture_text() const;          // plain rows
  Pane capture() const;                      // with attributes
  void send(const std::string& keys) const;  // send-keys arguments, shell-quoted
  // Each of the blank-separated keys sent on its own, a tenth of a second apart, as a
  // person types: the same key again at once would be the terminal's repeat of a held one.
  void type(const std::string& keys) const;
  // Pastes `text` as the terminal pastes (in brackets, where the program asked for them).
  void paste(const std::string& text) const;
  void resize(int cols, int rows) const;
  // Polls the pane until it shows `text` (true) or five seconds pass (false).
  bool wait_for(std::string_view text, int timeout_ms = 5000) const;
  bool wait_for_gone(std::string_view text, int timeout_ms = 5000) const;
  bool wait_until(const std::function<bool(const Pane&)>& ok, int timeout_ms = 5000) const;
  // A tmux format of the pane, e.g. "#{cursor_flag} #{cursor_x} #{cursor_y}".
  std::string format(const std::string& f) const;
  int program_pid() const;  // the program's process id, once started
  // True when `stty -a` reads the same after the program as before it.
  bool stty_restored() const;

 private:
  std::string tmux(const std::string& args) const;
  std::string dir_;
  std::string socket_;
};

// Runs a shell command, giving its standard output; *status gets the exit status.
std::string run(const std::string& command, int* status = nullptr);

}  // namespace e2e
