// Admission: the table of places, greeting deadlines, standings of addresses, and what
// each peer may have queued.
#include "net/admission/admission.hpp"

#include <algorithm>

namespace net {
namespace {

// Equal codes, in a time that does not tell how much of a guess was right.
bool same_code(std::string_view a, std::string_view b) {
  // An empty host code matches nothing, and the modulo below needs a non-zero size.
  if (b.empty()) return false;
  // A difference in length is recorded up front and no later OR can clear it, so wrapping round b
  // cannot turn a longer or shorter code into a match.
  unsigned differ = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    differ |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i % b.size()]);
  return differ == 0;
}

}  // namespace

void AddressTimes::set(const std::string& address, Clock::time_point now) {
  times_[address] = now;
  order_.emplace_back(now, address);
  // Setting one address again adds to order_ but not to times_, so the queue needs its own bound
  // of twice `most_`. The front is the oldest only if callers pass times that never go backwards.
  while (!order_.empty() && (order_.front().first + keep_ <= now || times_.size() > most_ ||
                             order_.size() > 2 * most_))
    forget_oldest();
}

std::optional<AddressTimes::Clock::time_point> AddressTimes::get(const std::string& address,
                                                                 Clock::time_point now) const {
  const auto found = times_.find(address);
  // Old entries are removed only by set(), so one may still be here after its time; its age has to
  // be checked on each lookup.
  if (found == times_.end() || found->second + keep_ <= now) return std::nullopt;
  return found->second;
}

void AddressTimes::forget_oldest() {
  const auto& [when, address] = order_.front();
  // A later set of the same address has an entry of its own further on.
  if (const auto found = times_.find(address); found != times_.end() && found->second == when)
    times_.erase(found);
  // Popped last, because `when` and `address` refer into this entry.
  order_.pop_front();
}

// Only decides: the newcomer is not added and the victim not removed, so the table stays as it was
// until the transport calls left() and entered(). Admitted peers are neither counted nor evicted.
Admission::Entry Admission::may_enter(const Address& from, Clock::time_point now) {
  int from_here = 0, waiting = 0;
  for (const auto& [id, p] : peers_) {
    if (p.state == State::admitted) continue;
    ++waiting;
    if (p.from == from) ++from_here;
  }
  if (from_here >= limits_.unverified_per_address) return {};
  if (waiting < limits_.unverified) return {.accept = true, .evict = std::nullopt};
  // Full: a place for one in good standing that has none yet (a resent request from one
  // waiting already takes nobody's).
  if (from_here > 0 || !in_good_standing(from, now)) return {};
  // Whose: one that was refused already, else one from an address that misbehaved
  // lately, else one that has kept its place a while without greeting (an honest joiner
  // greets within a round trip): each the longest there.
  std::optional<PeerId> victim;
  // Higher ranks go first and 0 is never evicted. A peer refused just now goes before one silent
  // for two seconds; between two of equal rank, the one that entered earlier goes.
  auto rank = [&](const Peer& p) {
    if (p.state == State::refused) return 3;
    if (!in_good_standing(p.from, now)) return 2;
    return now - p.entered >= limits_.evict_after ? 1 : 0;
  };
  int best = 0;
  Clock::time_point since = Clock::time_point::max();
  for (const auto& [id, p] : peers_) {
    if (p.state == State::admitted) continue;
    const int r = rank(p);
    if (r > best || (r == best && r > 0 && p.entered < since)) {
      best = r;
      since = p.entered;
      victim = id;
    }
  }
  if (!victim) return {};
  // A refused victim leaves no mark here: a wrong code was already recorded by check_code(), and a
  // wrong version or a full room does not cost an address its standing.
  if (best < 3) misbehaved_.set(peers_[*victim].from, now);
  return {.accept = true, .evict = victim};
}

void Admission::entered(PeerId id, Address from, Clock::time_point now) {
  // Replaces whatever the id held before, so a reused id starts unverified with empty queue
  // counts.
  peers_[id] =
      Peer{.from = std::move(from), .entered = now, .until = now + limits_.greeting_deadline};
}

void Admission::left(PeerId id) { peers_.erase(id); }

std::optional<Refusal> Admission::greet(PeerId id, std::uint16_t version, Role role,
                                        std::string_view code, std::string_view host_code,
                                        Clock::time_point now) {
  const auto found = peers_.find(id);
  if (found == peers_.end() || found->second.state != State::unverified) return Refusal::code;
  Peer& p = found->second;
  // Set before the checks, so that every early return below leaves the peer refused with its grace
  // running, and a second hello finds it no longer unverified. Only passing them all turns this
  // into admitted, after which `until` is ignored.
  p.state = State::refused;
  p.until = now + limits_.refused_grace;
  if (version != protocol_version) return Refusal::version;
  if (const auto refusal = check_code(p.from, code, host_code, now)) return refusal;
  const int room = role == Role::player ? limits_.players : limits_.watchers;
  // Checked after the code, so only a peer with the right code hears that the room is full. This
  // peer is not yet counted among the admitted.
  if (count(State::admitted, role) >= room) return Refusal::full;
  p.state = State::admitted;
  p.role = role;
  p.last_whole = now;  // the welcome brings one
  return std::nullopt;
}

std::optional<Refusal> Admission::check_code(const Address& from, std::string_view code,
                                             std::string_view host_code, Clock::time_point now) {
  // A try during the wait is not recorded, so it does not lengthen it: with a wait of one second,
  // a wrong code at 0 s and a try at 0.5 s, a code at 1 s is looked at again.
  if (wrong_codes_.get(from, now)) return Refusal::too_soon;
  const std::optional<std::string> given = normal_join_code(code, 1);
  // A code that cannot be normalised counts as a wrong one. The host's code is compared as it
  // stands, so it must already be in normal form.
  if (!given || !same_code(*given, host_code)) {
    wrong_codes_.set(from, now);
    misbehaved_.set(from, now);
    return Refusal::code;
  }
  return std::nullopt;
}

std::optional<Role> Admission::role(PeerId id) const {
  const auto found = peers_.find(id);
  if (found == peers_.end() || found->second.state != State::admitted) return std::nullopt;
  return found->second.role;
}

std::vector<Admission::PeerId> Admission::admitted() const {
  std::vector<PeerId> ids;
  for (const auto& [id, p] : peers_)
    if (p.state == State::admitted) ids.push_back(id);
  return ids;
}

std::vector<Admission::PeerId> Admission::overdue(Clock::time_point now) {
  std::vector<PeerId> late;
  for (auto it = peers_.begin(); it != peers_.end();) {
    const Peer& p = it->second;
    if (p.state == State::admitted || p.until > now) {
      ++it;
      continue;
    }
    // Only silence costs the address its standing; a refused peer has greeted and merely ran out
    // its grace. This comes before the erase, which ends the life of `p`.
    if (p.state == State::unverified) misbehaved_.set(p.from, now);
    late.push_back(it->first);
    it = peers_.erase(it);
  }
  return late;
}

bool Admission::queued(PeerId id, std::size_t bytes) {
  const auto found = peers_.find(id);
  if (found == peers_.end()) return false;
  Peer& p = found->second;
  // Counted before the check, so the message that breaks a cap is included: with a cap of 4096
  // messages, the 4096th still passes and the next returns false.
  p.queued += bytes;
  ++p.queued_messages;
  return p.queued <= limits_.max_queued_bytes && p.queued_messages <= limits_.max_queued_messages;
}

void Admission::delivered(PeerId id, std::size_t bytes) {
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;
  Peer& p = found->second;
  // Clamped, because these counts are unsigned and would wrap to huge values if more were reported
  // delivered than queued.
  p.queued -= std::min(bytes, p.queued);
  p.queued_messages -= std::min<std::size_t>(1, p.queued_messages);
}

bool Admission::ask_whole(PeerId id, Clock::time_point now) {
  const auto found = peers_.find(id);
  if (found == peers_.end() || found->second.state != State::admitted) return false;
  Peer& p = found->second;
  if (now - p.last_whole >= limits_.whole_interval) {
    p.last_whole = now;
    p.whole_owed = false;
    return true;
  }
  // A flag, not a count: with a 250 ms interval, asks at 100 and 200 ms after the last whole
  // screen lead to a single one from wholes_due() once the 250 ms are up.
  p.whole_owed = true;
  return false;
}

std::vector<Admission::PeerId> Admission::wholes_due(Clock::time_point now) {
  std::vector<PeerId> due;
  for (auto& [id, p] : peers_) {
    // No test for admission is needed, since only ask_whole() sets the flag, and only on admitted
    // peers.
    if (!p.whole_owed || now - p.last_whole < limits_.whole_interval) continue;
    p.whole_owed = false;
    p.last_whole = now;
    due.push_back(id);
  }
  return due;
}

// Give a role only with the admitted state: before that, each peer still carries the default role,
// player.
int Admission::count(State s, std::optional<Role> role) const {
  return static_cast<int>(std::count_if(peers_.begin(), peers_.end(), [&](const auto& e) {
    return e.second.state == s && (!role || e.second.role == *role);
  }));
}

}  // namespace net
