// Hosting: greeting joiners, their keys, and the screen sent after every pass, whatever
// carries them (the ENet transport's own part is in enet_hosting.cpp).
#include "net/peers/hosting.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace net {

using namespace platform;
namespace {

constexpr std::size_t max_queued_keys = 64;  // typed faster than the game polls: dropped
constexpr int slice_ms = 5;                  // the longest a wait leaves the network unserviced

}  // namespace

Hosting::~Hosting() {
  web_.reset();  // its joiners go before the table and the links they name
}

void Hosting::attach(Machine& m) {
  inner_ = m.frontend;
  next_source_ = m.key_source;
  m.frontend = this;
  m.key_source = this;
  script_ = &m.script;
  inner_->show_status("Ironpitbrawler - hosting on " + address_text(settings_.address) +
                      " - code " + shown_join_code(settings_.code));
}

void Hosting::present(const Screen& screen) {
  inner_->present(screen);
  script_done_ = script_ != nullptr && script_->done();
  const ScreenSnapshot now = take_snapshot(screen);
  if (now != shown_) {
    broadcast(changes_message(seq_++, shown_, now));
    shown_ = now;
    key_to_screen_.screen();
  }
  service(0);
}

void Hosting::wait_for_input(Clock::time_point deadline) {
  const auto slice_end = std::min(deadline, Clock::now() + std::chrono::milliseconds(slice_ms));
  inner_->wait_for_input(slice_end);
  // Without a user to wait for, the network's wait is the sleep.
  service(inner_->takes_user_keys() ? 0 : ms_until(slice_end, slice_ms));
}

void Hosting::beep() {
  broadcast(simple_message(Type::beep, seq_++));
  inner_->beep();
}

void Hosting::finish(const Screen& screen, int exit_code) {
  // The last screen (the game may end without showing it), everything queued, then
  // each joiner hears the host leave; those not let in go at once.
  if (const ScreenSnapshot now = take_snapshot(screen); now != shown_) {
    broadcast(changes_message(seq_++, shown_, now));
    shown_ = now;
  }
  std::vector<Admission::PeerId> ids;
  for (const auto& [id, j] : joiners_) ids.push_back(id);
  for (const Admission::PeerId id : ids) {
    const auto found = joiners_.find(id);
    if (found == joiners_.end()) continue;
    if (admission_.role(id))
      found->second.link->close();
    else
      drop(id);
  }
  const auto give_up = Clock::now() + std::chrono::seconds(1);
  while (!joiners_.empty() && Clock::now() < give_up) service(ms_until(give_up, 50));
  inner_->finish(screen, exit_code);
  if (settings_.stats)
    std::fprintf(stderr,
                 "network: sent %u bytes (and %llu to web pages); a player's key to its screen "
                 "change %s; dropped %llu messages and %llu spectator keys\n",
                 host_->totalSentData,
                 static_cast<unsigned long long>(web_ ? web_->bytes_sent() : 0),
                 key_to_screen_.text().c_str(), static_cast<unsigned long long>(counts_.dropped),
                 static_cast<unsigned long long>(counts_.dropped_keys));
}

void Hosting::poll(const Screen& screen, Keyboard& keyboard) {
  service(0);
  for (; !keys_.empty(); keys_.pop_front())
    keyboard.push(keys_.front().view());  // a full buffer drops them
  if (next_source_ != nullptr) next_source_->poll(screen, keyboard);
}

void Hosting::service(int wait_ms) {
  if (web_) {
    // The web server's wait watches the ENet socket too.
    web_->service(wait_ms, static_cast<int>(host_->socket));
    wait_ms = 0;
  }
  service_enet(wait_ms);  // and the overdue of both go
  for (const Admission::PeerId id : admission_.wholes_due(Clock::now()))
    if (const auto found = joiners_.find(id); found != joiners_.end())
      send_or_drop(*found->second.link, whole_message(seq_++, shown_));
}

bool Hosting::wait_for_joiner(int wait_ms) {
  service(wait_ms);
  return !admission_.admitted().empty();
}

void Hosting::receive(PeerLink& link, std::span<const std::uint8_t> bytes) {
  const auto found = joiners_.find(link.id());
  const std::optional<Message> msg =
      bytes.size() <= admission_.limits().max_message ? parse_message(bytes) : std::nullopt;
  if (found == joiners_.end() || !msg ||
      (found->second.any_seq && msg->seq <= found->second.last_seq)) {
    ++counts_.dropped;
    return;
  }
  Joiner& j = found->second;
  j.last_seq = msg->seq;
  j.any_seq = true;
  const std::optional<Role> role = admission_.role(link.id());
  if (!role) {
    if (msg->type == Type::hello) {
      greet(link, *msg);
    } else {
      ++counts_.dropped;
    }
    return;
  }
  switch (msg->type) {
    case Type::keys:
      if (*role != Role::player) {
        counts_.dropped_keys += msg->keys.size();
        break;
      }
      for (const Key& k : msg->keys)
        if (keys_.size() < max_queued_keys) keys_.push_back(k);
      key_to_screen_.key();
      break;
    case Type::resend:
      // At most one whole screen an interval; asks in between are kept as one.
      if (admission_.ask_whole(link.id(), Clock::now()))
        send_or_drop(link, whole_message(seq_++, shown_));
      break;
    case Type::ping: send_or_drop(link, stamp_message(Type::pong, seq_++, msg->stamp)); break;
    default: ++counts_.dropped;
  }
}

void Hosting::greet(PeerLink& link, const Message& hello) {
  const std::optional<Refusal> refusal = admission_.greet(link.id(), hello.version, hello.role,
                                                          hello.code, settings_.code, Clock::now());
  if (refusal) return refuse(link, *refusal);
  link.send(welcome_message(seq_++, hello.role));
  link.send(whole_message(seq_++, shown_));
  enet_host_flush(host_.get());
}

void Hosting::refuse(PeerLink& link, Refusal reason) {
  link.send(refused_message(seq_++, reason));
  link.close();
}

void Hosting::send_or_drop(PeerLink& link, const std::vector<std::uint8_t>& bytes) {
  if (!link.send(bytes)) drop(link.id());  // it cannot keep up: it joins again
}

void Hosting::broadcast(const std::vector<std::uint8_t>& bytes) {
  std::vector<Admission::PeerId> lagging;
  for (auto& [id, j] : joiners_)
    if (admission_.role(id) && !j.link->send(bytes)) lagging.push_back(id);
  for (const Admission::PeerId id : lagging) drop(id);  // it cannot keep up: it joins again
  enet_host_flush(host_.get());
}

void Hosting::drop(Admission::PeerId id) {
  if ((id & web_peer_bit) != 0) {
    if (web_) web_->drop(id);  // its left() follows
    admission_.left(id);
    return;
  }
  if ((id >> 32) >= host_->peerCount) return;
  ENetPeer* peer = &host_->peers[id >> 32];
  if (const auto found = enet_.find(peer); found != enet_.end() && found->second.id == id)
    drop(peer);
}

}  // namespace net
