// The emulated PC: its screen, the keyboard buffer with its key polls (the script
// first, then the user's keys, then another key source's), the match pace, the random
// generator, the beep and the program's end. The screen is plain data that game code
// writes through the free functions below and front ends only read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/comforts.hpp"
#include "platform/key_script.hpp"
#include "platform/keyboard.hpp"
#include "platform/pacer.hpp"
#include "platform/screen.hpp"

namespace platform {

class Frontend;

// The machine is its screen (m.text, m.graphics, m.mode), so that it passes as one
// where only the screen is to be seen.
struct Machine : Screen {
  // What it is set up with; restart() keeps these.
  std::string command_line;            // the DOS command line, as typed after the name
  std::vector<std::string> data_dirs;  // where data files are looked for, in order; empty: "."
  Frontend* frontend = nullptr;        // shows the screen and brings keys; may be null in tests
  KeySource* key_source = nullptr;     // types after the script and the user; may be null
  Pacer pacer;                         // holds the passes of a match to their pace
  Comforts comforts;                   // all off: the game as it always was
  // What a run of the program changes.
  Keyboard keyboard;
  ScriptPlayer script;     // keys typed before the user's own (--keys)
  std::uint32_t seed = 0;  // the 24-bit random generator's state
  int empty_polls = 0;     // polls in a row that found no key
  // What the run-time error that ended the program could not do ("PITBRAWL.FNT was
  // not found in ..."), for the user beside the game's own two lines; "" if none.
  std::string failure;
};

// Makes the machine as it was before its first run, typing `script`, for the program
// to run on it again; what it is set up with stays.
void restart(Machine& m, ScriptPlayer script);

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

// Capitals for the letters a to z only; every other byte stays as it is (so the
// bytes of an extended key never match a letter).
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
std::string upper(std::string_view text);

// --- keyboard --------------------------------------------------------------------
// "" when no key is waiting, else one key (1 byte, or NUL + scan code). Shows the
// screen to the front end first; a poll after one that found nothing may sleep a
// little waiting for the user (also through the script's idle polls where a user
// watches), never before a key of the script.
std::string inkey(Machine& m);
// Polls until a key comes.
std::string wait_key(Machine& m);
// Fills the keyboard buffer for one poll: the script's next step while it lasts, else
// the user's keys; then the key source's. Ends the program when the user has gone, or,
// for a front end without a user, when the script is used up and no key came.
void collect_keys(Machine& m);
// A pass of the match loop is about to read its key: where a user watches, the screen
// is shown and the pass held to the pace.
void pace(Machine& m);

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
