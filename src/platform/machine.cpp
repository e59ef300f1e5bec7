// The text screen, the keyboard buffer and its polls, the match pace, the random
// generator, the clock and the program's end.
#include "platform/machine.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/errors.hpp"
#include "platform/frontend.hpp"
#include "platform/graphics.hpp"

namespace platform {

// --- text screen -----------------------------------------------------------------

std::uint8_t attribute_of(int fg, int bg) {
  const int blink = (fg & 16) ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | ((bg & 7) << 4) | (fg & 15));
}

int screen_cols(const Machine& m) {
  return m.mode == ScreenMode::graphics ? GraphicsScreen::text_cols : TextScreen::cols;
}

int screen_rows(const Machine& m) {
  return m.mode == ScreenMode::graphics ? GraphicsScreen::text_rows : TextScreen::rows;
}

std::uint8_t shown_glyph(const Machine& m, int row, int col) {
  if (m.mode == ScreenMode::graphics)
    return m.graphics
        .text[static_cast<std::size_t>((row - 1) * GraphicsScreen::text_cols + (col - 1))];
  return m.text.at(row, col).glyph;
}

namespace {

void scroll_up(Machine& m) {
  if (m.mode == ScreenMode::graphics) {
    scroll_graphics(m);
    return;
  }
  auto& cells = m.text.cells;
  std::copy(cells.begin() + TextScreen::cols, cells.end(), cells.begin());
  const Cell blank{0x20, attribute_of(m.text.fg, m.text.bg)};
  std::fill(cells.end() - TextScreen::cols, cells.end(), blank);
}

// Moves the cursor to the start of the next line, scrolling at the bottom.
void new_line(Machine& m) {
  m.text.cursor_col = 1;
  if (m.text.cursor_row < TextScreen::rows) {
    ++m.text.cursor_row;
  } else {
    scroll_up(m);
  }
}

void put_char(Machine& m, std::uint8_t ch) {
  auto& t = m.text;
  if (t.cursor_col > screen_cols(m)) new_line(m);
  if (m.mode == ScreenMode::graphics) {
    draw_graphics_char(m, t.cursor_row, t.cursor_col, ch, t.fg);
  } else {
    t.at(t.cursor_row, t.cursor_col) = Cell{ch, attribute_of(t.fg, t.bg)};
  }
  ++t.cursor_col;  // past the last column the wrap waits for the next character
}

}  // namespace

void locate(Machine& m, int row, int col) {
  if (row < 1 || row > TextScreen::rows || col < 1 || col > screen_cols(m))
    throw RuntimeError(error::illegal_function_call);
  m.text.cursor_row = row;
  m.text.cursor_col = col;
}

void color(Machine& m, int fg, int bg) {
  if (fg < 0 || fg > 31 || bg < 0 || bg > 15) throw RuntimeError(error::illegal_function_call);
  m.text.fg = fg;
  m.text.bg = bg;
}

void color(Machine& m, int fg) { color(m, fg, m.text.bg); }

void cls(Machine& m) {
  if (m.mode == ScreenMode::graphics) {
    clear_graphics(m);
    m.text.cursor_row = 1;
    m.text.cursor_col = 1;
    return;
  }
  m.text.cells.fill(Cell{0x20, attribute_of(m.text.fg, m.text.bg)});
  m.text.cursor_row = 1;
  m.text.cursor_col = 1;
}

void print(Machine& m, std::string_view text) {
  if (m.mode == ScreenMode::graphics) {
    for (char ch : text) put_char(m, static_cast<std::uint8_t>(ch));
    return;
  }
  // Text mode, the hot path of every match pass: one attribute for the whole string.
  // The cursor is kept in locals: the cells are bytes, which the compiler must
  // otherwise assume could alias it.
  auto& t = m.text;
  const std::uint8_t attribute = attribute_of(t.fg, t.bg);
  int col = t.cursor_col;
  for (char ch : text) {
    if (col > TextScreen::cols) {
      t.cursor_col = col;
      new_line(m);
      col = t.cursor_col;
    }
    t.at(t.cursor_row, col) = Cell{static_cast<std::uint8_t>(ch), attribute};
    ++col;  // past the last column the wrap waits for the next character
  }
  t.cursor_col = col;
}

void print_at(Machine& m, int row, int col, std::string_view text) {
  locate(m, row, col);
  print(m, text);
}

std::string upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = upper(c);
  return s;
}

void print_line(Machine& m, std::string_view text) {
  print(m, text);
  new_line(m);
}

std::string number_text(long value) {
  std::string s = value < 0 ? "-" : " ";
  s += std::to_string(value < 0 ? -value : value);
  s += ' ';
  return s;
}

void print_number(Machine& m, long value) { print(m, number_text(value)); }

std::string spaces(int count) { return std::string(count > 0 ? count : 0, ' '); }

void print_spaces(Machine& m, int count) {
  static constexpr std::string_view blanks =
      "                                                                                ";
  for (; count > 0; count -= static_cast<int>(blanks.size()))
    print(m,
          blanks.substr(0, std::min<std::size_t>(blanks.size(), static_cast<std::size_t>(count))));
}

void screen_text(Machine& m) {
  m.mode = ScreenMode::text;
  m.graphics.mode_control = cga::text_mode_control;
  m.graphics.colour_select = cga::mode_colour_select;
  cls(m);
}

// --- keyboard --------------------------------------------------------------------

bool Keyboard::push(std::string_view key) {
  if (count == capacity || key.empty() || key.size() > 2) return false;
  Key& k = keys[(first + count) % capacity];
  k.length = static_cast<std::uint8_t>(key.size());
  for (std::size_t i = 0; i < key.size(); ++i) k.bytes[i] = key[i];
  ++count;
  return true;
}

bool Keyboard::pop(Key& key) {
  if (count == 0) return false;
  key = keys[first];
  first = (first + 1) % capacity;
  --count;
  return true;
}

namespace {

// How long an idle poll of the script sleeps where a user watches (a key ends the sleep
// at once): the pace of a watched replay. The user's own idle poll sleeps until input
// comes, or as long as the front end likes (each has its own longest sleep).
constexpr auto idle_poll_wait = std::chrono::milliseconds(100);

void end_if_user_gone(Machine& m) {
  if (m.frontend->closed()) end_program(m, 0);  // at once, keys in the buffer or not
}

}  // namespace

void replay_unseen(Machine& m, std::uint64_t polls) {
  m.unseen_polls = polls;
  m.unseen = true;
}

void collect_keys(Machine& m) {
  Frontend* f = m.frontend;
  if (m.unseen) {
    if (m.unseen_polls == 0) {
      // The first poll after the replay: the players take over, if it holds.
      if (m.checker != nullptr) m.checker->replayed(m);
      m.unseen = false;
    } else {
      --m.unseen_polls;
      // Not even the front end's events are read: the replay takes milliseconds.
      if (f != nullptr) end_if_user_gone(m);
      if (m.script.step(m.keyboard)) return;
    }
  }
  if (f != nullptr) {
    f->present(m);
    f->wait_for_input(Frontend::Clock::time_point{});  // what has come, without sleeping
    end_if_user_gone(m);
  }
  // The user's keys wait behind the script's. Where a user watches, the script's idle
  // polls take the time the user's would: a replay plays at its pace, never spinning.
  const bool scripted = m.script.step(m.keyboard);
  if (f != nullptr && f->takes_user_keys()) {
    if (!scripted) f->take_keys(m.keyboard);
    if (m.empty_polls > 0 && m.keyboard.empty()) {
      f->wait_for_input(scripted ? Frontend::Clock::now() + idle_poll_wait
                                 : Frontend::Clock::time_point::max());
      end_if_user_gone(m);
      if (!scripted) f->take_keys(m.keyboard);
    }
  }
  // Another source of keys (a computer player) comes last.
  if (m.key_source != nullptr) m.key_source->poll(m, m.keyboard);
  if (!scripted && f != nullptr && !f->takes_user_keys() && m.keyboard.empty()) end_program(m, 0);
}

std::string inkey(Machine& m) {
  collect_keys(m);
  Key key;
  if (m.keyboard.pop(key)) {
    m.empty_polls = 0;
  } else if (m.empty_polls < 1'000'000) {
    ++m.empty_polls;
  }
  if (m.recorder != nullptr) m.recorder->poll(m, key.view());
  if (m.checker != nullptr) m.checker->poll(m, key.view());
  return std::string(key.view());
}

std::string wait_key(Machine& m) {
  for (;;) {
    std::string k = inkey(m);
    if (!k.empty()) return k;
    if (m.frontend == nullptr) end_program(m, 0);  // nothing could ever type a key
  }
}

void pace(Machine& m) {
  m.empty_polls = 0;  // the pace itself waits; the poll after it must not
  Frontend* f = m.frontend;
  if (f == nullptr || !f->takes_user_keys() || !m.pacer.paced() || m.unseen)
    return;  // as fast as it goes
  const auto start = m.pacer.next_pass(Frontend::Clock::now());
  f->present(m);
  while (!f->closed() && Frontend::Clock::now() < start) f->wait_for_input(start);
}

// --- random generator, clock, beep, end --------------------------------------------

double rnd(Machine& m) {
  m.seed = static_cast<std::uint32_t>((static_cast<std::uint64_t>(m.seed) * 214013u + 2531011u) %
                                      seed_modulus);
  return static_cast<double>(m.seed) / static_cast<double>(seed_modulus);
}

void randomize(Machine& m, std::uint32_t seed) { m.seed = seed % seed_modulus; }

double seconds_since_midnight() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const double fraction = duration<double>(now.time_since_epoch()).count() - static_cast<double>(t);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

void beep(Machine& m) {
  if (m.frontend != nullptr && !m.unseen) m.frontend->beep();
}

void end_program(Machine&, int exit_code) { throw ProgramEnd{exit_code}; }

}  // namespace platform
