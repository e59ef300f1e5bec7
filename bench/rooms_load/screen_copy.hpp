// The load generator's copy of a room's screen, kept up from the server's messages with
// the protocol's own decoders. The one place in the load generator that reads screens:
// a new kind of screen message is taken here, and the rest only reads the copy.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/protocol/protocol.hpp"

namespace rooms_load {

constexpr int text_cols = platform::TextScreen::cols;
constexpr int text_rows = platform::TextScreen::rows;

// A text cell's glyph in the snapshot (row and column from 1); its colours follow it.
constexpr std::size_t cell_at(int row, int col) {
  return net::snapshot::text_cells + static_cast<std::size_t>((row - 1) * text_cols + col - 1) * 2;
}

class ScreenCopy {
 public:
  enum class Took {
    other,   // no screen message
    screen,  // the copy has taken it
    broken,  // it does not fit the copy: ask for the whole screen again
  };

  Took take(const net::Message& m) {
    switch (m.type) {
      case net::Type::whole:
        if (m.body.size() != snap_.size()) return Took::broken;
        std::copy(m.body.begin(), m.body.end(), snap_.begin());
        shown_ = true;
        return Took::screen;
      case net::Type::changes:
        if (!shown_) return Took::other;  // the whole screen comes first
        if (!net::apply_changes(snap_, m.body)) {
          shown_ = false;
          return Took::broken;
        }
        return Took::screen;
      case net::Type::rows:
        if (!shown_) return Took::other;
        if (!net::apply_rows(snap_, m)) {
          shown_ = false;
          return Took::broken;
        }
        return Took::screen;
      default: return Took::other;
    }
  }

  bool shown() const { return shown_; }  // a whole screen came, and all since fitted
  // A cell's glyph and colours together, 0 before the first screen.
  std::uint16_t cell(int row, int col) const {
    const std::size_t at = cell_at(row, col);
    return static_cast<std::uint16_t>(snap_[at] << 8 | snap_[at + 1]);
  }
  std::uint8_t glyph(int row, int col) const { return snap_[cell_at(row, col)]; }
  std::string row(int r) const {
    std::string s(text_cols, ' ');
    for (int c = 1; c <= text_cols; ++c) s[c - 1] = static_cast<char>(glyph(r, c));
    return s;
  }
  // `text` on one row of the text screen.
  bool shows(std::string_view text) const {
    for (int r = 1; r <= text_rows; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }

 private:
  net::ScreenSnapshot snap_{};
  bool shown_ = false;
};

}  // namespace rooms_load
