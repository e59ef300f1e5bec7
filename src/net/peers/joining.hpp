// Joining: instead of the game, this program shows the host's screen in its own front
// end, sounds the host's beeps and sends the keys typed here (through its own keyboard
// layer and key map) to the host's keyboard buffer, or only watches. The round trip is
// shown in the status line; what the game does is the host's alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/registry/session_layer.hpp"
#include "net/peers/join_link.hpp"
#include "net/protocol/counts.hpp"
#include "net/protocol/protocol.hpp"
#include "platform/frontend.hpp"

namespace net {

struct JoinSettings {
  std::string code;
  Role role = Role::player;
  bool stats = false;  // print the counts at the end
  // A room server's room: a player may be seated as a watcher, and is told its seat.
  bool room = false;
  std::string token;  // a seat's token from before: that seat again
  // Told the room's welcome, if set (it outlives the joining): not a std::function,
  // which the browser build's sleep analysis leaves out.
  class Seated* seated = nullptr;
  // A room made here: its link but for the code ("http://SERVER/?room="), which the
  // welcome completes; the link is then kept in the status line and printed at the end.
  std::string room_link;
};

// Hears a room's welcome: the seat (0: watching), the room's code and the seat's token.
class Seated {
 public:
  virtual ~Seated() = default;
  virtual void seated(int seat, const std::string& room, const std::string& token) = 0;
};

class Joining final : public host::SessionLayer, public platform::Frontend {
 public:
  // Connects through the link and is welcomed, with the host's whole screen; throws
  // std::runtime_error with a one-line message when the host cannot be reached or refuses.
  Joining(JoinSettings settings, std::unique_ptr<JoinLink> link);
  ~Joining() override;
  Joining(const Joining&) = delete;
  Joining& operator=(const Joining&) = delete;

  void attach(platform::Machine& m) override;
  bool replaces_game() const override { return true; }
  // Shows the host's screen until the host leaves (exit code 0; 1 when the connection
  // was lost or cut), the user goes, or a headless script is used up.
  int run(platform::Machine& m) override;

  // The front end's part: the inner front end's; finish() then says why it ended.
  void present(const platform::Screen& screen) override { inner_->present(screen); }
  void wait_for_input(Clock::time_point deadline) override { inner_->wait_for_input(deadline); }
  void take_keys(platform::Keyboard& keyboard) override { inner_->take_keys(keyboard); }
  bool closed() const override { return inner_->closed(); }
  bool takes_user_keys() const override { return inner_->takes_user_keys(); }
  void beep() override { inner_->beep(); }
  void finish(const platform::Screen& screen, int exit_code) override;

 private:
  // Handles what has come, waiting up to wait_ms; with `fixed`, waits the whole time
  // even when something came. True when the screen changed.
  bool service(int wait_ms, bool fixed);
  void out_of_step();  // the whole screen asked for, once
  void receive(std::span<const std::uint8_t> bytes);
  void send_keys(platform::Keyboard& keyboard);
  void ping();
  // A room's link lost (not ended by the room, nor refused): made again with the seat's
  // token, backing off between tries, until it is let back in (true) or gives up.
  bool may_come_back() const;
  // `m`: null before the joining is shown.
  bool come_back(platform::Machine* m);
  // Waits until `until`, the front end (if any) kept alive; false once the user closed it.
  bool pause_until(platform::Machine* m, Clock::time_point until);
  void show_round_trip();
  // Once the host has gone: whether that is an error (exit code 1), and the words.
  bool ended_badly() const;
  std::string end_text() const;

  JoinSettings settings_;
  std::unique_ptr<JoinLink> link_;
  platform::Frontend* inner_ = nullptr;
  ScreenSnapshot snapshot_{};
  bool have_snapshot_ = false;
  bool changed_ = false;
  bool resend_asked_ = false;
  std::optional<Refusal> refusal_;
  std::uint16_t host_version_ = protocol_version;
  bool welcomed_ = false;
  bool host_gone_ = false;
  bool room_over_ = false;  // a room's last word came (its link may stay open after it)
  bool reconnecting_ = false;
  bool gave_up_ = false;            // reconnecting, for too long
  Clock::time_point last_heard_{};  // the room's last message
  std::string room_link_;           // settings_.room_link with the room's code
  std::string room_code_;
  std::string notice_;        // the host's last line for the user
  std::string final_notice_;  // why the host let us go
  int beeps_ = 0;             // beeps received, not yet sounded
  std::uint32_t seq_ = 0;
  std::uint32_t last_seq_ = 0;
  bool any_seq_ = false;
  Counts counts_;
  std::optional<std::uint32_t> round_trip_;  // ms, from the last ping's answer
  std::optional<std::uint32_t> shown_round_trip_;
  bool status_shown_ = false;
  Clock::time_point next_ping_{};
  KeyTimer key_to_screen_;
  Clock::time_point started_ = Clock::now();
};

}  // namespace net
