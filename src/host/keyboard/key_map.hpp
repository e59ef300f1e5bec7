// Key maps: which host key gives which PC key, read from a small text file (the format
// is described in data/keymaps/README.md). Keys a map does not name keep the PC's own.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/keyboard/host_keys.hpp"

namespace host::keyboard {

class KeyMapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KeyMap {
 public:
  // One line of a map: the key at a place, or else the key typing a character.
  struct Entry {
    Place place = place::none;  // set for a place entry
    char32_t character = 0;     // set for a character entry
    PcKey key;                  // empty: the host key gives nothing
  };

  KeyMap() = default;  // the PC's own keys
  explicit KeyMap(std::vector<Entry> entries) : entries_(std::move(entries)) {}

  // A place entry wins over a character entry; with neither, the PC's own key.
  PcKey translate(const HostKey& key) const;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// Throws KeyMapError "SOURCE:LINE: what is wrong" for the first bad line.
KeyMap parse_key_map(std::string_view text, const std::string& source);

// NAME (letters, digits, '-' and '_') is keymaps/NAME.keymap in the first data folder
// that has it; anything else is a file name. Throws KeyMapError.
KeyMap load_key_map(const std::string& name_or_file, const std::vector<std::string>& data_dirs);

}  // namespace host::keyboard
