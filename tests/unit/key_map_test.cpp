// Key maps: the PC's own translation of host keys, the map file format and its errors,
// the shipped maps, and the --keymap and --key-repeat options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/command_line/command_line.hpp"
#include "host/keyboard/key_map.hpp"
#include "platform/key_script.hpp"

namespace {

using namespace host::keyboard;
using platform::scan::down;
using platform::scan::up;

// Handed to load_key_map as its list of data folders. The macro has to be a string literal,
// because the options test below joins it to "--data-dir=" at compile time.
const std::vector<std::string> shipped = {IRONPIT_BUILD_DATA_DIR};

TEST(PcKeys, HostKeysGiveWhatThePcsKeyboardGives) {
  // A HostKey is written as place, character and Num Lock state, a PcKey as character and scan
  // code; an empty PcKey means the key gives nothing. Places in a run are counted from its first:
  // f1 + 9 is F10, numpad1 + 7 the keypad's 8, key_a + 22 the W key.
  struct Case {
    HostKey key;
    PcKey pc;
  } cases[] = {
      {{place::arrow_up, 0, false}, {0, up}},
      {{place::f1 + 9, 0, false}, {0, 68}},
      {{place::f12, 0, false}, {0, 134}},
      {{place::numpad_enter, 13, false}, {13, 28}},
      {{place::numpad1 + 7, '8', true}, {'8', up}},   // Num Lock on
      {{place::numpad1 + 7, 0, false}, {0, up}},      // off: the cursor block
      {{place::numpad1 + 7, '8', false}, {'8', up}},  // off, but the system typed the digit
      {{place::numpad1 + 4, 0, false}, {}},           // the 5 without Num Lock
      {{place::numpad_decimal, ',', true}, {',', 83}},
      {{place::key_a + 22, 'w', false}, {'w', 0}},
      {{place::key_a + 22, 23, false}, {23, 0}},  // Ctrl+W
      {{place::none, U'é', false}, {0x82, 0}},
      {{place::none, U'€', false}, {}},  // no glyph for it
      {{place::shift_right, 0, false}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc_key_for(c.key), c.pc) << place_name(c.key.place) << " " << int(c.key.character);
}

TEST(PcKeys, EveryKeyATerminalGivesComesBackThroughItsHostKey) {
  std::vector<std::string> keys;
  // Code 0 is left out because it is no key by itself; the map format refuses {code:0} too.
  for (int b = 1; b < 256; ++b) keys.emplace_back(1, static_cast<char>(b));
  for (const char* token : {"{up}", "{down}", "{left}", "{right}", "{home}", "{end}", "{pgup}",
                            "{pgdn}", "{ins}", "{del}", "{f1}", "{f5}", "{f10}", "{f11}", "{f12}"})
    keys.push_back(std::string(platform::parse_key_script(token)[0].key.view()));
  for (const std::string& k : keys) {
    const HostKey host = host_key_for(k);
    EXPECT_EQ(pc_key_for(host).key().view(), k) << platform::key_script_token(k);
  }
  // The round trip compares only the key that comes out. This pins the place as well, which a map
  // line such as "ArrowUp 8" needs in order to match.
  EXPECT_EQ(host_key_for(platform::extended_key(up)).place, place::arrow_up);
}

TEST(PcKeys, PlaceNamesGoBothWays) {
  for (int p = 1; p < 256; ++p) {
    const std::string name = place_name(static_cast<Place>(p));
    // A name beginning with "Place" is passed over, so nothing is asserted about reading such
    // names back.
    if (name.rfind("Place", 0) == 0) continue;
    EXPECT_EQ(place_named(name), p) << name;
  }
  EXPECT_EQ(place_named("KeyW"), place::key_a + 22);
  EXPECT_EQ(place_named("Digit0"), place::digit0);
  EXPECT_EQ(place_named("F12"), place::f12);
  EXPECT_EQ(place_named("Numpad0"), place::numpad0);
  // A name must match whole and in its exact case: a lower-case start, a bare prefix or a number
  // past the run finds no place.
  for (const char* bad : {"keyw", "Key", "KeyAA", "F13", "Numpad"})
    EXPECT_EQ(place_named(bad), std::nullopt) << bad;
}

TEST(KeyMapFormat, GoodLines) {
  // An entry holds either a place with character 0 or place::none with a character. Characters are
  // kept in the PC's code, so é is stored as 0x82, the 130 of its {code:130}. As # opens a comment
  // and { a token, those two are written {code:35} and {{.
  struct Case {
    const char* line;
    KeyMap::Entry entry;
  } cases[] = {
      {"ArrowUp 8 72", {place::arrow_up, 0, {'8', 72}}},
      {"  ShiftRight\t1   # the attack", {place::shift_right, 0, {'1', 0}}},
      {"/ 1", {place::none, '/', {'1', 0}}},
      {"é {code:130}", {place::none, 0x82, {0x82, 0}}},
      {"{code:35} {{", {place::none, '#', {'{', 0}}},
      {"KeyW {up}", {place::key_a + 22, 0, {0, up}}},
      {"Numpad2 2 80", {place::numpad1 + 1, 0, {'2', down}}},
      {"CapsLock none", {57, 0, {}}},
      {"Enter {esc} 1", {place::enter, 0, {27, 1}}},
  };
  for (const Case& c : cases) {
    const KeyMap map = parse_key_map(std::string("# a map\n\n") + c.line + "\n", "test");
    // Stops the test here, since entries()[0] below would read past the end of an empty list.
    ASSERT_EQ(map.entries().size(), 1u) << c.line;
    const KeyMap::Entry& e = map.entries()[0];
    EXPECT_EQ(e.place, c.entry.place) << c.line;
    EXPECT_EQ(e.character, c.entry.character) << c.line;
    EXPECT_EQ(e.key, c.entry.key) << c.line;
  }
}

TEST(KeyMapFormat, BadLinesAreReportedWithTheirNumber) {
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"ArrowUp", "test:3: a host key and the PC key it gives are needed"},
      {"ArrowUp 8 72 9", "test:3: more than a host key"},
      {"Arrowup 8", "test:3: no key place is called Arrowup"},
      {"{up} 8", "test:3: {up} is an extended key: name its place"},
      {"{idle} 8", "test:3: {idle} is not one character"},
      {"ArrowUp 88", "test:3: 88 is not one PC key"},
      {"ArrowUp {nothing}", "test:3: {nothing} is not one PC key"},
      {"ArrowUp {code:0}", "test:3: {code:0} is not a key"},
      {"ArrowUp {up} 72", "test:3: an extended key has its scan code already"},
      {"ArrowUp 8 256", "test:3: the scan code is a number from 1 to 255, not 256"},
      {"ArrowUp 8 x", "test:3: the scan code is a number from 1 to 255, not x"},
      {"ArrowUp none 1", "test:3: none takes no scan code"},
      {"ArrowDown 2", "test:3: ArrowDown is mapped already on line 1"},
  };
  for (const Case& c : cases) {
    try {
      parse_key_map(std::string("ArrowDown 2\n# comment\n") + c.line + "\nKeyW w\n", "test");
      ADD_FAILURE() << c.line << " was taken";
    } catch (const KeyMapError& e) {
      // rfind from position 0 yields 0 only when the message starts with the expected text, so the
      // wording after it may change freely.
      EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
    }
  }
}

TEST(KeyMaps, APlaceWinsOverACharacterAndUnlistedKeysStayThePcs) {
  // The W key typing z matches both the KeyW line and the z line, and the place decides: w. The Z
  // key typing w has no line for its place, so the w line applies and it gives nothing.
  const KeyMap map = parse_key_map("KeyW w\nw none\nz {up}\n", "test");
  EXPECT_EQ(map.translate({place::key_a + 22, 'z', false}), (PcKey{'w', 0})) << "AZERTY's Z key";
  EXPECT_EQ(map.translate({place::key_a + 25, 'w', false}), PcKey{}) << "AZERTY's W key";
  EXPECT_EQ(map.translate(host_key_for("z")), (PcKey{0, up})) << "a terminal's z";
  EXPECT_EQ(map.translate(host_key_for("q")), (PcKey{'q', 0}));
}

TEST(KeyMaps, TheShippedMaps) {
  EXPECT_TRUE(load_key_map("pc", shipped).entries().empty()) << "the PC's own keys";

  const KeyMap laptop = load_key_map("laptop", shipped);
  const std::pair<std::string, std::string> laptop_keys[] = {
      {"{up}", "8"}, {"{down}", "2"}, {"{left}", "4"}, {"{right}", "6"},
      {"/", "1"},    {"w", "w"},      {"8", "8"}};
  for (const auto& [host, pc] : laptop_keys)
    EXPECT_EQ(
        laptop.translate(host_key_for(platform::parse_key_script(host)[0].key.view())).key().view(),
        pc)
        << host;
  // The PC's own translation gives nothing for this key, so the 1 can come only from the map.
  EXPECT_EQ(laptop.translate({place::shift_right, 0, false}), (PcKey{'1', 79}));

  const KeyMap positions = load_key_map("positions", shipped);
  // Each place is paired with the letter an AZERTY layout types there. The result must follow the
  // place, so expected lists, in the same order, the letters a US keyboard has on those keys.
  const std::pair<Place, char> azerty[] = {
      {place::key_a + 22, 'z'}, {place::key_a, 'q'}, {place::key_a + 25, 'w'}};
  const char expected[] = {'w', 'a', 'z'};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(positions.translate({azerty[i].first, static_cast<char32_t>(azerty[i].second), false})
                  .character,
              expected[i]);
}

TEST(KeyMaps, NamesAreLookedUpInTheDataFoldersAndFilesAreRead) {
  const auto dir = std::filesystem::temp_directory_path() / "ironpit_keymap_test";
  std::filesystem::create_directories(dir / "keymaps");
  // The temporary stream is closed at the end of its statement, so the text is on disk before
  // load_key_map reads it.
  std::ofstream(dir / "keymaps" / "mine.keymap") << "KeyQ a\n";
  std::ofstream(dir / "broken.keymap") << "# fine\nKeyQ\n";
  // A bare name is sought as keymaps/<name>.keymap in each folder; the first folder here does not
  // exist and must not end the search.
  EXPECT_EQ(load_key_map("mine", {dir / "nothing", dir}).entries().size(), 1u);
  EXPECT_THROW(load_key_map("laptop", {dir}), KeyMapError);
  try {
    // With no folders given, the file can be found only by its own path, which must then open the
    // error message along with the line number.
    load_key_map((dir / "broken.keymap").string(), {});
    ADD_FAILURE();
  } catch (const KeyMapError& e) {
    EXPECT_EQ(std::string(e.what()).find((dir / "broken.keymap").string() + ":2: "), 0u)
        << e.what();
  }
  EXPECT_THROW(load_key_map((dir / "none.keymap").string(), {}), KeyMapError);
  std::filesystem::remove_all(dir);
}

TEST(KeyboardOptions, KeyRepeatAndKeyMap) {
  using host::parse_options;
  EXPECT_EQ(parse_options({}).key_repeat, RepeatMode::pc);
  EXPECT_TRUE(parse_options({}).key_map.entries().empty());
  EXPECT_EQ(parse_options({"--key-repeat=each"}).key_repeat, RepeatMode::each);
  EXPECT_EQ(parse_options({"--key-repeat=host"}).key_repeat, RepeatMode::host);
  // The folder is named after the map, so the lookup is tested with the options in that order. An
  // arrow key has no character of its own on the PC, so the '8' shows the map was loaded.
  const host::Options o = parse_options({"--keymap=laptop", "--data-dir=" IRONPIT_BUILD_DATA_DIR});
  EXPECT_EQ(o.key_map.translate({place::arrow_up, 0, false}).character, '8');
  // Mode names are matched exactly, and a map that cannot be found has to surface as an
  // OptionsError like any other bad option.
  for (const char* bad : {"--key-repeat", "--key-repeat=PC", "--key-repeat=", "--keymap=nowhere",
                          "--keymap=./nowhere.keymap"})
    EXPECT_THROW(parse_options({bad}), host::OptionsError) << bad;
}

}  // namespace
