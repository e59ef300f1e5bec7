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
#include <string>
#include <vector>

#include "host/frontends/network/admission.hpp"
#include "host/frontends/network/link.hpp"
#include "host/frontends/network/protocol.hpp"
#include "host/session_layer.hpp"
#include "platform/frontend.hpp"

namespace host::frontends::network {

struct HostSettings {
  ENetAddress address{};  // where to listen
  std::string code;       // the join code, plain (normal_join_code)
  bool stats = false;     // print the counts at the end
};

class Hosting final : public SessionLayer, public platform::Frontend, public platform::KeySource {
 public:
  // Listens at once; throws std::runtime_error with a one-line message when it cannot.
  explicit Hosting(HostSettings settings);
  ~Hosting() override = default;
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

 private:
  // A connection holding one of the ENet host's places, greeted or not.
  struct Peer {
    Admission::PeerId id = 0;
    enet_uint32 connect_id = 0;  // a place taken anew has another
    std::uint32_t last_seq = 0;
    bool any_seq = false;  // a message came, so last_seq counts
  };
  struct Sent;  // what a packet's release tells the table

  void service(int wait_ms);
  // Brings the table up to date with the ENet host's places and drops the overdue
  // (with `tell`, those connected hear it).
  void keep_table(bool tell);
  Peer& track(ENetPeer* peer);
  void drop(ENetPeer* peer);  // at once and without a word
  void receive(ENetPeer* peer, std::span<const std::uint8_t> bytes);
  void greet(ENetPeer* peer, Peer& p, const Message& hello);
  void refuse(ENetPeer* peer, Refusal reason);
  bool send(ENetPeer* peer, const std::vector<std::uint8_t>& bytes);  // false: it lags
  void broadcast(const std::vector<std::uint8_t>& bytes);
  static int ENET_CALLBACK intercept(ENetHost* host, ENetEvent* event);
  static void ENET_CALLBACK released(ENetPacket* packet);

  HostSettings settings_;
  Admission admission_;
  HostHandle host_;
  platform::Frontend* inner_ = nullptr;
  platform::KeySource* next_source_ = nullptr;
  const platform::ScriptPlayer* script_ = nullptr;  // the machine's
  std::map<ENetPeer*, Peer> peers_;
  std::deque<platform::Key> keys_;  // the player's keys, not yet in the buffer
  ScreenSnapshot shown_{};          // the snapshot every welcomed joiner has
  bool script_done_ = false;
  std::uint32_t seq_ = 0;
  Counts counts_;
  KeyTimer key_to_screen_;  // the game's own part: a player's key arriving to the change it makes
};

}  // namespace host::frontends::network
