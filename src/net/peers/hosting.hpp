// Hosting: the game runs here as usual in any front end; the layer sits between the
// machine and its front end, admits one player and up to 8 spectators who know the join
// code, sends each the whole screen and then each pass's changes with a hash, and types
// the player's keys into the machine's keyboard buffer. Nothing is encrypted: the code,
// keys and screens travel in the clear, so privacy is left to the network it runs on.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/registry/session_layer.hpp"
#include "net/admission/admission.hpp"
#include "net/peers/link.hpp"
#include "net/protocol/protocol.hpp"
#include "net/web/peer_link.hpp"
#include "net/web/web_server.hpp"
#include "platform/frontend.hpp"

namespace net {

struct HostSettings {
  ENetAddress address{};                 // where to listen
  std::string code;                      // the join code, plain (normal_join_code)
  bool stats = false;                    // print the counts at the end
  std::optional<WebServerSettings> web;  // the page and its WebSocket, where wanted
};

// One admission table for both transports: one player in all, the watchers' places, and
// the places of those not yet let in are shared by ENet peers and WebSockets alike.
class Hosting final : public host::SessionLayer,
                      public platform::Frontend,
                      public platform::KeySource,
                      private WebPeers {
 public:
  // Listens at once; throws std::runtime_error with a one-line message when it cannot.
  explicit Hosting(HostSettings settings);
  ~Hosting() override;
  Hosting(const Hosting&) = delete;
  Hosting& operator=(const Hosting&) = delete;

  void attach(platform::Machine& m) override;

  // The front end's part: the inner front end's, plus the network.
  void present(const platform::Screen& screen) override;
  void wait_for_input(Clock::time_point deadline) override;
  void take_keys(platform::Keyboard& keyboard) override { inner_->take_keys(keyboard); }
  // A headless host still ends when its script is used up.
  bool closed() const override {
    return inner_->closed() || (!inner_->takes_user_keys() && script_done_);
  }
  bool takes_user_keys() const override { return true; }  // the joiner types
  void beep() override;
  void finish(const platform::Screen& screen, int exit_code) override;

  // The key source's part: the player's keys, then the source that was there before.
  void poll(const platform::Screen& screen, platform::Keyboard& keyboard) override;

  const Counts& counts() const { return counts_; }
  // The web server's port, or 0 when there is none.
  std::uint16_t web_port() const { return web_ ? web_->port() : 0; }
  // Serves the joiners for up to wait_ms (before the game has started); true once a
  // player or a spectator has been welcomed.
  bool wait_for_joiner(int wait_ms);

 private:
  // A joiner's place, greeted or not, whatever carries it.
  struct Joiner {
    PeerLink* link = nullptr;
    std::uint32_t last_seq = 0;
    bool any_seq = false;  // a message came, so last_seq counts
  };
  // A connection holding one of the ENet host's places.
  struct EnetPlace {
    Admission::PeerId id = 0;
    std::unique_ptr<PeerLink> link;
  };
  class EnetLink;

  void service(int wait_ms);
  // The joiners' part of a turn: the overdue go, owed whole screens are sent.
  void keep_joiners();
  void receive(PeerLink& link, std::span<const std::uint8_t> bytes);
  void greet(PeerLink& link, const Message& hello);
  void refuse(PeerLink& link, Refusal reason);
  void broadcast(const std::vector<std::uint8_t>& bytes);
  void send_or_drop(PeerLink& link, const std::vector<std::uint8_t>& bytes);
  // At once and without a word, whatever carries it.
  void drop(Admission::PeerId id);

  // The ENet transport (enet_hosting.cpp).
  void service_enet(int wait_ms);
  // Brings the table up to date with the ENet host's places and drops the overdue
  // (with `tell`, those connected hear it).
  void keep_table(bool tell);
  EnetPlace& track(ENetPeer* peer);
  void drop(ENetPeer* peer);
  void forget(ENetPeer* peer);
  static int ENET_CALLBACK intercept(ENetHost* host, ENetEvent* event);

  // The web server's side.
  void joined(PeerLink& link) override { joiners_[link.id()] = Joiner{.link = &link}; }
  void message(PeerLink& link, std::span<const std::uint8_t> bytes) override {
    receive(link, bytes);
  }
  void left(PeerLink& link) override { joiners_.erase(link.id()); }
  void evict(PeerLink::Id id) override { drop(id); }

  HostSettings settings_;
  Admission admission_;
  HostHandle host_;
  std::unique_ptr<WebServer> web_;
  platform::Frontend* inner_ = nullptr;
  platform::KeySource* next_source_ = nullptr;
  const platform::ScriptPlayer* script_ = nullptr;  // the machine's
  std::map<ENetPeer*, EnetPlace> enet_;
  std::map<Admission::PeerId, Joiner> joiners_;  // every joiner, whatever carries it
  std::deque<platform::Key> keys_;               // the player's keys, not yet in the buffer
  ScreenSnapshot shown_{};                       // the snapshot every welcomed joiner has
  bool script_done_ = false;
  std::uint32_t seq_ = 0;
  Counts counts_;
  KeyTimer key_to_screen_;  // the game's own part: a player's key arriving to the change it makes
};

}  // namespace net
