// The text screen, the key polls, the match pace, the random
// generator, the clock and the program's end.
#include "platform/machine.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <utility>

#include "platform/errors.hpp"
#include "platform/frontend.hpp"
#include "platform/graphics.hpp"

namespace platform {

// --- text screen -----------------------------------------------------------------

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
  m.text.marks.mark(TextScreen::all_rows);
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
    t.marks.mark(1u << (t.cursor_row - 1));
  }
  ++t.cursor_col;  // past the last column the wrap waits for the next character
}

// Writes `count` cells at the cursor in the current colours, row by row: fill(out, from,
// n) fills the n cells at out with characters from..from + n - 1 of the text. Wraps past
// column 80 (a wrap waits for the next character) and scrolls past row 25.
template <typename Fill>
void print_run(Machine& m, std::size_t count, Fill fill) {
  // The cursor is kept in locals: the cells are bytes, which the compiler must
  // otherwise assume could alias it.
  TextScreen& t = m.text;
  const std::uint8_t attribute = attribute_of(t.fg, t.bg);
  int col = t.cursor_col;
  std::size_t done = 0;
  while (done < count) {
    if (col > TextScreen::cols) {
      new_line(m);
      col = 1;
    }
    const int row = t.cursor_row;
    const std::size_t n =
        std::min(count - done, static_cast<std::size_t>(TextScreen::cols + 1 - col));
    fill(&t.at(row, col), done, n, attribute);
    t.marks.mark(1u << (row - 1));
    done += n;
    col += static_cast<int>(n);
  }
  t.cursor_col = col;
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
  m.text.marks.mark(TextScreen::all_rows);
  m.text.cursor_row = 1;
  m.text.cursor_col = 1;
}

void print(Machine& m, std::string_view text) {
  if (m.mode == ScreenMode::graphics) {
    for (char ch : text) put_char(m, static_cast<std::uint8_t>(ch));
    return;
  }
  // Text mode: one attribute for the whole string, written a row's run at a time; most
  // strings fit where they start.
  TextScreen& t = m.text;
  const char* chars = text.data();
  const int col = t.cursor_col;
  if (text.size() <= static_cast<std::size_t>(TextScreen::cols + 1 - col)) {
    const std::uint8_t attribute = attribute_of(t.fg, t.bg);
    const int row = t.cursor_row;
    Cell* out = &t.at(row, col);
    for (std::size_t i = 0; i < text.size(); ++i)
      out[i] = Cell{static_cast<std::uint8_t>(chars[i]), attribute};
    t.marks.mark(1u << (row - 1));
    t.cursor_col = col + static_cast<int>(text.size());
    return;
  }
  print_run(m, text.size(), [chars](Cell* out, std::size_t from, std::size_t n, std::uint8_t a) {
    for (std::size_t i = 0; i < n; ++i)
      out[i] = Cell{static_cast<std::uint8_t>(chars[from + i]), a};
  });
}

void print_at(Machine& m, int row, int col, std::string_view text) {
  locate(m, row, col);
  print(m, text);
}

void print_glyph_printing(Machine& m, int row, int col, std::uint8_t glyph) {
  const char ch = static_cast<char>(glyph);
  locate(m, row, col);
  print(m, std::string_view(&ch, 1));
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

namespace {

// The number format into a buffer: the sign or a blank, the digits, a blank. Returns
// the length written.
constexpr std::size_t number_text_room = 24;  // a sign, 20 digits, a blank
std::size_t format_number(long value, char (&out)[number_text_room]) {
  // The magnitude as unsigned: the most negative long has no positive counterpart.
  unsigned long magnitude =
      value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  char digits[20];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t length = 0;
  out[length++] = value < 0 ? '-' : ' ';
  while (n > 0) out[length++] = digits[--n];
  out[length++] = ' ';
  return length;
}

}  // namespace

std::string number_text(long value) {
  char text[number_text_room];
  return std::string(text, format_number(value, text));
}

void print_number(Machine& m, long value) {
  char text[number_text_room];
  print(m, std::string_view(text, format_number(value, text)));
}

std::string spaces(int count) { return std::string(count > 0 ? count : 0, ' '); }

void print_spaces(Machine& m, int count) {
  if (count <= 0) return;
  if (m.mode == ScreenMode::graphics) {
    for (int i = 0; i < count; ++i) put_char(m, ' ');
    return;
  }
  print_run(m, static_cast<std::size_t>(count),
            [](Cell* out, std::size_t, std::size_t n, std::uint8_t a) {
              std::fill(out, out + n, Cell{0x20, a});
            });
}

void screen_text(Machine& m) {
  m.mode = ScreenMode::text;
  m.graphics.mode_control = cga::text_mode_control;
  m.graphics.colour_select = cga::mode_colour_select;
  cls(m);
  mark_rows_written(m, RowMarks::everything);
}

// --- keyboard --------------------------------------------------------------------

void restart(Machine& m, ScriptPlayer script) {
  static_cast<Screen&>(m) = *std::make_unique<Screen>();  // 20 KiB: not on the stack
  m.keyboard = Keyboard{};
  m.script = std::move(script);
  m.seed = 0;
  m.empty_polls = 0;
  m.failure.clear();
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

void collect_keys(Machine& m) {
  Frontend* f = m.frontend;
  if (f != nullptr) {
    f->present(m);
    f->wait_for_input(Frontend::Clock::time_point{});  // what has come, without sleeping
    end_if_user_gone(m);
  }
  // The user's keys wait behind the script's. Where a user watches, the script's idle
  // polls take the time the user's would: a script plays at its pace, never spinning.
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
    if (m.comforts.arrows) key = Key(arrow_key(m.comforts, key.view()));
  } else if (m.empty_polls < 1'000'000) {
    ++m.empty_polls;
  }
  if (m.frontend != nullptr) m.frontend->polled(m, key.view());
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
  if (f == nullptr || !f->takes_user_keys() || !m.pacer.paced()) return;  // as fast as it goes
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
  if (m.frontend != nullptr) m.frontend->beep();
}

void end_program(Machine&, int exit_code) { throw ProgramEnd{exit_code}; }

}  // namespace platform
