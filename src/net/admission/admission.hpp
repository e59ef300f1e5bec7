// Admission: who may hold a place at a host, and what each place may cost it. No
// sockets here: a transport (the ENet host, a WebSocket host) names its connections by
// ids and addresses of its own, tells this table what happens, and does what it says.
//
// - A connection that has not greeted within the deadline is dropped; one that was
//   refused gets a moment to hear why, then goes too.
// - Connections not yet let in share a small cap of their own, and a few per address,
//   so they never take a player's or a watcher's place: a transport sizes itself to
//   capacity(). When the cap is full, a newcomer from an address of good standing takes
//   the place of one refused, or from an address that kept a place without greeting or
//   gave a wrong code lately, or of one that kept it a second without greeting (whose
//   address then loses its standing).
// - After a wrong code its address waits a moment before its next code is looked at.
// - What is queued for one peer is capped (the transport drops a peer over it), and a
//   whole screen goes to a peer at most once an interval; more asks are kept as one.
//
// A transport's part, each turn of its loop: may_enter() before it gives a new connection
// a place (dropping `evict` first), entered() once it holds one, greet() on its hello,
// left() when it goes; overdue() and wholes_due() every turn; queued() for every message
// handed to the connection and delivered() when it is gone out; ask_whole() on a resend.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/protocol/protocol.hpp"

namespace net {

// Addresses, each with the time it was last set: forgotten in that order once older than
// `keep`, or oldest first beyond `most` of them. Setting and looking up cost the same
// however many there are.
class AddressTimes {
 public:
  using Clock = std::chrono::steady_clock;
  AddressTimes(std::chrono::milliseconds keep, std::size_t most) : keep_(keep), most_(most) {}
  void set(const std::string& address, Clock::time_point now);
  // When it was set, if that is less than `keep` ago.
  std::optional<Clock::time_point> get(const std::string& address, Clock::time_point now) const;
  std::size_t size() const { return times_.size(); }

 private:
  void forget_oldest();
  std::chrono::milliseconds keep_;
  std::size_t most_;
  std::unordered_map<std::string, Clock::time_point> times_;
  std::deque<std::pair<Clock::time_point, std::string>> order_;  // oldest first
};

// What one peer may cost whoever serves it, over every transport: ENet, the host's
// WebSocket and the rooms'.
struct PeerLimits {
  std::size_t max_message = 256;  // a joiner's messages are all far smaller
  std::chrono::milliseconds greeting_deadline{3000};
  // Sent to one peer and not yet delivered; past either it cannot keep up.
  std::size_t max_queued_bytes = 512 * 1024;
  std::size_t max_queued_messages = 4096;
};

struct AdmissionLimits : PeerLimits {
  int players = 1;
  int watchers = max_spectators;
  int unverified = 8;                             // places for connections not yet let in
  int unverified_per_address = 2;                 // of which one address may hold this many
  std::chrono::milliseconds evict_after{1000};    // a silent one's place may go to a newcomer
  std::chrono::milliseconds refused_grace{1000};  // a refused peer's time to hear why
  std::chrono::milliseconds wrong_code_wait{1000};
  std::chrono::seconds standing_kept{60};  // how long a silent or wrong-code address yields
  // Addresses remembered: enough that every one of a throng guessing as fast as the
  // places allow still waits after its wrong code; past that the oldest is forgotten.
  std::size_t waits_kept = 65536, standings_kept = 4096;
  std::chrono::milliseconds whole_interval{250};
};

class Admission {
 public:
  using Clock = std::chrono::steady_clock;
  using PeerId = std::uint64_t;
  using Address = std::string;  // the remote address without its port

  explicit Admission(AdmissionLimits limits = {})
      : limits_(limits), wrong_codes_(limits.wrong_code_wait, limits.waits_kept),
        misbehaved_(limits.standing_kept, limits.standings_kept) {}

  const AdmissionLimits& limits() const { return limits_; }
  // The connections a transport must have room for.
  int capacity() const { return limits_.players + limits_.watchers + limits_.unverified; }

  // A connection asks for a place, before it holds one.
  struct Entry {
    bool accept = false;
    std::optional<PeerId> evict;  // drop this one first (then call left())
  };
  Entry may_enter(const Address& from, Clock::time_point now);

  // A connection holds a place from now on; every new one is told, asked or not.
  void entered(PeerId id, Address from, Clock::time_point now);
  void left(PeerId id);
  bool knows(PeerId id) const { return peers_.contains(id); }
  std::size_t size() const { return peers_.size(); }

  // The peer's hello: nullopt when it is let in with its role (welcome it and send it
  // the whole screen), else why not (tell it and let it go). A second hello, or one
  // from a peer unknown here, is refused as a wrong code.
  std::optional<Refusal> greet(PeerId id, std::uint16_t version, Role role, std::string_view code,
                               std::string_view host_code, Clock::time_point now);
  // A code that comes before any hello (a WebSocket's address brings one): nullopt when
  // it is the host's, else why not. A wrong one makes its address wait as a hello's does.
  std::optional<Refusal> check_code(const Address& from, std::string_view code,
                                    std::string_view host_code, Clock::time_point now);
  std::optional<Role> role(PeerId id) const;  // nullopt until it was let in
  std::vector<PeerId> admitted() const;

  // The connections to drop now: past their deadline without being let in. Each is
  // forgotten here; the transport drops it without a word.
  std::vector<PeerId> overdue(Clock::time_point now);

  // A message handed to the transport for a peer, and one it delivered (or threw away).
  // False when the peer is over its caps: it cannot keep up, so drop it.
  bool queued(PeerId id, std::size_t bytes);
  void delivered(PeerId id, std::size_t bytes);

  // A peer asks for the whole screen: true when it may go now; otherwise it is owed.
  bool ask_whole(PeerId id, Clock::time_point now);
  // The peers whose owed whole screen may go now (each counted as sent).
  std::vector<PeerId> wholes_due(Clock::time_point now);

 private:
  enum class State { unverified, refused, admitted };
  struct Peer {
    Address from;
    State state = State::unverified;
    Role role = Role::player;
    Clock::time_point entered;
    Clock::time_point until;  // unverified: its deadline; refused: its grace
    std::size_t queued = 0, queued_messages = 0;
    Clock::time_point last_whole{};
    bool whole_owed = false;
  };
  bool in_good_standing(const Address& a, Clock::time_point now) const {
    return !misbehaved_.get(a, now);
  }
  int count(State s, std::optional<Role> role = std::nullopt) const;

  AdmissionLimits limits_;
  std::map<PeerId, Peer> peers_;
  AddressTimes wrong_codes_;  // when each address last gave a wrong code
  AddressTimes misbehaved_;   // ... or kept a place without greeting, or gave a wrong code
};

}  // namespace net
