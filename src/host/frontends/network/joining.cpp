// Joining: the handshake, the host's screen kept up to date, keys sent, the end.
#include "host/frontends/network/joining.hpp"

#include <cstdio>
#include <stdexcept>

#include "platform/errors.hpp"

namespace host::frontends::network {

using namespace platform;
namespace {

// Each step has a budget of its own: making the connection (ENet resends the request
// and a fresh one follows when it gives up), then the welcome and the first screen.
constexpr auto connect_budget = std::chrono::seconds(8);
constexpr auto greeting_budget = std::chrono::seconds(20);
// The slowest failure takes about 3 * (8 + 20) = 84 seconds.
constexpr int attempts = 3;  // connections the host dropped before it answered
// A headless joiner's poll: a script's {idle:N} waits N of them.
constexpr int poll_ms = 4;
constexpr int slice_ms = 2;  // with a user: the terminal's and the network's turns

}  // namespace

// Returns only when welcomed and holding a whole screen, so attach() and run() have something to
// show from the start; every other outcome throws.
Joining::Joining(JoinSettings settings) : settings_(std::move(settings)) {
  start_enet();
  // No address, since this side only connects out: one peer, one channel, and 0, 0 for no
  // bandwidth limits.
  client_.reset(enet_host_create(nullptr, 1, 1, 0, 0));
  if (client_ == nullptr) throw std::runtime_error("cannot open a UDP socket");
  client_->maximumPacketSize = max_message_size;
  client_->maximumWaitingData = 8 * max_message_size;
  const std::string where = address_text(settings_.address);
  for (int attempt = 1;; ++attempt) {
    if (!connect(Clock::now() + connect_budget))
      throw std::runtime_error(attempt == 1 ? "no game answers at " + where
                                            : "the game at " + where + " did not let us in");
    send_to(peer_, hello_message(seq_++, protocol_version, settings_.role, settings_.code));
    enet_host_flush(client_.get());
    const auto give_up = Clock::now() + greeting_budget;
    while (!(welcomed_ && have_snapshot_) && !refusal_ && !host_gone_ && Clock::now() < give_up)
      service(ms_until(give_up, 100), false);
    // Tested before host_gone_, because the host disconnects right after refusing and both may be
    // set by now; the refusal tells the user more.
    if (refusal_) throw std::runtime_error(refusal_text(*refusal_, host_version_));
    if (welcomed_ && have_snapshot_) break;
    // Dropped before it answered (its wait for our hello ran out on a bad link): again.
    if (!host_gone_ || attempt == attempts)
      throw std::runtime_error("the game at " + where + " did not let us in");
    // any_seq_ is cleared so that the new connection's first message is taken whatever its number.
    // seq_ runs on: the host keeps a fresh record for each connection and accepts any first
    // number.
    host_gone_ = welcomed_ = have_snapshot_ = any_seq_ = false;
  }
}

// False means the time ran out. A request ENet gives up on arrives as a disconnect event, which
// also frees the client's single peer place, so the outer loop can ask again.
bool Joining::connect(Clock::time_point give_up) {
  while (Clock::now() < give_up) {
    peer_ = enet_host_connect(client_.get(), &settings_.address, 1, 0);
    if (peer_ == nullptr)
      throw std::runtime_error("cannot connect to " + address_text(settings_.address));
    enet_peer_timeout(peer_, 0, peer_timeout_min_ms, peer_timeout_max_ms);
    ENetEvent e;
    for (bool given_up = false; !given_up;) {
      if (Clock::now() >= give_up) {
        enet_peer_reset(peer_);
        return false;
      }
      if (enet_host_service(client_.get(), &e, static_cast<enet_uint32>(ms_until(give_up, 100))) <=
          0)
        continue;
      if (e.type == ENET_EVENT_TYPE_CONNECT) return true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) given_up = true;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
  }
  return false;
}

void Joining::attach(Machine& m) {
  inner_ = m.frontend;
  m.frontend = this;
  show_snapshot(m, snapshot_);
}

// Each turn shows the host's latest state, then gathers keys, sends them and services the network.
// The loop has no exit but ProgramEnd, which carries the exit code.
int Joining::run(Machine& m) {
  try {
    for (;;) {
      if (changed_) {
        show_snapshot(m, snapshot_);
        changed_ = false;
      }
      for (; beeps_ > 0; --beeps_) inner_->beep();
      show_round_trip();
      inner_->present(m);
      // A deadline long past, so the front end does not sleep here; the turn's waiting is done
      // further down, shared with the network.
      inner_->wait_for_input(Clock::time_point{});
      // Comes after present(), so the last screen received before the host left is still shown.
      if (inner_->closed() || host_gone_) end_program(m, 0);
      // The script's keys first, then the user's, as on the host's own keyboard.
      const bool scripted = m.script.step(m.keyboard);
      if (!scripted) {
        // With the script used up and nobody typing, the joiner ends, though keys still in the
        // buffer go out first.
        if (!inner_->takes_user_keys() && m.keyboard.empty()) end_program(m, 0);
        inner_->take_keys(m.keyboard);
      }
      send_keys(m.keyboard);
      if (inner_->takes_user_keys()) {
        // Only when the network brought nothing to show does the terminal get its wait of up to 2
        // ms.
        if (!service(0, false))
          inner_->wait_for_input(Clock::now() + std::chrono::milliseconds(slice_ms));
        service(slice_ms, false);
      } else {
        // Fixed length: a screen arriving early does not shorten the poll, so {idle:250} lasts
        // about 250 * 4 ms = 1 second whatever the host sends.
        service(poll_ms, true);
      }
    }
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  }
}

void Joining::finish(const Screen& screen, int exit_code) {
  if (!host_gone_) {
    // The disconnect is only queued; the flush puts it on the wire, as nothing services the
    // connection afterwards.
    enet_peer_disconnect(peer_, 0);
    enet_host_flush(client_.get());
  }
  inner_->finish(screen, exit_code);
  if (host_gone_) std::fprintf(stderr, "ironpitbrawler: the host has left the game\n");
  if (settings_.stats) {
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    std::fprintf(stderr,
                 "network: received %u bytes in %.1f s (%.0f bytes/s), sent %u; key to screen "
                 "%s; round trip %u ms; dropped %llu\n",
                 client_->totalReceivedData, seconds,
                 seconds > 0 ? client_->totalReceivedData / seconds : 0.0, client_->totalSentData,
                 key_to_screen_.text().c_str(), peer_->roundTripTime,
                 static_cast<unsigned long long>(counts_.dropped));
  }
}

// Handles events until wait_ms is over and returns true when there is something new to show or the
// host has left. With wait_ms 0 it takes in what has already arrived and returns.
bool Joining::service(int wait_ms, bool fixed) {
  const auto until = Clock::now() + std::chrono::milliseconds(wait_ms);
  bool changed = false;
  ENetEvent e;
  for (;;) {
    // Once the screen changed it is shown at once, unless the poll's length is fixed.
    const int wait = changed && !fixed ? 0 : ms_until(until, wait_ms);
    if (enet_host_service(client_.get(), &e, static_cast<enet_uint32>(wait)) <= 0) {
      // No event while time remains is no reason to stop; only an empty turn with a wait of 0 ends
      // the loop.
      if (wait == 0) break;
      continue;
    }
    if (e.type == ENET_EVENT_TYPE_RECEIVE) {
      receive(packet_bytes(e.packet));
      enet_packet_destroy(e.packet);
    } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
      host_gone_ = true;
      return true;
    }
    changed = changed || changed_ || beeps_ > 0;
  }
  return changed;
}

void Joining::receive(std::span<const std::uint8_t> bytes) {
  const std::optional<Message> msg =
      bytes.size() <= max_message_size ? parse_message(bytes) : std::nullopt;
  // Numbers must rise but may skip: the host counts all its messages with one counter, so one sent
  // to another joiner leaves a gap here. After 7, a 9 is taken, and a 7 or 5 is dropped.
  if (!msg || (any_seq_ && msg->seq <= last_seq_)) {
    ++counts_.dropped;
    return;
  }
  last_seq_ = msg->seq;
  any_seq_ = true;
  switch (msg->type) {
    case Type::welcome:
      host_version_ = msg->version;
      // A welcome for another version or role leaves welcomed_ false, so the screens after it are
      // dropped too and the constructor gives up when its budget ends.
      if (welcomed_ || msg->version != protocol_version || msg->role != settings_.role) {
        ++counts_.dropped;
        break;
      }
      welcomed_ = true;
      break;
    case Type::refused:
      if (welcomed_) {
        ++counts_.dropped;
        break;
      }
      host_version_ = msg->version;
      refusal_ = msg->reason;
      break;
    case Type::whole:
      if (!welcomed_) {
        ++counts_.dropped;
        break;
      }
      std::copy(msg->body.begin(), msg->body.end(), snapshot_.begin());
      have_snapshot_ = true;
      changed_ = true;
      // The whole screen answers any request made, so the next mismatch may ask again.
      resend_asked_ = false;
      break;
    case Type::changes: {
      if (!have_snapshot_) {
        ++counts_.dropped;
        break;
      }
      key_to_screen_.screen();
      // Changes are tried on a copy, so a set that does not apply or has the wrong hash leaves the
      // last good screen in place.
      ScreenSnapshot next = snapshot_;
      if (apply_changes(next, msg->body) && snapshot_hash(next) == msg->hash) {
        snapshot_ = next;
        changed_ = true;
      } else if (!resend_asked_) {
        // Out of step with the host: ask for the whole screen once, until it comes.
        ++counts_.dropped;
        send_to(peer_, simple_message(Type::resend, seq_++));
        resend_asked_ = true;
      }
      break;
    }
    case Type::beep:
      if (welcomed_) ++beeps_;
      break;
    default: ++counts_.dropped;
  }
}

// Empties the buffer into one message. A spectator's buffer is emptied too: run() ends a joiner
// without a user only once the buffer is empty.
void Joining::send_keys(Keyboard& keyboard) {
  std::vector<Key> keys;
  for (Key k; keyboard.pop(k);) keys.push_back(k);
  if (keys.empty() || settings_.role != Role::player) return;  // a spectator's keys go nowhere
  send_to(peer_, keys_message(seq_++, keys));
  enet_host_flush(client_.get());
  key_to_screen_.key();
}

void Joining::show_round_trip() {
  // Called every turn, so the status is written again only when ENet's estimate has moved.
  if (peer_->roundTripTime == shown_round_trip_) return;
  shown_round_trip_ = peer_->roundTripTime;
  inner_->show_status("Ironpitbrawler - joined " + address_text(settings_.address) +
                      " - round trip " + std::to_string(shown_round_trip_) + " ms");
}

}  // namespace host::frontends::network
