// Reading key maps: one host key and the PC key it gives on each line.
#include "host/keyboard/key_map.hpp"

#include <algorithm>
#include <charconv>

#include "host/system/named_files.hpp"
#include "platform/key_script.hpp"

namespace host::keyboard {
namespace {

// A '#' starts a comment only at the beginning of a word; inside one it is an ordinary character.
// Counting '\r' as a blank lets files with CRLF line ends read the same. The words are views into
// the line, so the text must outlive them.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (true) {
    i = line.find_first_not_of(" \t\r", i);
    if (i == std::string_view::npos || line[i] == '#') return words;
    const std::size_t end = std::min(line.find_first_of(" \t\r", i), line.size());
    words.push_back(line.substr(i, end - i));
    i = end;
  }
}

// One key in key-script notation ("8", "{up}", "{code:200}"), or "" when it is not one.
std::string one_key(std::string_view word) {
  std::vector<platform::ScriptStep> steps;
  try {
    steps = platform::parse_key_script(word);
  } catch (const platform::KeyScriptError&) {
    return {};
  }
  // The key is copied into a string because steps is gone after the return. A word of several
  // steps gives "" just as a bad one does, which lets parse_key_map try it as a place name.
  return steps.size() == 1 ? std::string(steps[0].key.view()) : std::string{};
}

// A '/' or '.' makes the answer false, and so does an empty string; load_key_map then takes the
// argument as a file name.
bool is_name(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

// A key map is a page of text: a megabyte is far more than any.
std::string read_file(const std::filesystem::path& path) {
  try {
    return read_named_file(path.string(), "the key map", std::size_t{1} << 20);
  } catch (const NamedFileError& e) {
    // Turned into the one error type of this module, so that callers of load_key_map need to catch
    // only KeyMapError for an unreadable file or a bad line.
    throw KeyMapError(e.what());
  }
}

}  // namespace

PcKey KeyMap::translate(const HostKey& key) const {
  // Worked out before the map is searched because character entries are compared with the PC's
  // character, not the Unicode one. It is also the answer when no entry fits.
  const PcKey own = pc_key_for(key);
  // Without this check a key of unknown place would match the first character entry, whose place
  // is none too.
  if (key.place != place::none)
    for (const Entry& e : entries_)
      if (e.place == key.place) return e.key;
  // Extended keys have character 0 and can be remapped by place only. The keypad's 8 with Num Lock
  // on gives '8', so an entry for that character catches it as well.
  if (own.character != 0)
    for (const Entry& e : entries_)
      if (e.place == place::none && e.character == own.character) return e.key;
  return own;
}

KeyMap parse_key_map(std::string_view text, const std::string& source) {
  std::vector<KeyMap::Entry> entries;
  std::vector<int> lines;  // where each entry was given
  int number = 0;
  while (!text.empty()) {
    ++number;
    // A last line without a newline ends at the end of the text; the clamp on remove_prefix below
    // then leaves the text empty and ends the loop.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::vector<std::string_view> words = split_words(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (words.empty()) continue;
    // Always throws, and the code after each call relies on that: k[0] below, for one, is read
    // only once an empty k has been refused.
    auto fail = [&](const std::string& what) {
      throw KeyMapError(source + ":" + std::to_string(number) + ": " + what);
    };
    if (words.size() < 2)
      fail("a host key and the PC key it gives are needed, as in \"ArrowUp 8\"");
    if (words.size() > 3) fail("more than a host key, a PC key and a scan code");

    KeyMap::Entry entry;
    const std::string host(words[0]);
    // Key notation is tried before place names, so a single character always means the character
    // typed.
    if (const std::string k = one_key(host); !k.empty()) {
      if (k.size() != 1)
        fail(host + " is an extended key: name its place instead (ArrowUp, Home, F1 ...)");
      // The unsigned cast keeps codes above 127 positive: 200 in a signed char would otherwise
      // turn into a huge char32_t and match nothing.
      entry.character = static_cast<unsigned char>(k[0]);
    } else if (const auto p = place_named(host)) {
      entry.place = *p;
    } else if (host[0] == '{') {
      fail(host + " is not one character");
    } else {
      fail("no key place is called " + host +
           " (places are named as KeyW, Digit1, ArrowUp, "
           "Numpad8, ShiftRight ...)");
    }

    const std::string pc(words[1]);
    // With "none" the entry's key stays empty. translate returns it like any other, and so the
    // host key is silenced instead of falling back to the PC's own.
    if (pc != "none") {
      const std::string k = one_key(pc);
      if (k.empty())
        fail(pc + " is not one PC key (a character, or {enter}, {up}, {f1}, {code:N} ...)");
      if (k.size() == 2)
        entry.key.scan = static_cast<std::uint8_t>(k[1]);
      else
        entry.key.character = static_cast<std::uint8_t>(k[0]);
      if (entry.key.character == 0 && entry.key.scan == 0) fail("{code:0} is not a key; use none");
    } else if (words.size() == 3) {
      fail("none takes no scan code");
    }
    if (words.size() == 3) {
      if (entry.key.character == 0) fail("an extended key has its scan code already");
      int scan = -1;
      const std::string_view s = words[2];
      const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), scan);
      // The pointer check refuses trailing characters, as in "72x", which from_chars alone would
      // read as 72.
      if (ec != std::errc{} || ptr != s.data() + s.size() || scan < 1 || scan > 255)
        fail("the scan code is a number from 1 to 255, not " + std::string(s));
      // "ArrowUp 8 72" ends as character 56 with scan code 72; without the third word the scan
      // code would stay 0.
      entry.key.scan = static_cast<std::uint8_t>(scan);
    }

    // Only the same place or the same character counts as a duplicate. Digit8 and 8 may both be
    // mapped, and translate then prefers the place.
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].place == entry.place && entries[i].character == entry.character)
        fail(host + " is mapped already on line " + std::to_string(lines[i]));
    entries.push_back(entry);
    lines.push_back(number);
  }
  return KeyMap(std::move(entries));
}

KeyMap load_key_map(const std::string& name_or_file, const std::vector<std::string>& data_dirs) {
  if (!is_name(name_or_file)) return parse_key_map(read_file(name_or_file), name_or_file);
  // With an error code, a missing or unreadable folder counts as having no map and the search goes
  // on, where the other overload would throw.
  std::error_code ec;
  for (const auto& dir : data_dirs) {
    const auto path = std::filesystem::path(dir) / "keymaps" / (name_or_file + ".keymap");
    // The first file found decides: if it cannot be read or has a bad line, the error goes to the
    // caller and later folders are not tried.
    if (std::filesystem::is_regular_file(path, ec))
      return parse_key_map(read_file(path), path.string());
  }
  throw KeyMapError("no key map is called " + name_or_file +
                    " (the maps that come with the game are pc, laptop and positions; "
                    "a file name needs a '/' or a '.')");
}

}  // namespace host::keyboard
