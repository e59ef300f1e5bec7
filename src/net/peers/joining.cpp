// Joining: the handshake, the host's screen kept up to date, keys sent, the end.
#include "net/peers/joining.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "platform/errors.hpp"

namespace net {

using namespace platform;
namespace {

// Each step has a budget of its own: making the connection (ENet resends the request
// and a fresh one follows when it gives up), then the welcome and the first screen.
constexpr auto connect_budget = std::chrono::seconds(8);
constexpr auto greeting_budget = std::chrono::seconds(20);
constexpr int attempts = 3;  // connections the host dropped before it answered
// A headless joiner's poll: a script's {idle:N} waits N of them.
constexpr int poll_ms = 4;
constexpr int slice_ms = 2;  // with a user: the terminal's and the network's turns
constexpr auto ping_every = std::chrono::seconds(1);
// A room's link lost is made again, the first try at once but for the pause, each pause
// twice the one before up to the longest, for so long in all.
constexpr auto first_pause = std::chrono::milliseconds(500);
constexpr auto longest_pause = std::chrono::seconds(5);
constexpr auto come_back_budget = std::chrono::seconds(60);
// A room answers every ping: this long without a word, its link is lost whatever the
// socket says.
constexpr auto room_silence = std::chrono::seconds(6);

}  // namespace

Joining::Joining(JoinSettings settings, std::unique_ptr<JoinLink> link)
    : settings_(std::move(settings)), link_(std::move(link)) {
  const std::string where = link_->where();
  for (int attempt = 1;; ++attempt) {
    if (!link_->connect(Clock::now() + connect_budget))
      throw std::runtime_error(attempt == 1 ? "no game answers at " + where
                                            : "the game at " + where + " did not let us in");
    link_->send(
        hello_message(seq_++, protocol_version, settings_.role, settings_.code, settings_.token));
    const auto give_up = Clock::now() + greeting_budget;
    while (!(welcomed_ && have_snapshot_) && !refusal_ && !host_gone_ && Clock::now() < give_up)
      service(ms_until(give_up, 100), false);
    if (refusal_) throw std::runtime_error(refusal_text(*refusal_, host_version_));
    if (!link_->failure().empty()) throw std::runtime_error(link_->failure());
    if (welcomed_ && have_snapshot_) break;
    if (!final_notice_.empty()) throw std::runtime_error(final_notice_);  // a room server's end
    // Let in, then lost before its first screen came (a server that went down with the
    // screen still on its way): as lost as later on.
    if (welcomed_ && host_gone_ && may_come_back()) {
      if (come_back(nullptr)) break;
      throw std::runtime_error(end_text());
    }
    if (welcomed_ && host_gone_ && link_->lost()) throw std::runtime_error(end_text());
    // Dropped before it answered (its wait for our hello ran out on a bad link): again.
    if (!host_gone_ || attempt == attempts)
      throw std::runtime_error("the game at " + where + " did not let us in");
    host_gone_ = welcomed_ = have_snapshot_ = any_seq_ = false;
  }
}

Joining::~Joining() = default;

void Joining::attach(Machine& m) {
  inner_ = m.frontend;
  m.frontend = this;
  show_snapshot(m, snapshot_);
}

int Joining::run(Machine& m) {
  try {
    for (;;) {
      if (changed_) {
        show_snapshot(m, snapshot_);
        changed_ = false;
      }
      for (; beeps_ > 0; --beeps_) inner_->beep();
      ping();
      show_round_trip();
      inner_->present(m);
      inner_->wait_for_input(Clock::time_point{});
      if (!host_gone_ && settings_.room && welcomed_ && Clock::now() - last_heard_ > room_silence)
        host_gone_ = true;  // nothing came, not even the pings' answers
      if (host_gone_ && may_come_back() && !inner_->closed()) come_back(&m);
      // A room's last word ends the game here, whether or not its link closes after it.
      if (inner_->closed() || host_gone_ || room_over_)
        end_program(m, host_gone_ && ended_badly() ? 1 : 0);
      // The script's keys first, then the user's, as on the host's own keyboard.
      const bool scripted = m.script.step(m.keyboard);
      if (!scripted) {
        if (!inner_->takes_user_keys() && m.keyboard.empty()) end_program(m, 0);
        inner_->take_keys(m.keyboard);
      }
      send_keys(m.keyboard);
      if (inner_->takes_user_keys()) {
        if (!service(0, false))
          inner_->wait_for_input(Clock::now() + std::chrono::milliseconds(slice_ms));
        service(slice_ms, false);
      } else {
        service(poll_ms, true);
      }
    }
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  }
}

void Joining::finish(const Screen& screen, int exit_code) {
  if (!host_gone_) link_->leave();
  inner_->finish(screen, exit_code);
  if (host_gone_ || room_over_) std::fprintf(stderr, "ironpitbrawler: %s\n", end_text().c_str());
  if (!room_link_.empty())
    std::fprintf(stderr, "ironpitbrawler: room %s: %s\n", shown_join_code(room_code_).c_str(),
                 room_link_.c_str());
  if (settings_.stats) {
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    std::fprintf(stderr,
                 "network: received %llu bytes in %.1f s (%.0f bytes/s), sent %llu; key to screen "
                 "%s; round trip %u ms; dropped %llu\n",
                 static_cast<unsigned long long>(link_->bytes_received()), seconds,
                 seconds > 0 ? static_cast<double>(link_->bytes_received()) / seconds : 0.0,
                 static_cast<unsigned long long>(link_->bytes_sent()),
                 key_to_screen_.text().c_str(), round_trip_.value_or(0),
                 static_cast<unsigned long long>(counts_.dropped));
  }
}

bool Joining::may_come_back() const {
  return settings_.room && !room_code_.empty() && final_notice_.empty() && !room_over_ &&
         !refusal_ && link_->failure().empty();
}

bool Joining::pause_until(Machine* machine, Clock::time_point until) {
  if (machine == nullptr) {  // not yet shown: nothing to keep up
    std::this_thread::sleep_until(until);
    return true;
  }
  Machine& m = *machine;
  while (Clock::now() < until) {
    if (changed_) {
      show_snapshot(m, snapshot_);
      changed_ = false;
    }
    show_round_trip();
    inner_->present(m);
    if (inner_->closed()) return false;
    if (inner_->takes_user_keys())
      inner_->wait_for_input(std::min(until, Clock::now() + std::chrono::milliseconds(50)));
    else
      std::this_thread::sleep_until(std::min(until, Clock::now() + std::chrono::milliseconds(50)));
  }
  return !inner_->closed();
}

bool Joining::come_back(Machine* m) {
  const auto give_up = Clock::now() + come_back_budget;
  auto pause = std::chrono::duration_cast<Clock::duration>(first_pause);
  reconnecting_ = true;
  status_shown_ = false;
  for (;;) {
    if (!pause_until(m, std::min(give_up, Clock::now() + pause))) return false;
    if (Clock::now() >= give_up || !link_->renew(room_code_)) break;
    pause = std::min(pause * 2, std::chrono::duration_cast<Clock::duration>(longest_pause));
    host_gone_ = welcomed_ = have_snapshot_ = any_seq_ = resend_asked_ = false;
    bool open = false;
    try {
      open = link_->connect(std::min(give_up, Clock::now() + connect_budget));
    } catch (const std::runtime_error&) {
      open = false;  // a fault of this try's connection: the next may do
    }
    if (open) {
      link_->send(
          hello_message(seq_++, protocol_version, settings_.role, settings_.code, settings_.token));
      const auto wait = std::min(give_up, Clock::now() + greeting_budget);
      while (!(welcomed_ && have_snapshot_) && !refusal_ && !host_gone_ && Clock::now() < wait)
        service(ms_until(wait, 100), false);
      if (welcomed_ && have_snapshot_) {
        host_gone_ = reconnecting_ = false;
        status_shown_ = false;
        changed_ = true;
        next_ping_ = {};
        return true;
      }
    }
    host_gone_ = true;
    if (refusal_ || !final_notice_.empty()) break;  // the room said no, or ended
  }
  host_gone_ = true;
  reconnecting_ = false;
  gave_up_ = !refusal_ && final_notice_.empty();
  return false;
}

// A host that let us go (with a room's last word, if any) is an ordinary end; a link
// we cut or one that broke without a word is not.
bool Joining::ended_badly() const {
  return gave_up_ || refusal_ || !link_->failure().empty() ||
         (final_notice_.empty() && link_->lost());
}

std::string Joining::end_text() const {
  if (gave_up_) return "The connection to the server was lost.";
  if (refusal_) return refusal_text(*refusal_, host_version_);
  if (!link_->failure().empty()) return link_->failure();
  if (!final_notice_.empty()) return final_notice_;
  if (link_->lost())
    return settings_.room ? "The connection to the server was lost."
                          : "The connection to the host was lost.";
  return "the host has left the game";
}

// Out of step with the host (changes that do not add up, rows of another mode): the
// whole screen is asked for once, until it comes.
void Joining::out_of_step() {
  if (resend_asked_) return;
  ++counts_.dropped;
  link_->send(simple_message(Type::resend, seq_++));
  resend_asked_ = true;
}

bool Joining::service(int wait_ms, bool fixed) {
  const auto until = Clock::now() + std::chrono::milliseconds(wait_ms);
  bool changed = false;
  const JoinLink::Take take = [this](std::span<const std::uint8_t> bytes) { receive(bytes); };
  for (;;) {
    // Once the screen changed it is shown at once, unless the poll's length is fixed.
    const int wait = changed && !fixed ? 0 : ms_until(until, wait_ms);
    if (!link_->poll(wait, take)) {
      if (wait == 0) break;
      continue;
    }
    if (link_->gone()) {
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
  if (!msg || (any_seq_ && msg->seq <= last_seq_)) {
    ++counts_.dropped;
    return;
  }
  last_seq_ = msg->seq;
  any_seq_ = true;
  last_heard_ = Clock::now();
  switch (msg->type) {
    case Type::welcome:
      host_version_ = msg->version;
      if (welcomed_ || msg->version != protocol_version ||
          (msg->role != settings_.role && !(settings_.room && msg->room))) {
        ++counts_.dropped;
        break;
      }
      welcomed_ = true;
      if (settings_.room && msg->room) {
        settings_.role = msg->role;
        if (msg->seat != 0) settings_.token = msg->token;  // for coming back
        if (settings_.seated != nullptr) settings_.seated->seated(msg->seat, msg->code, msg->token);
        room_code_ = msg->code;
        if (!settings_.room_link.empty()) room_link_ = settings_.room_link + msg->code;
      }
      break;
    case Type::notice:
      if (!welcomed_ && !msg->final) {
        ++counts_.dropped;
        break;
      }
      if (msg->final) final_notice_ = msg->text;
      if (msg->final && welcomed_ && settings_.room) room_over_ = true;
      notice_ = msg->text;
      status_shown_ = false;  // shown with the round trip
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
      resend_asked_ = false;
      break;
    case Type::changes: {
      if (!have_snapshot_) {
        ++counts_.dropped;
        break;
      }
      key_to_screen_.screen();
      ScreenSnapshot next = snapshot_;
      if (apply_changes(next, msg->body) && snapshot_hash(next) == msg->hash) {
        snapshot_ = next;
        changed_ = true;
      } else {
        out_of_step();
      }
      break;
    }
    case Type::rows:
      if (!have_snapshot_) {
        ++counts_.dropped;
        break;
      }
      key_to_screen_.screen();
      if (apply_rows(snapshot_, *msg))
        changed_ = true;
      else
        out_of_step();  // rows of another mode than ours
      break;
    case Type::beep:
      if (welcomed_) ++beeps_;
      break;
    case Type::pong: {
      const auto now = static_cast<std::uint32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count());
      if (welcomed_ && msg->stamp <= now) round_trip_ = now - msg->stamp;
      break;
    }
    default: ++counts_.dropped;
  }
}

void Joining::send_keys(Keyboard& keyboard) {
  std::vector<Key> keys;
  for (Key k; keyboard.pop(k);) keys.push_back(k);
  if (keys.empty() || settings_.role != Role::player) return;  // a spectator's keys go nowhere
  link_->send(keys_message(seq_++, keys));
  key_to_screen_.key();
}

void Joining::ping() {
  const auto now = Clock::now();
  if (now < next_ping_) return;
  next_ping_ = now + ping_every;
  const auto stamp = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - started_).count());
  link_->send(stamp_message(Type::ping, seq_++, stamp));
}

void Joining::show_round_trip() {
  if (status_shown_ && round_trip_ == shown_round_trip_) return;
  status_shown_ = true;
  shown_round_trip_ = round_trip_;
  const std::string round_trip =
      round_trip_ ? " - round trip " + std::to_string(*round_trip_) + " ms" : "";
  const std::string notice = reconnecting_     ? " - Reconnecting..."
                             : notice_.empty() ? ""
                                               : " - " + notice_;
  // The room made here keeps its link in sight, as a host its code, and its notices
  // before the round trip where a terminal's row cuts the line short.
  if (!room_link_.empty())
    return inner_->show_status("Ironpitbrawler - room " + room_link_ + notice + round_trip);
  inner_->show_status(std::string("Ironpitbrawler - ") +
                      (settings_.role == Role::player ? "joined " : "watching ") + link_->where() +
                      round_trip + notice);
}

}  // namespace net
