// The terminal front end: the ncurses screen, its keys, its sleeping polls and the way out.
#define NCURSES_WIDECHAR 1
#include "frontends/terminal/terminal.hpp"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "frontends/terminal/colours.hpp"
#include "frontends/terminal/glyphs.hpp"
#include "frontends/terminal/input.hpp"
#include "frontends/terminal/key_protocol.hpp"
#include "frontends/terminal/keys.hpp"
#include "frontends/terminal/picture.hpp"
#include "frontends/terminal/restore.hpp"
#include "host/keyboard/keyboard_layer.hpp"
#include "host/pictures/blink.hpp"
#include "host/pictures/screen_dump.hpp"
#include "host/registry/frontend_registry.hpp"
#include "host/system/process_signals.hpp"
#include "platform/cp437.hpp"
#include "platform/palette.hpp"

namespace host::frontends::terminal {

using namespace platform;
namespace {

using Clock = std::chrono::steady_clock;

constexpr int idle_wait_ms = 50;    // longest sleep of a poll that found no key
constexpr int small_wait_ms = 250;  // polling the size while the window is too small
constexpr int beep_ms = 250;        // the speaker's beep holds the program this long
constexpr int query_wait_ms = 500;  // for a terminal that answers no query at all
constexpr char32_t upper_half = U'\u2580';
constexpr char32_t lower_half = U'\u2584';
constexpr char32_t full_block = U'\u2588';

// What one terminal cell was last drawn with.
struct Drawn {
  char32_t ch = 0;  // 0: nothing drawn yet
  std::uint8_t fg = 0;
  std::uint8_t bg = 0;
  bool operator==(const Drawn&) const = default;
};

std::string capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return (s == nullptr || s == reinterpret_cast<const char*>(-1)) ? std::string{} : std::string(s);
}

// Checks TERM and picks the terminal description: the direct-colour variant of the
// terminal's own where COLORTERM says it shows 24-bit colour.
std::string choose_terminal_type(const std::string& term) {
  int err = 0;
  if (setupterm(term.c_str(), STDOUT_FILENO, &err) != OK)
    throw std::runtime_error("TERM=" + term + " is not a terminal type known here");
  const bool positions = !capability("cup").empty();
  const long colours = tigetnum(const_cast<char*>("colors"));
  del_curterm(cur_term);
  if (!positions) throw std::runtime_error("TERM=" + term + " cannot position the cursor");
  const char* colorterm = std::getenv("COLORTERM");
  const bool truecolour = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 ||
                                                   std::strcmp(colorterm, "24bit") == 0);
  if (truecolour && colours < (1L << 24)) {
    const std::string direct = term.substr(0, term.find('-')) + "-direct";
    if (setupterm(direct.c_str(), STDOUT_FILENO, &err) == OK) {
      del_curterm(cur_term);
      return direct;
    }
  }
  return term;
}

class TerminalFrontend final : public Frontend {
 public:
  TerminalFrontend(const std::string& terminal_type, bool utf8, const Options& o)
      : keys_(o.key_repeat, o.key_map,
              query_key_protocol(STDIN_FILENO, STDOUT_FILENO, query_wait_ms)),
        utf8_(utf8), naive_(std::getenv("IRONPIT_TERMINAL_NAIVE") != nullptr) {
    save_terminal(STDOUT_FILENO);  // where ncurses writes; standard input may be read-only
    screen_ = newterm(terminal_type.c_str(), stdout, stdin);
    if (screen_ == nullptr) {
      remove_handlers();
      throw std::runtime_error("cannot start the terminal (TERM=" + terminal_type + ")");
    }
    set_term(screen_);
    set_reset_sequence(capability("sgr0") + capability("cnorm") + capability("rmkx") +
                       key_modes_off(keys_.kitty()) + capability("rmcup"));
    install_handlers();
    raw();  // Ctrl+C arrives as a key: the break
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, keys_.kitty() ? FALSE : TRUE);  // the protocol's reports are read raw
    set_escdelay(25);
    define_keypad_keys();
    curs_set(0);
    leaveok(stdscr, TRUE);
    if (has_colors() && start_color() == OK) {
      use_default_colors();  // pair 0, outside the 80x25 screen, stays the user's own
      scheme_ = make_scheme(choose_tier(true, COLORS, COLOR_PAIRS), COLOR_PAIRS);
      for (int f = 0; f < scheme_.fg_count; ++f)
        for (int b = 0; b < scheme_.bg_count; ++b)
          if (const int pair = scheme_.pair_of(f, b); pair > 0)
            init_extended_pair(pair, scheme_.terminal_colour(f), scheme_.terminal_colour(b));
    }
    send_key_modes(true);
    start_ = Clock::now();
  }

  ~TerminalFrontend() override { close_screen(); }

  void present(const Screen& m) override {
    if (closed_ || !wait_for_room()) return;
    bool changed = m.mode == ScreenMode::graphics ? present_graphics(m) : present_text(m);
    const bool cursor = m.mode == ScreenMode::text && m.text.cursor_shown;
    if (cursor != cursor_shown_) {
      cursor_shown_ = cursor;
      curs_set(cursor ? 1 : 0);
      leaveok(stdscr, cursor ? FALSE : TRUE);
      changed = true;
    }
    const int cursor_row = m.text.cursor_row - 1;
    const int cursor_col = std::min(m.text.cursor_col, TextScreen::cols) - 1;
    if (cursor && (changed || cursor_row != cursor_row_ || cursor_col != cursor_col_)) {
      cursor_row_ = cursor_row;
      cursor_col_ = cursor_col;
      move(cursor_row, cursor_col);
      changed = true;
    }
    if (naive_) {
      redrawwin(stdscr);  // the benchmark's yardstick: every cell sent every time
      changed = true;
    }
    if ((changed || status_dirty_) && m.mode == ScreenMode::text)
      changed = draw_status() || changed;
    if (changed) refresh();
  }

  void show_status(std::string_view text) override {
    status_ = text;
    status_dirty_ = true;
    set_title(text);
  }

  // Returns at the next blink toggle too, so that the poll after it shows the blink.
  void wait_for_input(Clock::time_point deadline) override {
    int wait = std::min(ms_until(deadline, idle_wait_ms), idle_wait());
    // A held key's next repeat ends the sleep too, so the poll after it finds the key.
    if (const auto repeat = keys_.next_repeat_ms()) {
      const std::uint64_t now = now_ms();
      wait = std::min<int>(wait, *repeat > now ? static_cast<int>(*repeat - now) : 0);
    }
    read_input(wait, true);
  }

  void take_keys(Keyboard& keyboard) override { keys_.deliver(now_ms(), keyboard); }

  bool closed() const override { return closed_; }

  void beep() override {
    ::beep();
    const auto end = Clock::now() + std::chrono::milliseconds(beep_ms);
    while (!closed_ && Clock::now() < end) read_input(ms_until(end, 1000), true);
  }

  void finish(const Screen& m, int) override {
    close_screen();
    const std::string echo = utf8_ ? screen_echo(m) : ascii_echo(m);
    std::fwrite(echo.data(), 1, echo.size(), stdout);
    std::fflush(stdout);
  }

 private:
  // The status on the terminal's last row, where the terminal is taller than the screen.
  bool draw_status() {
    status_dirty_ = false;
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    if (rows <= TextScreen::rows || status_.empty()) return false;
    attr_set(A_NORMAL, 0, nullptr);
    mvaddnstr(rows - 1, 0, status_.c_str(), cols);
    clrtoeol();
    return true;
  }

  // The terminal's own title (OSC 2) shows the line too, where no row is left for it:
  // a host's join code stays in sight. The title it had is pushed, and popped at the end.
  void set_title(std::string_view text) {
    if (screen_ == nullptr) return;
    std::string seq = titled_ ? "" : "\033[22;0t";
    titled_ = true;
    seq += "\033]2;";
    for (const char c : text)
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) seq += c;  // no control bytes
    seq += "\007";
    std::fwrite(seq.data(), 1, seq.size(), stdout);
    std::fflush(stdout);
  }

  void close_screen() {
    if (screen_ == nullptr) return;
    if (titled_) {
      std::fputs("\033[23;0t", stdout);
      titled_ = false;
    }
    send_key_modes(false);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    remove_handlers();
  }

  // Reads what the terminal has sent, waiting up to wait_ms for the first of it.
  void read_input(int wait_ms, bool keep_keys) {
    for (int timeout = wait_ms;; timeout = 0) {
      if (requested_stop() != 0) closed_ = true;
      if (closed_) return;
      if (suspend_requested()) suspend();
      wtimeout(stdscr, timeout);
      wint_t ch = 0;
      const int status = wget_wch(stdscr, &ch);
      if (status == ERR) {
        // A terminal that went away reads as nothing, at once and for ever: end.
        if (terminal_lost()) closed_ = true;
        return;
      }
      const InputKind in = keys_.read(status, static_cast<unsigned>(ch), now_ms(), keep_keys);
      if (in == InputKind::interrupt) closed_ = true;
      if (in == InputKind::suspend) suspend();
      if (in == InputKind::resize) resized_ = true;
    }
  }

  // Ctrl+Z: the user's terminal is theirs while the job is stopped; after `fg` the
  // full-screen mode comes back and everything is drawn anew.
  void suspend() {
    if (!can_suspend()) return;
    send_key_modes(false);
    endwin();
    stop_job();
    keys_.release_all();  // keys let go meanwhile were let go elsewhere
    forget_screen();
    refresh();
    if (!keys_.kitty()) keypad(stdscr, TRUE);  // the end of the full-screen mode left it
    send_key_modes(true);
    curs_set(cursor_shown_ ? 1 : 0);
  }

  // Sets or undoes the key modes on the alternate screen, after what ncurses has sent.
  void send_key_modes(bool on) {
    refresh();
    const std::string s = on ? key_modes_on(keys_.kitty()) : key_modes_off(keys_.kitty());
    if (::write(STDOUT_FILENO, s.data(), s.size()) < 0) return;  // a lost terminal: no matter
  }

  std::uint64_t now_ms() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
  }

  static bool terminal_lost() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&fd, 1, 0) < 0) return false;
    return (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  // How long an idle poll may sleep: until a key comes, or the next toggle of blinking
  // characters (the terminal blinks its own cursor).
  int idle_wait() const {
    if (!has_blink_) return idle_wait_ms;
    return std::min(static_cast<int>(picture::ms_to_next_character_toggle(now_ms())), idle_wait_ms);
  }

  // Holds the game while the terminal is smaller than the screen: false when the
  // user broke off meanwhile. Afterwards everything is drawn anew.
  bool wait_for_room() {
    for (;;) {
      if (resized_) {
        resized_ = false;
        forget_screen();
      }
      int rows = 0, cols = 0;
      getmaxyx(stdscr, rows, cols);
      if (rows >= TextScreen::rows && cols >= TextScreen::cols) return true;
      show_too_small(cols, rows);
      while (!closed_ && !resized_) read_input(small_wait_ms, false);
      if (closed_) return false;
    }
  }

  void show_too_small(int cols, int rows) {
    const std::string times = utf8_ ? "\u00D7" : "x";
    const std::string text = "Please make this terminal at least 80" + times + "25 (it is " +
                             std::to_string(cols) + times + std::to_string(rows) +
                             " now). The game goes on when it fits. Ctrl+C ends it.";
    attr_set(A_NORMAL, 0, nullptr);
    erase();
    // Word-wrapped to the width there is.
    int row = 0;
    std::size_t start = 0;
    const std::size_t width = static_cast<std::size_t>(std::max(cols, 1));
    while (start < text.size() && row < rows) {
      std::size_t end = std::min(text.size(), start + width);
      if (end < text.size()) {
        const std::size_t blank = text.rfind(' ', end);
        if (blank != std::string::npos && blank > start) end = blank;
      }
      mvaddnstr(row++, 0, text.c_str() + start, static_cast<int>(end - start));
      start = end < text.size() && text[end] == ' ' ? end + 1 : end;
    }
    refresh();
    forget_screen();
  }

  // The next present draws every cell, on a cleared terminal.
  void forget_screen() {
    shadow_.clear();
    clearok(curscr, TRUE);
  }

  // Starts a fresh drawing of `cells` cells in a mode; true when one was needed.
  bool fresh_drawing(ScreenMode mode, std::size_t cells) {
    if (shadow_mode_ == mode && shadow_.size() == cells) return false;
    shadow_mode_ = mode;
    shadow_.assign(cells, Drawn{});
    attr_set(A_NORMAL, 0, nullptr);
    erase();
    return true;
  }

  bool present_text(const Screen& m) {
    fresh_drawing(ScreenMode::text, m.text.cells.size());
    // The window's blink clock and meaning of attribute bit 7; the off half is a blank.
    const bool characters_on = picture::blink_phase(now_ms()).characters_on;
    const bool blink_bit = picture::blink_enabled(m.graphics);
    has_blink_ = false;
    bool changed = false;
    for (int row = 0; row < TextScreen::rows; ++row) {
      for (int col = 0; col < TextScreen::cols; ++col) {
        const std::size_t i = static_cast<std::size_t>(row * TextScreen::cols + col);
        const Cell cell = m.text.cells[i];
        const picture::CellLook look = picture::cell_look(cell, blink_bit, characters_on);
        has_blink_ = has_blink_ || look.blinks;
        const char32_t ch = look.hidden ? U' ' : glyph(cell.glyph);
        const Drawn d{ch, static_cast<std::uint8_t>(cell.fg()),
                      static_cast<std::uint8_t>(look.background)};
        if (naive_ || shadow_[i] != d) {
          shadow_[i] = d;
          draw(row, col, d);
          changed = true;
        }
      }
    }
    return changed;
  }

  bool present_graphics(const Screen& m) {
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    const PictureSize size = picture_size(cols, rows);
    const std::array<int, 4> palette = graphics_palette(m.graphics);
    const bool fresh = fresh_drawing(ScreenMode::graphics, static_cast<std::size_t>(size.cols) *
                                                               static_cast<std::size_t>(size.rows));
    has_blink_ = false;
    if (!fresh && !naive_ && picture_size_ == size && palette == last_palette_ &&
        m.graphics.memory == last_memory_)
      return false;
    picture_size_ = size;
    last_palette_ = palette;
    last_memory_ = m.graphics.memory;
    sample_picture(m.graphics, size, samples_);
    bool changed = false;
    const auto width = static_cast<std::size_t>(size.cols);
    for (int row = 0; row < size.rows; ++row) {
      for (int col = 0; col < size.cols; ++col) {
        const std::size_t upper_at =
            2 * static_cast<std::size_t>(row) * width + static_cast<std::size_t>(col);
        const Drawn d =
            half_block(palette[samples_[upper_at]], palette[samples_[upper_at + width]]);
        const std::size_t i = static_cast<std::size_t>(row) * width + static_cast<std::size_t>(col);
        if (naive_ || shadow_[i] != d) {
          shadow_[i] = d;
          draw(row, col, d);
          changed = true;
        }
      }
    }
    return changed;
  }

  // Two stacked pixels in one cell, in adapter colours. Bright colours survive as
  // foregrounds where the terminal has only dark backgrounds.
  Drawn half_block(int upper, int lower) const {
    const auto u = static_cast<std::uint8_t>(upper);
    const auto l = static_cast<std::uint8_t>(lower);
    const bool dark_backgrounds = scheme_.bg_count < 16;
    if (!utf8_) return {U' ', u, u};
    if (upper == lower) return dark_backgrounds ? Drawn{full_block, u, u} : Drawn{U' ', u, u};
    if (dark_backgrounds && (lower & 8) && !(upper & 8)) return {lower_half, l, u};
    return {upper_half, u, l};
  }

  char32_t glyph(std::uint8_t code) const {
    return utf8_ ? cp437::to_unicode(code) : static_cast<char32_t>(ascii_standin(code));
  }

  void draw(int row, int col, const Drawn& d) {
    attr_t attrs = A_NORMAL;
    int pair = 0;
    wchar_t ch[2] = {static_cast<wchar_t>(d.ch), L'\0'};
    if (scheme_.tier == ColourTier::none) {
      if (d.fg & 8) attrs |= A_BOLD;
      if (d.bg != 0) attrs |= A_REVERSE;
    } else {
      pair = scheme_.pair_of(d.fg, d.bg);
      if (scheme_.bold_for(d.fg)) attrs |= A_BOLD;
      if (pair == 0) {  // brown on brown, pairs being few: blank, or yellow as white
        pair = scheme_.pair_of(7, d.bg);
        if ((d.fg & 8) == 0) ch[0] = L' ';
      }
    }
    cchar_t cc;
    setcchar(&cc, ch, attrs, static_cast<short>(pair), nullptr);
    mvadd_wch(row, col, &cc);  // the bottom-right cell reports an error but is drawn
  }

  // The exit echo where the locale has no UTF-8: the used rows in ASCII stand-ins.
  static std::string ascii_echo(const Screen& m) {
    std::string out;
    std::string blank_rows;  // written only when a used row follows them
    for (int row = 1; row <= screen_rows(m); ++row) {
      std::string line;
      for (int col = 1; col <= screen_cols(m); ++col)
        line += ascii_standin(shown_glyph(m, row, col));
      line.erase(line.find_last_not_of(' ') + 1);
      if (line.empty()) {
        blank_rows += '\n';
      } else {
        out += blank_rows + line + '\n';
        blank_rows.clear();
      }
    }
    return out;
  }

  SCREEN* screen_ = nullptr;
  TerminalKeys keys_;
  bool utf8_;
  bool naive_;
  ColourScheme scheme_;
  bool closed_ = false;
  bool resized_ = false;
  bool has_blink_ = false;
  bool cursor_shown_ = false;
  int cursor_row_ = -1;
  int cursor_col_ = -1;
  Clock::time_point start_;
  ScreenMode shadow_mode_ = ScreenMode::text;
  std::vector<Drawn> shadow_;
  PictureSize picture_size_;
  std::array<int, 4> last_palette_{};
  std::array<std::uint8_t, GraphicsScreen::memory_size> last_memory_{};
  std::vector<std::uint8_t> samples_;
  std::string status_;   // ASCII: the round trip of network play
  bool titled_ = false;  // the terminal's title was pushed and set
  bool status_dirty_ = false;
};

}  // namespace

std::unique_ptr<Frontend> make_terminal_frontend(const Options& options) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw std::runtime_error(
        "the terminal front end needs a terminal on standard input and output "
        "(--headless runs without one)");
  std::setlocale(LC_CTYPE, "");  // characters only: numbers stay as the game prints them
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    throw std::runtime_error("TERM is not set, so the terminal cannot be used");
  const std::string type = choose_terminal_type(term);
  return std::make_unique<TerminalFrontend>(type, utf8, options);
}

namespace {

// Chosen automatically where no window can be opened.
const FrontendRegistrar registrar({.name = "terminal",
                                   .automatic_rank = 1,
                                   .make = make_terminal_frontend});

}  // namespace

}  // namespace host::frontends::terminal
