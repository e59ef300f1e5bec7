// The network play protocol: the messages between a host and its joiners, the screen
// as one flat snapshot, and the changes from one snapshot to the next. Plain bytes, no
// sockets; every reader checks its bounds and refuses what does not add up.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"

namespace net {

// 2: a ping and its answer for the round trip (a WebSocket has no round trip of its own).
// 3: rooms: a seat's token in the hello and the welcome, notices, more refusals.
// 4: rows: the text rows written since the last screen, whole, with the screen's head.
constexpr std::uint16_t protocol_version = 4;
constexpr std::uint16_t default_port = 24737;
// The first bytes of a hello, so that another program's traffic is told apart.
constexpr std::array<std::uint8_t, 4> magic = {'I', 'P', 'B', 'N'};
constexpr std::size_t max_code_length = 16;
constexpr std::size_t min_code_length = 8;  // a code given by hand; a fresh one has 8
constexpr std::size_t max_keys_per_message = platform::Keyboard::capacity;
constexpr int max_spectators = 8;
constexpr std::size_t max_token_length = 32;
constexpr std::size_t max_notice_length = 200;

// What the machine shows, flattened: mode, cursor and ports, the text cells, the
// graphics memory and the characters printed on the graphics screen.
namespace snapshot {
constexpr std::size_t mode = 0, cursor_row = 1, cursor_col = 2, cursor_shown = 3;
constexpr std::size_t mode_control = 4, colour_select = 5, text_cells = 6;
constexpr std::size_t graphics_memory =
    text_cells + platform::TextScreen::rows * platform::TextScreen::cols * 2;
constexpr std::size_t graphics_text = graphics_memory + platform::GraphicsScreen::memory_size;
constexpr std::size_t size =
    graphics_text + platform::GraphicsScreen::text_cols * platform::GraphicsScreen::text_rows;
}  // namespace snapshot
using ScreenSnapshot = std::array<std::uint8_t, snapshot::size>;
// The head: the bytes before the text cells (mode, cursor, the two registers).
using ScreenHead = std::array<std::uint8_t, snapshot::text_cells>;
constexpr std::size_t row_size = platform::TextScreen::cols * 2;  // a text row's cells
// The largest message either side sends: a whole screen, or changes to all of it (a run
// costs its 4-byte header only where 4 unchanged bytes split it from the last).
constexpr std::size_t max_message_size = snapshot::size + 64;

ScreenSnapshot take_snapshot(const platform::Screen& m);
ScreenHead take_head(const platform::Screen& m);
// Puts a snapshot on a screen (the joiner's copy of the host's).
void show_snapshot(platform::Screen& m, const ScreenSnapshot& snap);
std::uint32_t snapshot_hash(const ScreenSnapshot& snap);  // FNV-1a over every byte

// snapshot_hash's figure for a run of snapshots, quicker while their graphics part stays
// as it is (as it does under a text screen). FNV-1a's lowest 8 bits follow from their
// own past and the bytes alone, and the rest of a step only adds and multiplies; so
// hashing a fixed stretch from a state h gives h * prime^length plus a sum that only h's
// low byte decides. That sum is kept for each low byte met, until the graphics change.
class SnapshotHasher {
 public:
  std::uint32_t operator()(const ScreenSnapshot& snap);

 private:
  static constexpr std::size_t head = snapshot::graphics_memory;  // hashed every time
  std::array<std::uint8_t, snapshot::size - head> tail_{};        // what the sums are for
  std::array<std::uint32_t, 256> sum_{};
  std::bitset<256> known_;
};

enum class Role : std::uint8_t { player = 1, spectator = 2 };

enum class Refusal : std::uint8_t {
  version = 1,   // the other side speaks another protocol version
  code = 2,      // wrong join code
  too_soon = 3,  // a wrong code came from this address a moment ago
  full = 4,      // the game has its player (or all its spectators)
  no_room = 5,   // a room server has no room of that code (any more)
  busy = 6,      // a room server makes no more rooms now, or no more for this address
  stopping = 7,  // the room server is restarting
};
// A sentence for the joiner's user.
std::string refusal_text(Refusal r, std::uint16_t host_version);

enum class Type : std::uint8_t {
  // joiner to host
  hello = 1,   // magic, version, role, code, and a seat's token
  keys = 2,    // up to 15 keys, each 1 or 2 bytes
  resend = 3,  // the joiner's screen does not match: send the whole screen
  ping = 4,    // a stamp for the host to answer
  // host to joiner
  welcome = 16,  // version, role; in a room its seat, code and the seat's token
  refused = 17,  // version, reason
  whole = 18,    // the whole snapshot
  changes = 19,  // runs of changed bytes and the hash of the snapshot they make
  beep = 20,
  pong = 21,    // the ping's stamp, back
  notice = 22,  // a line for the user; a final one says why the host lets it go (or, in a
                // room whose game is over, that a player asks to play again there)
  rows = 23,    // the head, a mask of text rows and each such row's cells: no hash
};

// A message's keys, kept in the message itself: a message of keys costs no allocation.
class MessageKeys {
 public:
  void push_back(const platform::Key& k) {  // the parser keeps to the capacity
    if (count_ < keys_.size()) keys_[count_++] = k;
  }
  const platform::Key* data() const { return keys_.data(); }
  const platform::Key* begin() const { return keys_.data(); }
  const platform::Key* end() const { return keys_.data() + count_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const platform::Key& operator[](std::size_t i) const { return keys_[i]; }

 private:
  std::array<platform::Key, max_keys_per_message> keys_{};
  std::size_t count_ = 0;
};

// One decoded message. Every message starts with its type and a sequence number that
// grows by at least one from message to message on each side.
struct Message {
  Type type = Type::beep;
  std::uint32_t seq = 0;
  std::uint16_t version = 0;           // hello, welcome, refused
  Role role = Role::player;            // hello, welcome
  Refusal reason = Refusal::version;   // refused
  std::string code;                    // hello; welcome: the room's
  std::string token;                   // hello, welcome: the seat's token, or ""
  int seat = 0;                        // welcome in a room: 1, 2, or 0 for a watcher
  bool room = false;                   // welcome: from a room server
  std::string text;                    // notice
  bool final = false;                  // notice
  bool again = false;                  // notice, final: a player plays again in the room
  MessageKeys keys;                    // keys
  std::uint32_t hash = 0;              // changes
  std::uint32_t stamp = 0;             // ping, pong
  std::uint32_t rows = 0;              // rows: bit (row - 1) for each row that follows
  std::span<const std::uint8_t> head;  // rows: the snapshot's head
  std::span<const std::uint8_t> body;  // whole: the snapshot; changes: the runs; rows: cells
};

// nullopt for anything malformed: unknown type, short, long, out of range.
std::optional<Message> parse_message(std::span<const std::uint8_t> bytes);
// The message points into its bytes: a temporary buffer would leave it dangling.
std::optional<Message> parse_message(std::vector<std::uint8_t>&&) = delete;

// Encoders; seq is the sender's next sequence number.
std::vector<std::uint8_t> hello_message(std::uint32_t seq, std::uint16_t version, Role role,
                                        std::string_view code, std::string_view token = {});
std::vector<std::uint8_t> keys_message(std::uint32_t seq, std::span<const platform::Key> keys);
std::vector<std::uint8_t> simple_message(Type type, std::uint32_t seq);  // resend, beep
std::vector<std::uint8_t> stamp_message(Type type, std::uint32_t seq,
                                        std::uint32_t stamp);  // ping, pong
std::vector<std::uint8_t> welcome_message(std::uint32_t seq, Role role);
// A room's welcome: the seat taken (0: watching), the room's code and the seat's token.
struct RoomWelcome {
  int seat = 0;
  std::string room;
  std::string token;
};
std::vector<std::uint8_t> welcome_message(std::uint32_t seq, Role role, const RoomWelcome& room);
std::vector<std::uint8_t> notice_message(std::uint32_t seq, bool final, std::string_view text);
// A room's final notice to a player of the game before, once another plays again there.
std::vector<std::uint8_t> again_message(std::uint32_t seq, std::string_view text);
// Gives an encoded message another sequence number (a message made on one thread and
// numbered on the one that sends it).
void restamp(std::vector<std::uint8_t>& message, std::uint32_t seq);
std::vector<std::uint8_t> refused_message(std::uint32_t seq, Refusal reason);
std::vector<std::uint8_t> whole_message(std::uint32_t seq, const ScreenSnapshot& snap);
// Into `out` (cleared first; its capacity kept), straight from the screen.
void whole_message(std::vector<std::uint8_t>& out, std::uint32_t seq, const platform::Screen& m);
// The screen's head and the cells of each row in `rows` (a row mask), into `out` as above.
void rows_message(std::vector<std::uint8_t>& out, std::uint32_t seq, const platform::Screen& m,
                  std::uint32_t rows);
// The changes from `before` to `after`; empty when nothing changed.
std::vector<std::uint8_t> changes_message(std::uint32_t seq, const ScreenSnapshot& before,
                                          const ScreenSnapshot& after);
std::vector<std::uint8_t> changes_message(std::uint32_t seq, const ScreenSnapshot& before,
                                          const ScreenSnapshot& after, SnapshotHasher& hasher);

// Applies a changes body to a snapshot; false (the snapshot possibly half changed) when a
// run leaves the snapshot or the body does not end with its last run.
bool apply_changes(ScreenSnapshot& snap, std::span<const std::uint8_t> runs);
// Puts a parsed rows message on a snapshot: its head and its rows. False (the snapshot
// as it was) for another message, or one of another mode than the snapshot's: the
// mode changes only with a whole screen.
bool apply_rows(ScreenSnapshot& snap, const Message& rows);

// Join codes are symbols from 2-9 and A-Z without I and O (32 of them, so that none is
// read as another): a fresh one has 8, about 40 bits.
constexpr std::string_view code_symbols = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
std::string make_join_code(std::uint64_t entropy);
// A code as typed (any case, '-' anywhere, blanks around it) in its plain form, capitals
// and digits; nullopt unless it has min_length to max_code_length symbols and nothing else.
std::optional<std::string> normal_join_code(std::string_view typed,
                                            std::size_t min_length = min_code_length);
// A plain code as shown: groups of 4, "K7QZ-P3MA".
std::string shown_join_code(std::string_view plain);

}  // namespace net
