// The real program in a real terminal (tmux): what the screen shows cell by cell,
// keys typed into it, resizing, and the terminal given back on every way out.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "frontends/terminal/colours.hpp"
#include "frontends/terminal/glyphs.hpp"
#include "platform/cp437.hpp"
#include "platform/palette.hpp"
#include "tmux_session.hpp"

namespace {

using e2e::Pane;
using e2e::TmuxSession;

constexpr const char* utf8_env = "LANG=C.UTF-8 LC_ALL=C.UTF-8 COLORTERM=";
// The player set-up as a key script (two names, two colours, two allocations of 2
// points): the program then stands in a match. Script keys come one per poll.
constexpr const char* set_up = "{enter}{enter}{enter}{enter}{enter}2{enter}2{enter}";
const std::string into_match = std::string("--terminal --seed=1 --keys=") + set_up + " zoom";

#define REQUIRE_TMUX() \
  if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed"

// The headless run's screen dump for the same keys: glyph rows and attributes.
struct Dump {
  std::vector<std::string> rows;
  std::vector<std::string> attributes;
};

Dump headless_dump(const std::string& keys, const std::string& words = "zoom") {
  char path[] = "/tmp/ironpit-dump-XXXXXX";
  close(mkstemp(path));
  e2e::run(std::string(IRONPIT_PROGRAM) + " --headless --seed=1 --keys='" + keys +
           "' --dump-screen=" + path + " " + words + " >/dev/null 2>&1");
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  Dump d;
  for (int i = 0; i < 25 && std::getline(in, line); ++i) d.rows.push_back(line);
  std::getline(in, line);
  for (int i = 0; i < 25 && std::getline(in, line); ++i) d.attributes.push_back(line);
  std::remove(path);
  return d;
}

// What a colour tier sends for an adapter colour, as tmux reports it back.
struct Expected {
  int fg;
  int bg;
  bool bold;
};
using Expect = Expected (*)(int fg, int bg);

int rgb_of(int colour) {
  const platform::Rgb c = platform::text_rgb(colour);
  return (c.r << 16) | (c.g << 8) | c.b;
}
int ansi(int colour) {
  return (colour & 8) | ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2);
}

Expected direct(int fg, int bg) {
  auto d = [](int c) { return rgb_of(c) == 0 ? 0 : e2e::direct_rgb | rgb_of(c); };
  return {d(fg), d(bg), false};
}
Expected palette256(int fg, int bg) {
  auto n = [](int c) {
    const platform::Rgb rgb = platform::text_rgb(c);
    return host::frontends::terminal::nearest_256(rgb.r, rgb.g, rgb.b);
  };
  return {n(fg), n(bg), false};
}
Expected standard16(int fg, int bg) { return {ansi(fg), ansi(bg), false}; }
Expected standard8(int fg, int bg) { return {ansi(fg) & 7, ansi(bg), (fg & 8) != 0}; }

// Every cell of the pane against the dump: its glyph, foreground, background, bold.
// Gives the first difference, or "" when there is none.
std::string screen_difference(const Pane& pane, const Dump& dump, Expect expect) {
  if (dump.rows.size() != 25 || dump.attributes.size() != 25) return "no headless dump";
  if (pane.size() < 25) return "the pane has " + std::to_string(pane.size()) + " rows";
  for (int row = 0; row < 25; ++row) {
    const std::string text = e2e::row_text(pane, row).substr(0, dump.rows[row].size());
    if (text != dump.rows[row])
      return "row " + std::to_string(row + 1) + ": '" + text + "', want '" + dump.rows[row] + "'";
    if (pane[row].size() < 80) return "row " + std::to_string(row + 1) + " is short";
    for (int col = 0; col < 80; ++col) {
      const int attribute = std::stoi(dump.attributes[row].substr(2 * col, 2), nullptr, 16);
      const Expected want = expect(attribute & 15, (attribute >> 4) & 7);
      const e2e::PaneCell& got = pane[row][col];
      if (got.fg != want.fg || got.bg != want.bg || got.bold != want.bold) {
        std::ostringstream s;
        s << "row " << row + 1 << " col " << col + 1 << " attribute " << attribute << ": fg "
          << got.fg << " bg " << got.bg << " bold " << got.bold << ", want fg " << want.fg << " bg "
          << want.bg << " bold " << want.bold;
        return s.str();
      }
    }
  }
  return "";
}

// The pane settles on the dump's screen within a few seconds.
void expect_screen(const TmuxSession& t, const Dump& dump, Expect expect) {
  std::string difference;
  for (int tries = 0; tries < 60; ++tries) {
    difference = screen_difference(t.capture(), dump, expect);
    if (difference.empty()) return;
    usleep(50'000);
  }
  ADD_FAILURE() << difference;
}

struct Tier {
  const char* env;
  Expect expect;
};

class ColourTiers : public testing::TestWithParam<Tier> {};

TEST_P(ColourTiers, MenuAndMatchShowEveryCellInTheTiersColours) {
  REQUIRE_TMUX();
  const std::string env = GetParam().env;
  int status = 0;
  e2e::run("infocmp tmux-direct >/dev/null 2>&1", &status);
  if (GetParam().expect == direct && status != 0)
    GTEST_SKIP() << "no tmux-direct terminal description";
  {
    TmuxSession t(env, "--terminal --seed=1 zoom");
    ASSERT_TRUE(t.wait_for("Main Menu"));
    expect_screen(t, headless_dump("{idle:3}"), GetParam().expect);
  }
  TmuxSession t(env, into_match);
  ASSERT_TRUE(t.wait_for("\u263A"));
  expect_screen(t, headless_dump(std::string(set_up) + "{idle:5}"), GetParam().expect);
}

std::string tier_name(const testing::TestParamInfo<Tier>& info) {
  static const char* names[] = {"Palette256", "TrueColourTerm", "DirectTerminfo", "Colours16",
                                "Colours8Bold"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ColourTiers,
    testing::Values(Tier{"LANG=C.UTF-8 COLORTERM= TERM=tmux-256color", palette256},
                    Tier{"LANG=C.UTF-8 COLORTERM=truecolor TERM=tmux-256color", direct},
                    Tier{"LANG=C.UTF-8 COLORTERM= TERM=tmux-direct", direct},
                    Tier{"LANG=C.UTF-8 COLORTERM= TERM=screen-16color", standard16},
                    Tier{"LANG=C.UTF-8 COLORTERM= TERM=screen", standard8}),
    tier_name);

TEST(TerminalScreen, MatchScreenMatchesTheMachineAndStaysAfterResizing) {
  REQUIRE_TMUX();
  TmuxSession t(std::string(utf8_env) + " TERM=tmux-256color", into_match);
  ASSERT_TRUE(t.wait_for("\u263A"));
  const Dump match = headless_dump(std::string(set_up) + "{idle:5}");
  expect_screen(t, match, palette256);

  t.resize(70, 20);
  ASSERT_TRUE(t.wait_for("at least 80\u00D725"));
  t.send("d");  // ignored while the game cannot be seen
  t.resize(100, 30);
  ASSERT_TRUE(t.wait_for_gone("at least 80"));
  ASSERT_TRUE(t.wait_for("\u263A"));
  expect_screen(t, match, palette256);
}

// The demo's picture: adapter colours 15, 3, 4, 7 for pixel values 0-3.
constexpr int graphics_colours[4] = {15, 3, 4, 7};

TEST(TerminalGraphics, HalfBlocksAtFullDetailAndScaledDown) {
  REQUIRE_TMUX();
  struct Check {
    int cols, rows;
    int first_row, last_row;         // the cell rows checked
    int (*upper)(int row, int col);  // pixel value of the cell's upper half
  };
  const Check checks[] = {
      {80, 25, 0, 11, [](int r, int c) { return (c / 20 + 2 * r) % 4; }},
      {320, 100, 50, 99, [](int r, int c) { return (c + 2 * r) % 4; }},
  };
  for (const Check& k : checks) {
    TmuxSession t(std::string(utf8_env) + " TERM=tmux-256color", "", k.cols, k.rows,
                  IRONPIT_TERMINAL_DEMO);
    std::string difference;
    auto picture_shown = [&](const Pane& pane) {
      difference = "";
      if (pane.size() < static_cast<std::size_t>(k.rows)) return false;
      for (int row = k.first_row; row <= k.last_row; ++row) {
        if (pane[row].size() < static_cast<std::size_t>(k.cols)) return false;
        for (int col = 0; col < k.cols; ++col) {
          const int upper = k.upper(row, col);
          const Expected want =
              palette256(graphics_colours[upper], graphics_colours[(upper + 1) % 4]);
          const e2e::PaneCell& got = pane[row][col];
          if (got.ch != "\u2580" || got.fg != want.fg || got.bg != want.bg) {
            difference = std::to_string(k.cols) + "x" + std::to_string(k.rows) + " row " +
                         std::to_string(row) + " col " + std::to_string(col) + ": '" + got.ch +
                         "' " + std::to_string(got.fg) + " on " + std::to_string(got.bg);
            return false;
          }
        }
      }
      // At full detail the upper half's four-line bands fill whole cells: solid colour.
      const Expected solid = palette256(0, graphics_colours[0]);
      return k.cols != 320 ||
             (!pane[0].empty() && pane[0][0].ch == " " && pane[0][0].bg == solid.bg);
    };
    EXPECT_TRUE(t.wait_until(picture_shown)) << difference;
    t.send("x");
    ASSERT_TRUE(t.wait_for("back in text mode"));
    const std::string blank(static_cast<std::size_t>(k.cols), ' ');
    EXPECT_TRUE(t.wait_until([&](const Pane& p) { return e2e::row_text(p, 20) == blank; }))
        << "the picture stays";
  }
}

TEST(TerminalScreen, BlinkingTextIsShownAndHiddenInTurn) {
  REQUIRE_TMUX();
  TmuxSession t(std::string(utf8_env) + " TERM=tmux-256color", "", 80, 25, IRONPIT_TERMINAL_DEMO);
  ASSERT_TRUE(t.wait_for("\u2580"));
  t.send("x");
  ASSERT_TRUE(t.wait_for("back in text mode"));
  // Shown and hidden a few times; the hidden glyphs keep the blue background.
  for (int turn = 0; turn < 2; ++turn) {
    ASSERT_TRUE(t.wait_for("back in text mode blinking"));
    ASSERT_TRUE(t.wait_for_gone("blinking"));
  }
  Pane pane;
  ASSERT_TRUE(t.wait_until([&pane](const Pane& p) {
    pane = p;
    return p.size() > 0 && p[0].size() > 18 &&
           e2e::row_text(p, 0).find("blinking") == std::string::npos;
  }));
  const Expected hidden = palette256(14, 1);
  EXPECT_EQ(pane[0][18].ch, " ");
  EXPECT_EQ(pane[0][18].bg, hidden.bg);
  EXPECT_FALSE(pane[0][18].blink);  // never the terminal's own blink

  // With the adapter's blink-enable bit off the same cells stay, on a bright background,
  // through more than one toggle of the blink clock (about 267 ms).
  t.send("x");
  ASSERT_TRUE(t.wait_for("blink off"));
  const Expected bright = palette256(14, 9);
  for (int look = 0; look < 8; ++look) {
    pane = t.capture();
    ASSERT_GT(pane.size(), 0u);
    ASSERT_NE(e2e::row_text(pane, 0).find("blinking"), std::string::npos) << "look " << look;
    EXPECT_EQ(pane[0][18].bg, bright.bg) << "look " << look;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

TEST(TerminalScreen, EveryGlyphShowsAsItsCharacterOrItsStandIn) {
  REQUIRE_TMUX();
  for (const bool utf8 : {true, false}) {
    TmuxSession t(
        utf8 ? std::string(utf8_env) + " TERM=tmux-256color" : "LANG=C LC_ALL=C TERM=tmux-256color",
        "", 80, 25, IRONPIT_TERMINAL_DEMO);
    // The picture is up once its first cell has a colour.
    ASSERT_TRUE(t.wait_until(
        [](const Pane& p) { return !p.empty() && !p[0].empty() && p[0][0].bg != -1; }));
    t.send("x");
    ASSERT_TRUE(t.wait_for("back in text mode"));
    const Pane pane = t.capture();
    for (int row = 0; row < 8; ++row) {
      std::string want;
      for (int code = row * 32; code < row * 32 + 32; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        want += utf8 ? platform::cp437::to_utf8(c)
                     : std::string(1, host::frontends::terminal::ascii_standin(c));
      }
      EXPECT_EQ(e2e::row_text(pane, 2 + row).substr(0, want.size()), want)
          << "utf8 " << utf8 << " row " << row;
    }
  }
}

TEST(TerminalScreen, WithoutUtf8GlyphsBecomeAsciiStandIns) {
  REQUIRE_TMUX();
  TmuxSession t("LANG=C LC_ALL=C TERM=tmux-256color", "--terminal --seed=1 zoom");
  EXPECT_TRUE(t.wait_for("Ironpitbrawler v1.0B Main Menu"));
}

TEST(TerminalKeys, KeypadDigitsMoveTheMenuAndItsExitRestoresAndEchoes) {
  REQUIRE_TMUX();
  TmuxSession t(std::string(utf8_env) + " TERM=tmux-256color", "--terminal --seed=1 zoom");
  ASSERT_TRUE(t.wait_for("Main Menu"));
  t.type("KP2 KP2 KP8 KP2 KP2 KP2 KPEnter");  // down to the last entry: Exit to DOS
  ASSERT_TRUE(t.wait_for("EXIT=0"));
  const std::string after = t.capture_text();
  EXPECT_NE(after.find("Thanks for playing Ironpitbrawler, come back soon!!!\nEXIT=0"),
            std::string::npos)
      << after;
  EXPECT_TRUE(t.stty_restored());
}

TEST(TerminalKeys, TypedLettersAreCodePage437AndBackspaceEdits) {
  REQUIRE_TMUX();
  TmuxSession t(std::string(utf8_env) + " TERM=tmux-256color", "--terminal --seed=1 zoom");
  ASSERT_TRUE(t.wait_for("Main Menu"));
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("PLAYER ONE'S NAME:"));
  t.send("-l 'Zo\u00EB\u20ACx\u00DF'");  // the euro sign has no code: ignored
  ASSERT_TRUE(t.wait_for("Zo\u00EBx\u00DF")) << t.capture_text();
  t.type("BSpace BSpace");
  EXPECT_TRUE(t.wait_for_gone("Zo\u00EBx"));
  EXPECT_NE(t.capture_text().find("PLAYER ONE'S NAME: Zo\u00EB\n"), std::string::npos)
      << t.capture_text();
}

// What player one's name prompt shows as typed so far.
std::string typed_name(const TmuxSession& t) {
  const std::string text = t.capture_text();
  const std::size_t name = text.find("PLAYER ONE'S NAME: ");
  if (name == std::string::npos) return "(no prompt) " + text;
  return text.substr(name + 19, text.find('\n', name) - name - 19);
}

TEST(TerminalKeys, AHeldKeysRepeatsAreThinnedToThePcsRate) {
  REQUIRE_TMUX();
  TmuxSession t(std::string(utf8_env) + " TERM=tmux-256color", "--terminal --seed=1 zoom");
  ASSERT_TRUE(t.wait_for("Main Menu"));
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("PLAYER ONE'S NAME:"));
  // As a terminal repeats a held key: the press, its delay, then 30 a second.
  t.send("d");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto start = std::chrono::steady_clock::now();
  int sent = 0;
  for (; sent < 40; ++sent) {
    t.send("d");
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.send("x");
  ASSERT_TRUE(t.wait_for("dx")) << t.capture_text();
  const std::string name = typed_name(t);
  const int ds = static_cast<int>(name.size()) - 1;
  // The press, the first repeat and 10.9 a second after it, give or take one.
  const int want = 2 + static_cast<int>(seconds * 10.9);
  EXPECT_LE(ds, want + 1) << name << " after " << seconds << " s";
  EXPECT_GE(ds, want - 2) << name << " after " << seconds << " s";
}

// Keys sent at once are typed, not a held key's repeats: a name with doubled letters and
// a run of one digit arrive whole, sent as keys and pasted (the paste in brackets).
TEST(TerminalKeys, KeysSentAtOnceAndPastesArriveWhole) {
  REQUIRE_TMUX();
  TmuxSession t(std::string(utf8_env) + " TERM=tmux-256color", "--terminal --seed=1 zoom");
  ASSERT_TRUE(t.wait_for("Main Menu"));
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("PLAYER ONE'S NAME:"));
  t.send("-l 'Bill Hanna'");
  ASSERT_TRUE(t.wait_for("Bill Hanna")) << t.capture_text();
  t.send("2 2 2 2");
  ASSERT_TRUE(t.wait_for("Bill Hanna2222")) << t.capture_text();
  // A paste of 2s just after a 2 was typed; the paste's Ctrl+C is text, not a break.
  t.send("-l ' '");
  t.paste("2222\003");
  ASSERT_TRUE(t.wait_for("Bill Hanna2222 2222")) << t.capture_text();
  EXPECT_EQ(typed_name(t), "Bill Hanna2222 2222");
}

TEST(TerminalKeys, EscapeOpensTheMenuFromAMatch) {
  REQUIRE_TMUX();
  TmuxSession t(std::string(utf8_env) + " TERM=tmux-256color", into_match);
  ASSERT_TRUE(t.wait_for("\u263A"));
  t.send("Escape");
  EXPECT_TRUE(t.wait_for("Main Menu"));
}

TEST(TerminalExit, CtrlCBreaksOffALineInputAndEchoesTheLastScreen) {
  REQUIRE_TMUX();
  TmuxSession t(std::string(utf8_env) + " TERM=tmux-256color", into_match);
  ASSERT_TRUE(t.wait_for("\u263A"));
  t.send("O");
  ASSERT_TRUE(t.wait_for("RESTART? Y/N"));
  EXPECT_EQ(t.format("#{cursor_flag}"), "1");  // the line input shows its cursor
  t.send("C-c");
  ASSERT_TRUE(t.wait_for("EXIT=0"));
  EXPECT_TRUE(t.stty_restored());
  const std::string after = t.capture_text();
  EXPECT_NE(after.find("RESTART? Y/N"), std::string::npos) << after;
  EXPECT_NE(after.find("GAMES COMPLETED: 0"), std::string::npos) << after;
}

TEST(TerminalExit, TerminationSignalsRestoreTheTerminal) {
  REQUIRE_TMUX();
  for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGABRT, SIGSEGV}) {
    TmuxSession t(std::string(utf8_env) + " TERM=tmux-256color", "--terminal --seed=1 zoom");
    ASSERT_TRUE(t.wait_for("Main Menu"));
    ASSERT_EQ(kill(t.program_pid(), sig), 0);
    ASSERT_TRUE(t.wait_for("EXIT=")) << "signal " << sig;
    // A crash may go on to a sanitizer's report, which ends the program its own way.
    if (sig != SIGSEGV) {
      EXPECT_NE(t.capture_text().find("EXIT=" + std::to_string(128 + sig)), std::string::npos)
          << "signal " << sig << "\n"
          << t.capture_text();
    }
    EXPECT_TRUE(t.stty_restored()) << "signal " << sig;
  }
}

TEST(TerminalExit, ErrorHandlerLinesStayReadable) {
  REQUIRE_TMUX();
  char empty[] = "/tmp/ironpit-nodata-XXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  const std::string args = std::string("--seed=1 --data-dir=") + empty;
  // The headless run's exit echo of the same run: what the terminal must leave.
  const std::string echo =
      e2e::run(std::string(IRONPIT_PROGRAM) + " --headless " + args + " 2>/dev/null");
  if (echo.find("ERROR #") == std::string::npos) {
    rmdir(empty);
    FAIL() << "the title screen reported no missing data files:\n" << echo;
  }
  TmuxSession t(std::string(utf8_env) + " TERM=tmux-256color", "--terminal " + args);
  ASSERT_TRUE(t.wait_for("EXIT=0", 15000));
  const std::string after = t.capture_text();
  // The report of the file not found comes after the echo, in the terminal given back.
  const std::string report =
      std::string("ironpitbrawler: PITBRAWL.FNT was not found in ") + empty + "\n";
  EXPECT_NE(after.find(echo + report + "EXIT=0"), std::string::npos) << after << "\nwant:\n"
                                                                     << echo;
  EXPECT_TRUE(t.stty_restored());
  rmdir(empty);
}

TEST(TerminalStart, RefusesWithoutATerminal) {
  int status = 0;
  const std::string out =
      e2e::run(std::string(IRONPIT_PROGRAM) + " --terminal zoom </dev/null 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out,
            "ironpitbrawler: the terminal front end needs a terminal on standard input and "
            "output (--headless runs without one)\n");
}

TEST(TerminalStart, RefusesAnUnusableTerm) {
  REQUIRE_TMUX();
  for (const std::string term : {"no-such-terminal", "dumb"}) {
    TmuxSession t(std::string(utf8_env) + " TERM=" + term, "--terminal zoom");
    ASSERT_TRUE(t.wait_for("EXIT=1")) << term;
    const std::string text = t.capture_text();
    EXPECT_NE(text.find("ironpitbrawler: TERM=" + term), std::string::npos) << text;
    EXPECT_TRUE(t.stty_restored());
  }
}

}  // namespace
