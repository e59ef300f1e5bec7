// The emulated PC: the 80x25 text screen, the 320x200 graphics screen, the keyboard
// buffer with its key polls (the script first, then the user's keys), the match pace,
// the random generator, the beep and the program's end. The screens are plain data
// that game code writes through the free functions below and front ends only read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cga.hpp"
#include "platform/comforts.hpp"
#include "platform/key_script.hpp"
#include "platform/pacer.hpp"

namespace platform {

class Frontend;
struct Machine;

// Sees the result of every key poll once the machine has taken it ("" for none): a
// recording being written, a replay's checks.
class PollWatcher {
 public:
  virtual ~PollWatcher() = default;
  virtual void poll(const Machine& m, std::string_view key) = 0;
  // A resumed session's unseen replay is over: the poll after it begins, before anything
  // is shown. May end the program (a replay that differs from its recording).
  virtual void replayed(const Machine&) {}
};

// One character cell of the text screen: a code page 437 glyph and its attribute
// (bit 7 blink, bits 4-6 background, bits 0-3 foreground).
struct Cell {
  std::uint8_t glyph = 0x20;
  std::uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
  int fg() const { return attribute & 0x0F; }
  int bg() const { return (attribute >> 4) & 0x07; }
  bool blinks() const { return (attribute & 0x80) != 0; }
};

struct TextScreen {
  static constexpr int rows = 25;
  static constexpr int cols = 80;
  std::array<Cell, rows * cols> cells{};
  int cursor_row = 1;         // 1-based
  int cursor_col = 1;         // 1-based; 81 after printing in column 80 (wrap pending)
  int fg = 7;                 // the colour pair as last set: foreground 0-31 (16-31 blink)
  int bg = 0;                 // background 0-15, shown by its three low bits
  bool cursor_shown = false;  // true while a line is being typed

  Cell& at(int row, int col) { return cells[(row - 1) * cols + (col - 1)]; }
  const Cell& at(int row, int col) const { return cells[(row - 1) * cols + (col - 1)]; }
};

// The colour graphics adapter's 320x200 four-colour mode: 16 KiB of screen memory
// (segment B800h, laid out as cga.hpp says) and the two registers that decide what the
// four pixel values look like.
struct GraphicsScreen {
  static constexpr int width = cga::width;
  static constexpr int height = cga::height;
  static constexpr std::size_t memory_size = cga::memory_size;
  static constexpr int text_cols = 40;  // characters printed in graphics mode
  static constexpr int text_rows = 25;
  std::array<std::uint8_t, memory_size> memory{};
  // The last bytes written to ports 3D8h and 3D9h.
  std::uint8_t mode_control = cga::graphics_mode_control;
  std::uint8_t colour_select = cga::mode_colour_select;
  // The characters printed on the graphics screen (they are also drawn into the
  // pixels); kept for the screen dump and the exit echo.
  std::array<std::uint8_t, text_cols * text_rows> text{};

  int pixel(int x, int y) const {  // 0-3; x and y on the screen
    return cga::pixel_in_byte(memory[static_cast<std::size_t>(cga::pixel_offset(x, y))], x);
  }
};

enum class ScreenMode { text, graphics };

// The PC's keyboard buffer: 15 keys; a key typed while it is full is dropped.
struct Keyboard {
  static constexpr int capacity = 15;
  std::array<Key, capacity> keys{};
  int first = 0;
  int count = 0;

  bool push(std::string_view key);  // false (and dropped) when full or empty
  bool pop(Key& key);
  bool empty() const { return count == 0; }
};

// Another source of keys besides the script and the user (a computer player): offered
// every poll after them, it may push keys into the buffer.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual void poll(const Machine& m, Keyboard& keyboard) = 0;
};

struct Machine {
  TextScreen text;
  GraphicsScreen graphics;
  ScreenMode mode = ScreenMode::text;
  Keyboard keyboard;
  std::uint32_t seed = 0;              // the 24-bit random generator's state
  std::string command_line;            // the DOS command line, as typed after the name
  std::vector<std::string> data_dirs;  // where data files are looked for, in order; empty: "."
  Frontend* frontend = nullptr;        // shows the screen and brings keys; may be null in tests
  ScriptPlayer script;                 // keys typed before the user's own (--keys, a replay)
  Pacer pacer;                         // holds the passes of a match to their pace
  KeySource* key_source = nullptr;     // types after the script and the user; may be null
  int empty_polls = 0;                 // polls in a row that found no key
  PollWatcher* recorder = nullptr;     // --record; may be null
  PollWatcher* checker = nullptr;      // a replay's checks; may be null
  // What the run-time error that ended the program could not do ("PITBRAWL.FNT was
  // not found in ..."), for the user beside the game's own two lines; "" if none.
  std::string failure;
  // A resumed session's polls, replayed before the players take over: from the start
  // until the poll after the last begins, nothing is shown or sounded and the match is
  // not paced. Set with replay_unseen().
  std::uint64_t unseen_polls = 0;  // still to replay
  bool unseen = false;
  Comforts comforts;  // all off: the game as it always was
};

// --- text screen -----------------------------------------------------------------
void locate(Machine& m, int row, int col);
void color(Machine& m, int fg, int bg);  // a colour pair
void color(Machine& m, int fg);          // the foreground alone
// Blanks the whole screen in the current colours and puts the cursor at (1, 1).
void cls(Machine& m);
// Prints at the cursor without a line end; wraps past column 80, scrolls past row 25.
void print(Machine& m, std::string_view text);
// Prints, then ends the line.
void print_line(Machine& m, std::string_view text = {});
// Positions the cursor and prints there, without a line end.
void print_at(Machine& m, int row, int col, std::string_view text);
// The number format: " 5 ", "-3 ".
std::string number_text(long value);
void print_number(Machine& m, long value);
// The blank-filled spacing of a given width.
std::string spaces(int count);
// Prints that spacing without building a string (for the passes of a match).
void print_spaces(Machine& m, int count);
// The attribute byte for a colour pair.
std::uint8_t attribute_of(int fg, int bg);

// Switches to 80x25 colour text and clears it (also from graphics mode).
void screen_text(Machine& m);

// The columns of the screen showing: 80 in text mode, 40 in graphics mode.
int screen_cols(const Machine& m);
// The rows of the screen showing (25 in both modes).
int screen_rows(const Machine& m);
// The glyph at (row, col), 1-based, of the screen showing (the text grid in graphics).
std::uint8_t shown_glyph(const Machine& m, int row, int col);

// Capitals for the letters a to z only; every other byte stays as it is (so the
// bytes of an extended key never match a letter).
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
std::string upper(std::string_view text);

// --- keyboard --------------------------------------------------------------------
// "" when no key is waiting, else one key (1 byte, or NUL + scan code; a cursor key
// comes as its keypad digit with the arrows comfort). Shows the
// screen to the front end first; a poll after one that found nothing may sleep a
// little waiting for the user (also through the script's idle polls where a user
// watches), never before a key of the script.
std::string inkey(Machine& m);
// Polls until a key comes.
std::string wait_key(Machine& m);
// Fills the keyboard buffer for one poll: the script's next step while it lasts, else
// the user's keys; then the key source's. Ends the program when the user has gone, or,
// for a front end without a user, when the script is used up and no key came. Polls
// replayed unseen show nothing and take only the script's keys.
void collect_keys(Machine& m);
// A pass of the match loop is about to read its key: where a user watches, the screen
// is shown and the pass held to the pace.
void pace(Machine& m);
// The script's first `polls` polls are a session being resumed: played unseen; the
// checker hears when they are over.
void replay_unseen(Machine& m, std::uint64_t polls);

// A fingerprint of what a replay must reproduce: the generator's state and a hash of
// the screen (the cells and cursor, or in graphics mode the screen memory, the two
// adapter registers, the printed characters and the cursor).
struct StateCheck {
  std::uint32_t seed = 0;
  std::uint32_t screen = 0;
  bool operator==(const StateCheck&) const = default;
};
StateCheck state_check(const Machine& m);

// --- random generator, clock, beep, end --------------------------------------------
constexpr std::uint32_t seed_modulus = 1u << 24;
// seed = (seed * 214013 + 2531011) mod 2^24; the draw is seed / 2^24, in [0, 1).
double rnd(Machine& m);
void randomize(Machine& m, std::uint32_t seed);
double seconds_since_midnight();
void beep(Machine& m);
// Ends the program with an exit code: the front end shows the last screen and
// restores the user's terminal on the way out.
[[noreturn]] void end_program(Machine& m, int exit_code);

}  // namespace platform
