/*
 * Checks how a typed line becomes a text or a 16-bit number, how the prompt echoes keys and asks
 * again, and how key scripts are parsed and written back. The answer tables call the parsers
 * directly, with no machine. The prompt tests type through a ScriptedMachine, whose constructor
 * string is itself a key script, and then read the screen rows and the cursor. The script tests at
 * the end pin down the notation those prompts are driven by.
 */
#include <gtest/gtest.h>

#include "platform/line_input.hpp"
#include "support/harness.hpp"

using namespace platform;
using testing_support::ScriptedMachine;

TEST(LineInput, TextAnswers) {
  struct Case {
    const char* line;
    AnswerCheck check;
    const char* answer;
  };
  // Blanks outside quotes are dropped and those inside are kept. After a closing quote nothing but
  // blanks may follow, and a comma is allowed only between quotes, so the line cannot pass for two
  // answers.
  const Case cases[] = {
      {"", AnswerCheck::ok, ""},
      {"   ", AnswerCheck::ok, ""},
      {"  George  ", AnswerCheck::ok, "George"},
      {"Sir Lancelot", AnswerCheck::ok, "Sir Lancelot"},
      {"\"  Quoted, name \"", AnswerCheck::ok, "  Quoted, name "},
      {"  \"Quoted\"   ", AnswerCheck::ok, "Quoted"},
      {"\"unclosed quote", AnswerCheck::ok, "unclosed quote"},
      {"\"a\"b", AnswerCheck::redo, ""},
      {"Smith, John", AnswerCheck::redo, ""},
      {"trailing,", AnswerCheck::redo, ""},
      {"\"quoted\",more", AnswerCheck::redo, ""},
  };
  for (const auto& c : cases) {
    // The marker shows that an accepted empty line really stores "" and does not just leave the
    // variable alone.
    std::string answer = "unchanged";
    EXPECT_EQ(parse_text_answer(c.line, answer), c.check) << c.line;
    // After a refusal the stored text is not checked, so the empty answers in the redo rows are
    // mere fillers.
    if (c.check == AnswerCheck::ok) {
      EXPECT_EQ(answer, c.answer) << c.line;
    }
  }
}

TEST(LineInput, NumericAnswers) {
  struct Case {
    const char* line;
    AnswerCheck check;
    int value;
  };
  // The range is checked after rounding: 32767.4 rounds to 32767 and fits, 32767.5 rounds to 32768
  // and overflows. Hex digits give a 16-bit pattern, so &hffff is -1 while &H10000 needs a 17th
  // bit. A bare & means octal, as &O does: 17 is 1 * 8 + 7 = 15.
  const Case cases[] = {
      {"", AnswerCheck::ok, 0},
      {"  7 ", AnswerCheck::ok, 7},
      {"+3", AnswerCheck::ok, 3},
      {"-12", AnswerCheck::ok, -12},
      {"2.5", AnswerCheck::ok, 2},  // halves go to the even neighbour
      {"3.5", AnswerCheck::ok, 4},
      {"-2.5", AnswerCheck::ok, -2},
      {"1.49", AnswerCheck::ok, 1},
      {".6", AnswerCheck::ok, 1},
      {"1e2", AnswerCheck::ok, 100},
      {"1.5E+1", AnswerCheck::ok, 15},
      {"25d-1", AnswerCheck::ok, 2},
      {"&H1F", AnswerCheck::ok, 31},
      {"&hffff", AnswerCheck::ok, -1},
      {"&O17", AnswerCheck::ok, 15},
      {"&17", AnswerCheck::ok, 15},
      {"32767", AnswerCheck::ok, 32767},
      {"-32768", AnswerCheck::ok, -32768},
      {"32767.4", AnswerCheck::ok, 32767},
      {"32767.5", AnswerCheck::overflow, 0},
      {"40000", AnswerCheck::overflow, 0},
      {"-32769", AnswerCheck::overflow, 0},
      {"1e10", AnswerCheck::overflow, 0},
      {"&H10000", AnswerCheck::overflow, 0},
      {"abc", AnswerCheck::redo, 0},
      {"1,2", AnswerCheck::redo, 0},
      {"12abc", AnswerCheck::redo, 0},
      {"1 2", AnswerCheck::redo, 0},
      {"-", AnswerCheck::redo, 0},
      {".", AnswerCheck::redo, 0},
      {"1e", AnswerCheck::redo, 0},
      {"&H", AnswerCheck::redo, 0},
      {"&O9", AnswerCheck::redo, 0},
  };
  for (const auto& c : cases) {
    // 99 is no row's expected value, so a number accepted but not stored fails the comparison.
    std::int16_t value = 99;
    EXPECT_EQ(parse_number_answer(c.line, value), c.check) << c.line;
    if (c.check == AnswerCheck::ok) {
      EXPECT_EQ(value, c.value) << c.line;
    }
  }
}

TEST(LineInput, EchoBackspaceAndTheNextLine) {
  // The x is taken back by the backspace, and the left arrow adds nothing to the answer or the
  // screen.
  ScriptedMachine s("Mx{bs}ary{left}{enter}");
  locate(s.m(), 2, 1);
  EXPECT_EQ(input_text(s.m(), "NAME: ", false), "Mary");
  EXPECT_EQ(s.row(2), "NAME: Mary");
  EXPECT_EQ(s.m().text.cursor_row, 3);
  EXPECT_EQ(s.m().text.cursor_col, 1);
  EXPECT_FALSE(s.m().text.cursor_shown);
}

TEST(LineInput, BackspaceStopsAtThePrompt) {
  // Two backspaces come before any text and one more than needed follows the a; none of them may
  // eat into the prompt.
  ScriptedMachine s("{bs}{bs}a{bs}{bs}b{enter}");
  // The last argument adds "? " after the prompt; with false, as for "NAME: ", the prompt is shown
  // as given.
  EXPECT_EQ(input_text(s.m(), "Q", true), "b");
  EXPECT_EQ(s.row(1), "Q? b");
}

TEST(LineInput, RefusedAnswersAreAskedAgainOnTheirOwnLines) {
  // The x costs one message row and the overflow two, so the three prompts stand on rows 10, 12
  // and 15 and the cursor ends on 16.
  ScriptedMachine s("x{enter}99999{enter}4{enter}");
  locate(s.m(), 10, 1);
  EXPECT_EQ(input_number(s.m(), "How many"), 4);
  EXPECT_EQ(s.row(10), "How many? x");
  EXPECT_EQ(s.row(11), "Redo from start");
  EXPECT_EQ(s.row(12), "How many? 99999");
  EXPECT_EQ(s.row(13), "Overflow");
  EXPECT_EQ(s.row(14), "Redo from start");
  EXPECT_EQ(s.row(15), "How many? 4");
  EXPECT_EQ(s.m().text.cursor_row, 16);
}

TEST(LineInput, TextWithACommaIsRefused) {
  // The second Enter answers the repeated prompt with an empty line, which is a valid text.
  ScriptedMachine s("a,b{enter}{enter}");
  EXPECT_EQ(input_text(s.m(), "NAME: ", false), "");
  EXPECT_EQ(s.row(2), "Redo from start");
  EXPECT_EQ(s.row(3), "NAME:");
}

TEST(LineInput, TheScriptRunningOutEndsTheProgram) {
  // With no {enter} the prompt is still waiting when the keys run out, so the call never returns
  // an answer; what was echoed stays on the screen.
  ScriptedMachine s("ab");
  EXPECT_TRUE(testing_support::runs_until_script_ends([&] { input_text(s.m(), "", true); }));
  EXPECT_EQ(s.row(1), "? ab");
}

TEST(KeyScript, TokensAndErrors) {
  // "{{" stands for one opening brace, and the "}" after it, being outside a token, stands for
  // itself. That makes 13 steps.
  const auto steps =
      parse_key_script("a{ENTER}{esc}{bs}{tab}{up}{f12}{code:200}{{}{idle:3}{idle}é");
  ASSERT_EQ(steps.size(), 13u);
  EXPECT_EQ(steps[0].key, "a");
  EXPECT_EQ(steps[1].key, "\r");
  EXPECT_EQ(steps[2].key, "\x1B");
  EXPECT_EQ(steps[3].key, "\b");
  EXPECT_EQ(steps[4].key, "\t");
  EXPECT_EQ(steps[5].key, extended_key(scan::up));
  EXPECT_EQ(steps[6].key, extended_key(scan::f12));
  EXPECT_EQ(steps[7].key, "\xC8");
  EXPECT_EQ(steps[8].key, "{");
  EXPECT_EQ(steps[9].key, "}");
  EXPECT_EQ(steps[10].idle, 3);
  EXPECT_EQ(steps[11].idle, 1);
  // The two UTF-8 bytes of é become one key byte, 0x82, its place in code page 437.
  EXPECT_EQ(steps[12].key, "\x82");
  EXPECT_EQ(parse_key_script("é").at(0).key, "\x82");
  for (const char* bad : {"{nope}", "{code:256}", "{idle:-1}", "{enter", "{code}"})
    EXPECT_THROW(parse_key_script(bad), KeyScriptError) << bad;
}

TEST(KeyScript, TakesOnlyWellFormedUtf8AndNamesTheByteWhereItBreaks) {
  EXPECT_EQ(parse_key_script("\xC3\xA9\xE2\x94\x80").size(), 2u)
      << "é and a box line (2 and 3 bytes)";
  const struct {
    const char* what;
    std::string_view text;
    // Offset from 0 of the byte where the broken sequence starts, not of the byte that breaks it:
    // in "\xE2\x94x" it is 0, not 2. Tokens count with all their bytes, so {enter} puts the next
    // one at 7.
    int byte;
  } cases[] = {
      {"a lead byte before a plain character", "a\xC3(", 1},
      {"a lead byte at the end", "ab\xC3", 2},
      {"a continuation byte alone", "\x80", 0},
      {"an overlong NUL", "\xC0\x80", 0},
      {"an overlong two-byte form", "x\xC1\xBF", 1},
      {"an overlong three-byte form", "\xE0\x80\xAF", 0},
      {"an overlong four-byte form", "\xF0\x82\x82\xAC", 0},
      {"a surrogate", "\xED\xA0\x80", 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"a lead byte that never is one", "{enter}\xFF", 7},
      {"a three-byte form cut short", "\xE2\x94x", 0},
  };
  for (const auto& c : cases) {
    try {
      parse_key_script(c.text);
      ADD_FAILURE() << c.what;
    } catch (const KeyScriptError& e) {
      EXPECT_EQ(std::string(e.what()),
                "key script is not valid UTF-8 at byte " + std::to_string(c.byte))
          << c.what;
    }
  }
}

TEST(KeyScript, TokensRoundTrip) {
  for (const std::string& key :
       {std::string("a"), std::string("{"), std::string("\r"), std::string("\x1B"),
        extended_key(scan::left), extended_key(scan::f1), std::string("\xFA")}) {
    // The brace needs its escape here, and 0xFA needs a spelled-out form, since as a raw byte it
    // would not be valid UTF-8.
    const auto steps = parse_key_script(key_script_token(key));
    ASSERT_EQ(steps.size(), 1u) << key_script_token(key);
    EXPECT_EQ(steps[0].key, key);
  }
}

TEST(KeyScript, AppendedScriptsCountTheirIdlePollsTogetherAndWriteBackWhole) {
  // Names in any case; a name longer than any known one is unknown, not cut to one.
  EXPECT_EQ(parse_key_script("{IdLe:2}{CODE:65}{Enter}"), parse_key_script("{idle:2}A{enter}"));
  // Idle counts: none, leading zeros, the largest one token holds.
  EXPECT_TRUE(parse_key_script("{idle:0}{IDLE:0}").empty());
  EXPECT_EQ(parse_key_script("{idle:0000000005}{idle:000000005}"),
            parse_key_script("{idle:5}{idle:5}"));
  // 100 million is the most one token may ask for; one more is refused below.
  EXPECT_EQ(parse_key_script("{idle:100000000}").at(0).idle, 100'000'000u);
  for (const char* bad :
       {"{idle:100000001}", "{idle:999999999}", "{idle:}", "{idle:+5}", "{idle:5 }", "{idle:5"})
    EXPECT_THROW(parse_key_script(bad), KeyScriptError) << bad;
  for (const char* bad : {"{enterenter}", "{idleidle:2}", "{}", "{:3}", "{code:}"})
    EXPECT_THROW(parse_key_script(bad), KeyScriptError) << bad;

  std::vector<ScriptStep> steps;
  std::uint64_t idle = 0;
  std::string many;  // 600 million idle polls
  for (int i = 0; i < 6; ++i) many += "{idle:100000000}";
  // Steps and idle total belong to the caller and grow with each call, so a limit can span several
  // scripts.
  append_key_script("a" + many, steps, idle);
  append_key_script("\tb\x7F{code:0}", steps, idle);
  EXPECT_EQ(idle, 600'000'000u);
  // One for the a, six idle tokens that stay separate steps, and four keys from the second script.
  EXPECT_EQ(steps.size(), 11u);
  // Another 600 million would make 1,200 million, too much in total although each token alone is
  // allowed.
  EXPECT_THROW(append_key_script(many, steps, idle), KeyScriptError)
      << "the limit is on the scripts' total";

  const std::string script = "{idle:3}a {{{up}{code:0}{code:200}\t{idle:100000000}{enter}";
  // The steps are compared, not the texts, so a key may be written back in another spelling, such
  // as a raw tab as a token.
  EXPECT_EQ(parse_key_script(key_script_of(parse_key_script(script))), parse_key_script(script));
}
