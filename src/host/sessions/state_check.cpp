// The fingerprint a replay compares: the generator's state and a hash of the screen,
// taken at every key line of a recording, so it must cost little.
#include "host/sessions/state_check.hpp"

#include <algorithm>
#include <cstring>
#include <span>

#include "host/sessions/hash_words.hpp"

namespace host {
namespace {

using hash_words::k;
using hash_words::mix;
using hash_words::word_at;
using platform::Cell;
using platform::ScreenMode;

// Four independent multiply lanes over little-endian 64-bit words: a screen of cells
// is 500 words, hashed in a fraction of a microsecond. Every step is a bijection of
// its lane, so one changed word always changes the result; the final mix spreads
// every bit of every lane.
class WordHash {
 public:
  void add(std::span<const std::uint8_t> bytes) {
    // The lanes in locals, so that they stay in registers through the loop.
    std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
    const std::uint8_t* p = bytes.data();
    std::size_t i = 0;
    for (; i + sizeof lanes_ <= bytes.size(); i += sizeof lanes_) {
      a = (a ^ word_at(p + i)) * k;
      b = (b ^ word_at(p + i + 8)) * k;
      c = (c ^ word_at(p + i + 16)) * k;
      d = (d ^ word_at(p + i + 24)) * k;
    }
    lanes_[0] = a, lanes_[1] = b, lanes_[2] = c, lanes_[3] = d;
    for (std::size_t l = 0; i < bytes.size(); i += 8, ++l) {  // the tail, zero-padded
      std::uint8_t last[8] = {};
      std::memcpy(last, bytes.data() + i, std::min<std::size_t>(8, bytes.size() - i));
      step(l, word_at(last));
    }
    step(0, bytes.size());
  }
  std::uint32_t value() const {
    std::uint64_t h = 0;
    for (std::uint64_t lane : lanes_) h = (h ^ mix(lane)) * k;
    h = mix(h);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
  }

 private:
  static constexpr std::size_t lanes = 4;
  void step(std::size_t lane, std::uint64_t word) { lanes_[lane] = (lanes_[lane] ^ word) * k; }

  std::uint64_t lanes_[lanes] = {1, 2, 3, 4};
};

static_assert(sizeof(Cell) == 2, "the cells are hashed as glyph and attribute bytes");

}  // namespace

StateCheck state_check(const platform::Machine& m) {
  WordHash h;
  const bool graphics = m.mode == ScreenMode::graphics;
  const std::uint8_t head[] = {static_cast<std::uint8_t>(graphics ? 1 : 0),
                               static_cast<std::uint8_t>(m.text.cursor_row),
                               static_cast<std::uint8_t>(m.text.cursor_col)};
  h.add(head);
  if (graphics) {
    const std::uint8_t registers[] = {m.graphics.mode_control, m.graphics.colour_select};
    h.add(m.graphics.memory);
    h.add(registers);
    h.add(m.graphics.text);
  } else {
    h.add({reinterpret_cast<const std::uint8_t*>(m.text.cells.data()), sizeof m.text.cells});
  }
  return {m.seed, h.value()};
}

}  // namespace host
