// Encoding and bounds-checked decoding of the network messages, the flat screen snapshot
// and its changes.
#include "net/protocol/protocol.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace net {

using namespace platform;
namespace {

// Builds and parses the binary messages: a type byte, a sequence number of four bytes, then a
// body, with numbers high byte first. Most makers go through Writer, while parse_message() goes
// through Reader and refuses whatever is short, out of range or followed by spare bytes. A screen
// is flattened into a snapshot and sent whole, as runs of changed bytes, or as rows of text.
// apply_changes() and apply_rows() bring a receiver's snapshot up to date, and show_snapshot()
// puts it on a Screen. A parsed message's head and body are views, so the received bytes must
// outlive them.
constexpr std::size_t run_header_size = 4;  // offset, length
// Two runs closer than this are sent as one: a run's header costs as much.
constexpr std::size_t merge_gap = run_header_size;

// Collects a message from its head on: the constructor writes the type and the sequence number, so
// type 3 with sequence number 258 begins 3, 0, 0, 1, 2.
class Writer {
 public:
  Writer(Type type, std::uint32_t seq) {
    u8(static_cast<std::uint8_t>(type));
    u32(seq);
  }
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v >> 8));
    u8(static_cast<std::uint8_t>(v));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v >> 16));
    u16(static_cast<std::uint16_t>(v));
  }
  void raw(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  // A reference that can be changed: the makers move the bytes out through it, and changes() fills
  // in its hash afterwards.
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reads forward; once anything was short, every later read fails too.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  bool u8(std::uint8_t& v) {
    if (left() < 1) return fail();
    v = b_[at_++];
    return true;
  }
  bool u16(std::uint16_t& v) {
    std::uint8_t hi = 0, lo = 0;
    if (!u8(hi) || !u8(lo)) return fail();
    v = static_cast<std::uint16_t>(hi << 8 | lo);
    return true;
  }
  bool u32(std::uint32_t& v) {
    std::uint16_t hi = 0, lo = 0;
    if (!u16(hi) || !u16(lo)) return fail();
    v = static_cast<std::uint32_t>(hi) << 16 | lo;
    return true;
  }
  bool take(std::size_t n, std::span<const std::uint8_t>& out) {
    // The length is compared with what is left and not added to at_ first, so a huge one cannot
    // wrap round and pass.
    if (left() < n) return fail();
    out = b_.subspan(at_, n);
    at_ += n;
    return true;
  }
  std::span<const std::uint8_t> rest() const { return b_.subspan(at_); }
  // Zero after a failure, which is what makes later reads of a byte or more fail. at_end() tests
  // ok_ as well, so a failed read is not taken for a clean end.
  std::size_t left() const { return ok_ ? b_.size() - at_ : 0; }
  bool at_end() const { return ok_ && at_ == b_.size(); }

 private:
  bool fail() {
    ok_ = false;
    return false;
  }
  std::span<const std::uint8_t> b_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

bool code_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool valid_role(std::uint8_t r) { return r == 1 || r == 2; }

// A token: its length, then that many letters and digits.
bool read_token(Reader& r, std::string& token) {
  std::uint8_t length = 0;
  std::span<const std::uint8_t> bytes;
  // The length is bounded before the bytes are taken. A length of 0 passes and gives an empty
  // token: a welcome may carry one, while hello refuses it itself.
  if (!r.u8(length) || length > max_token_length || !r.take(length, bytes)) return false;
  token.assign(bytes.begin(), bytes.end());
  return std::all_of(token.begin(), token.end(), code_char);
}

void write_text(Writer& w, std::string_view text, std::size_t most) {
  // Longer text is cut without notice. The length goes out as one byte, so `most` must not be
  // above 255.
  const std::size_t length = std::min(text.size(), most);
  w.u8(static_cast<std::uint8_t>(length));
  for (std::size_t i = 0; i < length; ++i) w.u8(static_cast<std::uint8_t>(text[i]));
}

}  // namespace

namespace {

// The snapshot's bytes from a screen, at `into` (snapshot::size of them).
void write_snapshot(const Screen& m, std::uint8_t* into) {
  const ScreenHead head = take_head(m);
  std::copy(head.begin(), head.end(), into);
  // The cells are copied as they lie in memory, and show_snapshot() reads each pair as glyph, then
  // attribute. Cell has to keep that order as well as its size.
  static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>);
  std::memcpy(into + snapshot::text_cells, m.text.cells.data(), sizeof m.text.cells);
  std::copy(m.graphics.memory.begin(), m.graphics.memory.end(), into + snapshot::graphics_memory);
  std::copy(m.graphics.text.begin(), m.graphics.text.end(), into + snapshot::graphics_text);
}

constexpr std::size_t message_head = 5;  // type, seq

void write_message_head(std::uint8_t* into, Type type, std::uint32_t seq) {
  into[0] = static_cast<std::uint8_t>(type);
  // The shifts are 24, 16, 8 and 0, so the high byte comes first, as Writer::u32() writes it and
  // Reader::u32() reads it.
  for (int i = 0; i < 4; ++i) into[1 + i] = static_cast<std::uint8_t>(seq >> (24 - 8 * i));
}

}  // namespace

ScreenHead take_head(const Screen& m) {
  ScreenHead head{};
  head[snapshot::mode] = m.mode == ScreenMode::graphics ? 1 : 0;
  head[snapshot::cursor_row] = static_cast<std::uint8_t>(m.text.cursor_row);
  head[snapshot::cursor_col] = static_cast<std::uint8_t>(m.text.cursor_col);
  head[snapshot::cursor_shown] = m.text.cursor_shown ? 1 : 0;
  head[snapshot::mode_control] = m.graphics.mode_control;
  head[snapshot::colour_select] = m.graphics.colour_select;
  return head;
}

ScreenSnapshot take_snapshot(const Screen& m) {
  ScreenSnapshot snap;
  write_snapshot(m, snap.data());
  return snap;
}

void show_snapshot(Screen& m, const ScreenSnapshot& snap) {
  m.mode = snap[snapshot::mode] == 1 ? ScreenMode::graphics : ScreenMode::text;
  // The cursor stays on the screen whatever the snapshot says: the front ends index by it.
  m.text.cursor_row = std::clamp<int>(snap[snapshot::cursor_row], 1, TextScreen::rows);
  // The column may stand one past the last, at cols + 1; the row may not.
  m.text.cursor_col = std::clamp<int>(snap[snapshot::cursor_col], 1, TextScreen::cols + 1);
  m.text.cursor_shown = snap[snapshot::cursor_shown] != 0;
  m.graphics.mode_control = snap[snapshot::mode_control];
  m.graphics.colour_select = snap[snapshot::colour_select];
  std::size_t at = snapshot::text_cells;
  for (Cell& c : m.text.cells) {
    c.glyph = snap[at++];
    c.attribute = snap[at++];
  }
  // The cells above were written directly, so the rows are marked here, or whoever goes by the
  // marks would miss the change.
  mark_rows_written(m, RowMarks::everything);
  std::copy_n(snap.begin() + snapshot::graphics_memory, m.graphics.memory.size(),
              m.graphics.memory.begin());
  std::copy_n(snap.begin() + snapshot::graphics_text, m.graphics.text.size(),
              m.graphics.text.begin());
}

std::string refusal_text(Refusal r, std::uint16_t host_version) {
  // There is no default, so a compiler can warn of a reason without a text. The return at the end
  // serves a value outside the enumerators.
  switch (r) {
    case Refusal::version:
      // The side with the lower number is told to update: a host at 3 and a program at 4 give "the
      // host's".
      return "the host speaks network protocol version " + std::to_string(host_version) +
             " and this program version " + std::to_string(protocol_version) + ": update " +
             (host_version < protocol_version ? "the host's" : "this") +
             " ironpitbrawler so that both are the same version";
    case Refusal::code: return "the host refused the join code";
    case Refusal::too_soon:
      return "the host refused: a wrong code came from here a moment ago; try again in a few "
             "seconds";
    case Refusal::full:
      return "the game is full (it has its player, or all its spectators); --watch to watch it";
    case Refusal::no_room:
      return "there is no room of that code on this server (it may have ended, or the server "
             "restarted): make a new one";
    case Refusal::busy:
      return "the server makes no more rooms just now (too many, or too many from here); try "
             "again in a minute";
    case Refusal::stopping: return "the server is restarting; try again in a minute";
  }
  return "the host refused";
}

// Each case reads its fields in the order in which the matching maker writes them, so a change to
// a maker has to be made here too. Nothing is returned unless every field passed and no byte is
// left over.
std::optional<Message> parse_message(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  Message msg;
  std::uint8_t type = 0;
  if (!r.u8(type) || !r.u32(msg.seq)) return std::nullopt;
  // The value may be no known type yet; the default case refuses those.
  msg.type = static_cast<Type>(type);
  std::uint8_t u = 0;
  switch (msg.type) {
    case Type::hello: {
      std::span<const std::uint8_t> m, code;
      std::uint8_t length = 0;
      if (!r.take(magic.size(), m) || !std::equal(m.begin(), m.end(), magic.begin()))
        return std::nullopt;
      if (!r.u16(msg.version) || !r.u8(u) || !valid_role(u) || !r.u8(length)) return std::nullopt;
      msg.role = static_cast<Role>(u);
      // The length is bounded first, so a sender cannot make the code longer than max_code_length.
      if (length > max_code_length || !r.take(length, code)) return std::nullopt;
      msg.code.assign(code.begin(), code.end());
      if (!std::all_of(msg.code.begin(), msg.code.end(), code_char)) return std::nullopt;
      // A seat's token, when one follows, is never empty.
      if (r.left() > 0 && (!read_token(r, msg.token) || msg.token.empty())) return std::nullopt;
      break;
    }
    case Type::keys: {
      std::uint8_t count = 0;
      if (!r.u8(count) || count == 0 || count > max_keys_per_message) return std::nullopt;
      for (int i = 0; i < count; ++i) {
        Key k;
        std::span<const std::uint8_t> b;
        // Bounds the copy into k.bytes. One byte 65 passes, and so does the pair 0, 72; a lone 0
        // and the pair 65, 66 are refused below.
        if (!r.u8(k.length) || k.length < 1 || k.length > 2 || !r.take(k.length, b))
          return std::nullopt;
        std::memcpy(k.bytes.data(), b.data(), k.length);
        // An extended key is NUL and a scan code; NUL alone is no key.
        if ((k.length == 2) != (k.bytes[0] == '\0')) return std::nullopt;
        msg.keys.push_back(k);
      }
      break;
    }
    case Type::resend:
    case Type::beep: break;
    case Type::ping:
    case Type::pong:
      if (!r.u32(msg.stamp)) return std::nullopt;
      break;
    case Type::welcome:
      if (!r.u16(msg.version) || !r.u8(u) || !valid_role(u)) return std::nullopt;
      msg.role = static_cast<Role>(u);
      // Bytes after the role make it a room server's welcome; without them it is a plain host's.
      // The two forms of welcome_message() are told apart by this alone.
      if (r.left() > 0) {
        std::uint8_t seat = 0, length = 0;
        std::span<const std::uint8_t> code;
        if (!r.u8(seat) || seat > 2 || !r.u8(length) || length > max_code_length ||
            !r.take(length, code) || !read_token(r, msg.token))
          return std::nullopt;
        msg.room = true;
        msg.seat = seat;
        msg.code.assign(code.begin(), code.end());
        if (!std::all_of(msg.code.begin(), msg.code.end(), code_char)) return std::nullopt;
      }
      break;
    case Type::notice: {
      std::uint8_t final = 0, length = 0;
      std::span<const std::uint8_t> text;
      // 0: a line, 1: the last word, 2: the last word, an offer to play again
      if (!r.u8(final) || final > 2 || !r.u8(length) || length > max_notice_length ||
          !r.take(length, text))
        return std::nullopt;
      // A 2 sets both flags: the offer to play again is a last word too.
      msg.final = final != 0;
      msg.again = final == 2;
      msg.text.assign(text.begin(), text.end());
      // Plain printable ASCII only: it is shown as it is.
      if (!std::all_of(msg.text.begin(), msg.text.end(),
                       [](char c) { return c >= ' ' && c <= '~'; }))
        return std::nullopt;
      break;
    }
    case Type::refused:
      // The bound is the number of reasons in refusal_text(). A new reason needs it raised, or its
      // message is dropped as malformed.
      if (!r.u16(msg.version) || !r.u8(u) || u < 1 || u > 7) return std::nullopt;
      msg.reason = static_cast<Refusal>(u);
      break;
    case Type::whole:
      if (!r.take(snapshot::size, msg.body)) return std::nullopt;
      break;
    case Type::changes:
      if (!r.u32(msg.hash)) return std::nullopt;
      // Only an empty body is refused here; the runs themselves are checked by apply_changes().
      msg.body = r.rest();
      if (msg.body.empty()) return std::nullopt;
      // Moves the reader past the runs, or the test for leftover bytes would refuse the message.
      r.take(msg.body.size(), msg.body);
      break;
    case Type::rows: {
      // The head, then the mask, then exactly one row of cells for each bit.
      if (!r.take(snapshot::text_cells, msg.head) || msg.head[snapshot::mode] > 1 ||
          !r.u32(msg.rows) || (msg.rows & ~TextScreen::all_rows) != 0 ||
          !r.take(static_cast<std::size_t>(std::popcount(msg.rows)) * row_size, msg.body))
        return std::nullopt;
      break;
    }
    default: return std::nullopt;
  }
  if (!r.at_end()) return std::nullopt;
  return msg;
}

std::vector<std::uint8_t> hello_message(std::uint32_t seq, std::uint16_t version, Role role,
                                        std::string_view code, std::string_view token) {
  Writer w(Type::hello, seq);
  w.raw(magic);
  w.u16(version);
  w.u8(static_cast<std::uint8_t>(role));
  write_text(w, code, max_code_length);
  // An empty token is left out altogether, since parse_message() refuses a hello that carries one
  // of length 0.
  if (!token.empty()) write_text(w, token, max_token_length);
  return std::move(w.bytes());
}

std::vector<std::uint8_t> keys_message(std::uint32_t seq, std::span<const Key> keys) {
  Writer w(Type::keys, seq);
  // Keys past the limit are dropped, so a caller with more has to split them over several
  // messages. No keys at all give a count of 0, which parse_message() refuses.
  const std::size_t count = std::min(keys.size(), max_keys_per_message);
  w.u8(static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    w.u8(keys[i].length);
    for (std::uint8_t j = 0; j < keys[i].length; ++j)
      w.u8(static_cast<std::uint8_t>(keys[i].bytes[j]));
  }
  return std::move(w.bytes());
}

std::vector<std::uint8_t> simple_message(Type type, std::uint32_t seq) {
  // The temporary Writer lives until the end of the full expression, so its bytes can still be
  // moved into the result.
  return std::move(Writer(type, seq).bytes());
}

std::vector<std::uint8_t> stamp_message(Type type, std::uint32_t seq, std::uint32_t stamp) {
  Writer w(type, seq);
  w.u32(stamp);
  return std::move(w.bytes());
}

std::vector<std::uint8_t> welcome_message(std::uint32_t seq, Role role) {
  Writer w(Type::welcome, seq);
  w.u16(protocol_version);
  w.u8(static_cast<std::uint8_t>(role));
  return std::move(w.bytes());
}

std::vector<std::uint8_t> welcome_message(std::uint32_t seq, Role role, const RoomWelcome& room) {
  Writer w(Type::welcome, seq);
  w.u16(protocol_version);
  w.u8(static_cast<std::uint8_t>(role));
  w.u8(static_cast<std::uint8_t>(room.seat));
  write_text(w, room.room, max_code_length);
  write_text(w, room.token, max_token_length);
  return std::move(w.bytes());
}

std::vector<std::uint8_t> notice_message(std::uint32_t seq, bool final, std::string_view text) {
  Writer w(Type::notice, seq);
  w.u8(final ? 1 : 0);
  write_text(w, text, max_notice_length);
  return std::move(w.bytes());
}

std::vector<std::uint8_t> again_message(std::uint32_t seq, std::string_view text) {
  Writer w(Type::notice, seq);
  w.u8(2);
  write_text(w, text, max_notice_length);
  return std::move(w.bytes());
}

void restamp(std::vector<std::uint8_t>& message, std::uint32_t seq) {
  // Anything shorter than a head has no sequence number to replace and is left as it is. In the
  // rest only bytes 1 to 4 change, so a finished message can be used again under another number.
  if (message.size() < 5) return;
  for (int i = 0; i < 4; ++i)
    message[static_cast<std::size_t>(1 + i)] = static_cast<std::uint8_t>(seq >> (24 - 8 * i));
}

std::vector<std::uint8_t> refused_message(std::uint32_t seq, Refusal reason) {
  Writer w(Type::refused, seq);
  w.u16(protocol_version);
  w.u8(static_cast<std::uint8_t>(reason));
  return std::move(w.bytes());
}

std::vector<std::uint8_t> whole_message(std::uint32_t seq, const ScreenSnapshot& snap) {
  Writer w(Type::whole, seq);
  w.raw(snap);
  return std::move(w.bytes());
}

void whole_message(std::vector<std::uint8_t>& out, std::uint32_t seq, const Screen& m) {
  // clear() keeps the vector's storage, so a caller that passes the same one each time does not
  // allocate again. Emptied first, the old bytes need not be moved if it has to grow.
  out.clear();
  out.resize(message_head + snapshot::size);
  write_message_head(out.data(), Type::whole, seq);
  write_snapshot(m, out.data() + message_head);
}

void rows_message(std::vector<std::uint8_t>& out, std::uint32_t seq, const Screen& m,
                  std::uint32_t rows) {
  // Bits beyond the screen's rows are dropped: they would read past the cells below, and
  // parse_message() refuses them.
  rows &= TextScreen::all_rows;
  out.clear();
  // Has to match what is written below to the byte, because `at` moves through the buffer without
  // a check.
  out.resize(message_head + snapshot::text_cells + 4 +
             static_cast<std::size_t>(std::popcount(rows)) * row_size);
  std::uint8_t* at = out.data();
  write_message_head(at, Type::rows, seq);
  at += message_head;
  const ScreenHead head = take_head(m);
  at = std::copy(head.begin(), head.end(), at);
  for (int i = 0; i < 4; ++i) *at++ = static_cast<std::uint8_t>(rows >> (24 - 8 * i));
  // left & (left - 1) clears the lowest set bit: 0b10100 gives row 2, then 0b10000 gives row 4,
  // then 0 ends the loop. Rows go out from the top down, the order in which apply_rows() takes
  // them.
  for (std::uint32_t left = rows; left != 0; left &= left - 1) {
    const auto row = static_cast<std::size_t>(std::countr_zero(left));
    std::memcpy(at, &m.text.cells[row * TextScreen::cols], row_size);
    at += row_size;
  }
}

namespace {

// Writes the runs that turn `before` into `after`, or returns an empty vector when the two are
// equal. `hash` is called at most once, on `after`, and not at all without a change.
template <class Hash>
std::vector<std::uint8_t> changes(std::uint32_t seq, const ScreenSnapshot& before,
                                  const ScreenSnapshot& after, Hash&& hash) {
  Writer w(Type::changes, seq);
  w.u32(0);  // the hash, once something changed
  // The head and the space for the hash come to 9 bytes. A message still of that size at the end
  // has no runs, and the hash goes into the four bytes before start.
  const std::size_t start = w.bytes().size();
  std::size_t i = 0;
  while (i < after.size()) {
    if (before[i] == after[i]) {
      // Most of a screen stays as it was: equal stretches are passed eight bytes a step.
      while (i + 8 <= after.size() && std::memcmp(&before[i], &after[i], 8) == 0) i += 8;
      while (i < after.size() && before[i] == after[i]) ++i;
      continue;
    }
    // A run from i to the last differing byte that no gap of merge_gap equal bytes splits.
    std::size_t end = i + 1, same = 0;
    // With D for a differing byte and E for an equal one, D E E E D is one run of 5, 9 bytes with
    // its header, where two runs would take 10. In D E E E E D the gap reaches 4, the loop stops
    // with end after the first D, and the second D becomes a run of its own.
    for (std::size_t j = end; j < after.size() && same < merge_gap; ++j) {
      if (before[j] == after[j]) {
        ++same;
      } else {
        same = 0;
        end = j + 1;
      }
    }
    // The offset and the length have 16 bits each, which needs a snapshot of at most 65535 bytes.
    w.u16(static_cast<std::uint16_t>(i));
    w.u16(static_cast<std::uint16_t>(end - i));
    w.raw(std::span(after).subspan(i, end - i));
    i = end;
  }
  if (w.bytes().size() == start) return {};
  const std::uint32_t h = hash(after);
  for (std::size_t i = 0; i < 4; ++i)
    w.bytes()[start - 4 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
  return std::move(w.bytes());
}

}  // namespace

std::vector<std::uint8_t> changes_message(std::uint32_t seq, const ScreenSnapshot& before,
                                          const ScreenSnapshot& after) {
  return changes(seq, before, after, snapshot_hash);
}

std::vector<std::uint8_t> changes_message(std::uint32_t seq, const ScreenSnapshot& before,
                                          const ScreenSnapshot& after, SnapshotHasher& hasher) {
  return changes(seq, before, after, hasher);
}

bool apply_changes(ScreenSnapshot& snap, std::span<const std::uint8_t> runs) {
  Reader r(runs);
  // Runs are written as they are read, so when a later one is bad the result is false with the
  // earlier ones already in snap. The caller cannot go on using it as the sender's screen.
  while (r.left() > 0) {
    std::uint16_t offset = 0, length = 0;
    std::span<const std::uint8_t> bytes;
    if (!r.u16(offset) || !r.u16(length) || length == 0) return false;
    // The offset is tested first, so the subtraction cannot go below zero. In a snapshot of 100
    // bytes, offset 98 takes a length of 2 but not 3.
    if (offset >= snap.size() || length > snap.size() - offset || !r.take(length, bytes))
      return false;
    std::copy(bytes.begin(), bytes.end(), snap.begin() + offset);
  }
  return r.at_end();
}

bool apply_rows(ScreenSnapshot& snap, const Message& msg) {
  // Everything is tested before the first write, so a refused message leaves snap untouched,
  // unlike in apply_changes(). The mode must be the one snap already has, because rows carry text
  // cells and no graphics memory.
  if (msg.type != Type::rows || msg.head.size() != snapshot::text_cells ||
      msg.head[snapshot::mode] != snap[snapshot::mode] || (msg.rows & ~TextScreen::all_rows) != 0 ||
      msg.body.size() != static_cast<std::size_t>(std::popcount(msg.rows)) * row_size)
    return false;
  // The head fills the snapshot's first bytes, up to text_cells, so it is copied to the start.
  std::copy(msg.head.begin(), msg.head.end(), snap.begin());
  const std::uint8_t* from = msg.body.data();
  for (std::uint32_t left = msg.rows; left != 0; left &= left - 1) {
    const auto row = static_cast<std::size_t>(std::countr_zero(left));
    std::memcpy(&snap[snapshot::text_cells + row * row_size], from, row_size);
    from += row_size;
  }
  return true;
}

std::string make_join_code(std::uint64_t entropy) {
  std::string code;
  for (std::size_t i = 0; i < min_code_length; ++i) {
    code += code_symbols[entropy % code_symbols.size()];
    entropy /= code_symbols.size();
  }
  return code;
}

std::optional<std::string> normal_join_code(std::string_view typed, std::size_t min_length) {
  constexpr std::string_view blanks = " \t";
  // Text of blanks alone finds npos, which min() turns into the whole size, so all of it is
  // removed.
  typed.remove_prefix(std::min(typed.find_first_not_of(blanks), typed.size()));
  // On empty text npos + 1 wraps to 0, and nothing is removed.
  typed.remove_suffix(typed.size() - std::min(typed.find_last_not_of(blanks) + 1, typed.size()));
  std::string plain;
  for (char c : typed) {
    // Dashes may stand anywhere and do not count towards the length: "abcd-2345" gives ABCD2345, 8
    // symbols.
    if (c == '-') continue;
    const char u = upper(c);
    // The size is tested before a symbol is added, so one symbol more than max_code_length refuses
    // the text and does not cut it.
    if (code_symbols.find(u) == std::string_view::npos || plain.size() == max_code_length)
      return std::nullopt;
    plain += u;
  }
  if (plain.size() < min_length) return std::nullopt;
  return plain;
}

std::string shown_join_code(std::string_view plain) {
  std::string shown;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // The test for i > 0 keeps a dash from the front: ABCD2345XY is shown as ABCD-2345-XY.
    // normal_join_code() skips the dashes, so the shown form can be typed back.
    if (i > 0 && i % 4 == 0) shown += '-';
    shown += plain[i];
  }
  return shown;
}

}  // namespace net
