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

#include "host/frontends/network/link.hpp"
#include "host/frontends/network/protocol.hpp"
#include "host/session_layer.hpp"
#include "platform/frontend.hpp"

namespace host::frontends::network {

struct HostSettings {
  ENetAddress address{};  // where to listen
  std::string code;       // the join code
  bool stats = false;     // print the counts at the end
};

class Hosting final : public SessionLayer, public platform::Frontend, public platform::KeySource {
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

 private:
  struct Peer {
    Role role = Role::player;
    bool welcomed = false;
    bool refused = false;  // everything more from it is dropped until it is gone
    std::uint32_t last_seq = 0;
    bool any_seq = false;  // a message came, so last_seq counts
  };

  void service(int wait_ms);
  void receive(ENetPeer* peer, std::span<const std::uint8_t> bytes);
  void greet(ENetPeer* peer, Peer& p, const Message& hello);
  void refuse(ENetPeer* peer, Refusal reason);
  void broadcast(const std::vector<std::uint8_t>& bytes);
  bool has_player() const;
  int spectators() const;

  HostSettings settings_;
  ENetHost* host_ = nullptr;
  platform::Frontend* inner_ = nullptr;
  platform::KeySource* next_source_ = nullptr;
  const platform::ScriptPlayer* script_ = nullptr;  // the machine's
  std::map<ENetPeer*, Peer> peers_;
  // Addresses that gave a wrong code, and until when they must wait.
  std::map<enet_uint32, Clock::time_point> locked_;
  std::deque<platform::Key> keys_;  // the player's keys, not yet in the buffer
  ScreenSnapshot shown_{};          // the snapshot every welcomed joiner has
  bool script_done_ = false;
  std::uint32_t seq_ = 0;
  Counts counts_;
  KeyTimer key_to_screen_;  // the game's own part: a player's key arriving to the change it makes
};

}  // namespace host::frontends::network
