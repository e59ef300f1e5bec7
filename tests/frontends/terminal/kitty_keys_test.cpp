// The kitty keyboard protocol's reports read as host keys, and its query's answers.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/terminal/key_protocol.hpp"
#include "frontends/terminal/kitty_keys.hpp"
#include "host/keyboard/host_keys.hpp"

namespace {

using namespace host::frontends::terminal;
using host::keyboard::Action;
namespace place = host::keyboard::place;

// Feeds one character at a time with status OK, as curses returns an ordinary character, and keeps
// each input that is not none, in order. The reader belongs to the caller, so what it remembers of
// earlier characters carries through the whole string.
std::vector<KittyInput> read_all(KittyKeyReader& reader, const std::u32string& bytes) {
  std::vector<KittyInput> out;
  for (const char32_t c : bytes)
    if (KittyInput in = reader.feed(OK, static_cast<unsigned>(c)); in.kind != InputKind::none)
      out.push_back(in);
  return out;
}

TEST(KittyKeys, ReportsBecomeHostKeys) {
  struct Case {
    const char* name;
    std::u32string sent;
    InputKind kind;
    Action action;
    host::keyboard::Place place;
    // Zero stands for a key that types nothing; ctrl+b expects the control code 2.
    char32_t character;
    // Not simply the lock's state: keypad Left carries the same modifier value 129 (1 + 128 for
    // Num Lock) as the digit 4, yet expects false.
    bool num_lock;
  };
  // Letter places count from key_a: 100 is d and 100 - 97 = 3. For the French q the third code,
  // 113, gives the place (113 - 97 = 16), while the character stays the a that the key types.
  const Case cases[] = {
      {"d pressed, with its text", U"\033[100;;100u", InputKind::key, Action::down,
       place::key_a + 3, U'd', false},
      {"shift+a", U"\033[97:65;2;65u", InputKind::key, Action::down, place::key_a, U'A', false},
      {"shift+a without text", U"\033[97:65;2u", InputKind::key, Action::down, place::key_a, U'A',
       false},
      {"a French layout's q, by its place", U"\033[97::113;;97u", InputKind::key, Action::down,
       place::key_a + 16, U'a', false},
      {"keypad 4 with Num Lock", U"\033[57403;129;52u", InputKind::key, Action::down,
       place::numpad1 + 3, U'4', true},
      {"keypad 4 without Num Lock", U"\033[57403u", InputKind::key, Action::down,
       place::numpad1 + 3, 0, false},
      {"keypad Left", U"\033[57417;129u", InputKind::key, Action::down, place::numpad1 + 3, 0,
       false},
      {"Up", U"\033[A", InputKind::key, Action::down, place::arrow_up, 0, false},
      {"F3", U"\033[13~", InputKind::key, Action::down, place::f1 + 2, 0, false},
      {"Delete", U"\033[3~", InputKind::key, Action::down, place::del, 0, false},
      {"Escape", U"\033[27u", InputKind::key, Action::down, place::escape, 0, false},
      {"right Shift", U"\033[57447;2u", InputKind::key, Action::down, place::shift_right, 0, false},
      {"ctrl+b", U"\033[98;5u", InputKind::key, Action::down, place::key_a + 1, 2, false},
      {"é", U"\033[233;u", InputKind::key, Action::down, place::none, U'é', false},
      {"ctrl+c", U"\033[99;5u", InputKind::interrupt, Action::down, place::none, 0, false},
      {"ctrl+z", U"\033[122;5u", InputKind::suspend, Action::down, place::none, 0, false},
      {"a paste's start", U"\033[200~", InputKind::paste_start, Action::down, place::none, 0,
       false},
      {"focus lost", U"\033[O", InputKind::focus_lost, Action::down, place::none, 0, false},
  };
  for (const Case& c : cases) {
    // A new reader for each case, because no case sends a release: keys left down by one row must
    // not colour the next.
    KittyKeyReader reader;
    const auto got = read_all(reader, c.sent);
    ASSERT_EQ(got.size(), 1u) << c.name;
    EXPECT_EQ(got[0].kind, c.kind) << c.name;
    // The action, place and character in the interrupt, suspend, paste and focus rows are only
    // fillers and are not compared.
    if (c.kind != InputKind::key) continue;
    EXPECT_EQ(got[0].action, c.action) << c.name;
    EXPECT_EQ(got[0].key.place, c.place) << c.name;
    EXPECT_EQ(got[0].key.character, c.character) << c.name;
    EXPECT_EQ(got[0].key.num_lock, c.num_lock) << c.name;
  }
}

TEST(KittyKeys, RepeatsAndReleasesNameTheKeyAsItsPress) {
  // One reader has to see all four reports, since the later ones are judged by the press before
  // them.
  KittyKeyReader reader;
  // Shift+é pressed (typing É), then repeated and let go with Shift already up.
  const auto got = read_all(reader, U"\033[233;2;201u\033[233;1:2u\033[233;1:3u\033[233;1:3u");
  ASSERT_EQ(got.size(), 3u) << "a second release of the same key is nothing";
  EXPECT_EQ(got[0].action, Action::down);
  EXPECT_EQ(got[1].action, Action::repeat);
  EXPECT_EQ(got[2].action, Action::up);
  // The repeat and releases carry modifier 1 and no text, so on their own they would give é; the É
  // can only come from the remembered press.
  for (const auto& in : got) EXPECT_EQ(in.key.character, U'É');
}

TEST(KittyKeys, PlainTextIsTypedAndOtherReportsAreNotKeys) {
  KittyKeyReader reader;
  // The query's answers, a device report, an overlong sequence, then pasted text.
  const std::u32string sent =
      U"\033[?31u\033[?62;c\033[" + std::u32string(100, U'1') + U"u" + U"\033[200~hi\r\033[201~";
  const auto got = read_all(reader, sent);
  // Paste start, h, i, Enter and paste end. The answers and the overlong sequence must vanish
  // entirely: were its closing u typed, there would be six.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].kind, InputKind::paste_start);
  // Plain text brings no release report, so h arrives as one tap instead of a press and a release.
  EXPECT_TRUE(got[1].tap);
  EXPECT_EQ(got[1].key.character, U'h');
  EXPECT_EQ(got[3].key.place, place::enter);
  EXPECT_EQ(got[4].kind, InputKind::paste_end);
}

TEST(KittyKeys, TheQuerysAnswers) {
  struct Case {
    std::string reply;
    bool kitty;
    bool done;
  };
  // The two results are independent: the keyboard answer alone sets kitty, and only the device
  // attributes that follow it set done. An answer cut off before its final letter counts for
  // neither.
  const Case cases[] = {
      {"\033[?0u\033[?62;c", true, true},  // kitty
      {"\033[?1;2c", false, true},         // tmux, xterm: device attributes only
      {"\033[?0u", true, false},           // the rest still to come
      {"\033[?0", false, false},          {"", false, false},
  };
  for (const Case& c : cases) {
    // Starts false for each reply, so a true can only have been set by the call.
    bool done = false;
    EXPECT_EQ(answers_key_protocol(c.reply, done), c.kitty) << c.reply.substr(1);
    EXPECT_EQ(done, c.done) << c.reply.substr(1);
  }
}

}  // namespace
