// Format 4's check: each text row hashed alone, the rows' hashes summed by their
// places' weights, the sum and the cursor hashed together; a checker hashes again only
// the rows marked written since its last check, and changes the sum by their change.
#include "host/sessions/row_state_check.hpp"

#include <bit>
#include <stdexcept>

#include "host/sessions/hash_words.hpp"

namespace host {
namespace {

using platform::Machine;
using platform::ScreenMode;
using platform::TextScreen;

// The set of the screen's row marks the checkers keep; the match loop's drawers keep
// the others.
constexpr int check_marks = platform::RowMarks::sets - 1;

using hash_words::k;
using hash_words::mix;
using hash_words::word_at;

// Each step is a bijection of its lane; the turn carries the top bits of one word
// into the low bits that the next multiply spreads, so that two changes in one lane
// never cancel as they could in the top bit of a bare multiply.
inline std::uint64_t step(std::uint64_t lane, std::uint64_t word) {
  return std::rotl((lane ^ word) * k, 31);
}

// Four lanes into one: each lane's own multiplier keeps them apart.
inline std::uint64_t fold(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
  return mix(a * 0xD6E8FEB86659FD93u + b * 0xC2B2AE3D27D4EB4Fu + c * 0x165667B19E3779F9u +
             d * 0x27D4EB2F165667C5u);
}

// The weight of row r (0-based) in the screen's sum: odd, and another for every row.
constexpr std::uint64_t row_weight(std::size_t r) { return (2 * r + 1) * k; }

static_assert(sizeof(platform::Cell) == 2, "the cells are hashed as glyph and attribute bytes");
constexpr std::size_t row_bytes = TextScreen::cols * sizeof(platform::Cell);
static_assert(row_bytes % 32 == 0, "a row is whole steps of the four lanes");

// Row `row` (1-based): its 160 bytes of glyphs and attributes, in four lanes that start
// apart for each row.
std::uint64_t row_hash(const TextScreen& t, int row) {
  const auto* p = reinterpret_cast<const unsigned char*>(&t.at(row, 1));
  std::uint64_t a = static_cast<std::uint64_t>(row), b = ~a, c = a * k, d = ~c;
  for (std::size_t i = 0; i < row_bytes; i += 32) {
    a = step(a, word_at(p + i));
    b = step(b, word_at(p + i + 8));
    c = step(c, word_at(p + i + 16));
    d = step(d, word_at(p + i + 24));
  }
  return fold(a, b, c, d);
}

// The sum of the rows' hashes, each by its row's weight: a row that changes changes
// the sum by its own difference alone.
std::uint64_t rows_sum(const std::array<std::uint64_t, TextScreen::rows>& rows) {
  std::uint64_t sum = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) sum += row_weight(r) * rows[r];
  return sum;
}

// The rows' sum and the cursor.
std::uint32_t screen_value(const TextScreen& t, std::uint64_t sum) {
  const auto cursor =
      static_cast<std::uint64_t>(t.cursor_row) << 8 | static_cast<std::uint64_t>(t.cursor_col);
  const std::uint64_t h = mix(sum + mix(cursor ^ k));
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

StateCheck row_state_check(const Machine& m) {
  if (m.mode == ScreenMode::graphics) return state_check(m);
  std::array<std::uint64_t, TextScreen::rows> rows;
  for (int r = 1; r <= TextScreen::rows; ++r)
    rows[static_cast<std::size_t>(r - 1)] = row_hash(m.text, r);
  return {m.seed, screen_value(m.text, rows_sum(rows))};
}

StateCheck RowStateChecker::operator()(const Machine& m) {
  if (m.mode == ScreenMode::graphics) {
    machine_ = nullptr;
    return state_check(m);
  }
  std::uint32_t written = platform::rows_written(m, check_marks, this);
  if (machine_ != &m) written = platform::RowMarks::all;
  if (written == platform::RowMarks::all) {
    for (int r = 0; r < TextScreen::rows; ++r)
      rows_[static_cast<std::size_t>(r)] = row_hash(m.text, r + 1);
    sum_ = rows_sum(rows_);
  } else {
    for (; written != 0; written &= written - 1) {
      const auto r = static_cast<std::size_t>(std::countr_zero(written));
      const std::uint64_t now = row_hash(m.text, static_cast<int>(r) + 1);
      sum_ += row_weight(r) * (now - rows_[r]);  // modulo 2^64, as the sum is
      rows_[r] = now;
    }
  }
  // The set of marks is this checker's alone: clearing it changes nothing that the
  // game or a front end sees.
  platform::keep_rows(const_cast<Machine&>(m), check_marks, this);
  machine_ = &m;
  const StateCheck check{m.seed, screen_value(m.text, sum_)};
#ifndef NDEBUG
  // Debug builds (the sanitizers' tests) hold every check to the rows worked out anew.
  if (check != row_state_check(m))
    throw std::logic_error("the screen's row marks missed a write: a row check kept a stale row");
#endif
  return check;
}

}  // namespace host
