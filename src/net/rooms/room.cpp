// A room: its seats and watchers, the game's screen sent to all of them, its end.
#include "net/rooms/room.hpp"

#include <algorithm>
#include <random>
#include <utility>

#include "net/rooms/room_game.hpp"

namespace net {
namespace {

constexpr int max_watchers = max_spectators;

// A seat's token: 26 symbols, 130 bits from the system's generator.
std::string new_token() {
  std::random_device entropy;
  std::string token;
  while (token.size() < 26) {
    std::uint32_t bits = entropy();
    for (int i = 0; i < 6 && token.size() < 26; ++i, bits >>= 5) token += room_symbols[bits & 31];
  }
  return token;
}

// "5 minutes.", "90 seconds."
std::string span_text(long seconds) {
  return seconds % 60 == 0
             ? std::to_string(seconds / 60) + (seconds == 60 ? " minute." : " minutes.")
             : std::to_string(seconds) + (seconds == 1 ? " second." : " seconds.");
}

bool same_token(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char differ = 0;  // the whole token compared, whatever its first difference
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

// A name quoted in a notice, which carries printable ASCII only: the glyphs of the
// screen that are printable ASCII as they are, the others as \xNN, and no longer than a
// notice keeps room for.
std::string quoted_name(std::string_view name) {
  constexpr std::size_t longest = 60;
  constexpr char hex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const std::string piece = byte >= 0x20 && byte < 0x7F
                                  ? std::string(1, c)
                                  : std::string{'\\', 'x', hex[byte >> 4], hex[byte & 15]};
    if (text.size() + piece.size() > longest) return text + "...";
    text += piece;
  }
  return text;
}

}  // namespace

Room::Room(std::string code, const RoomSettings& settings, RoomHome& home)
    : code_(std::move(code)), settings_(settings), home_(home) {}

Room::~Room() = default;

int Room::players() const {
  return static_cast<int>(
      std::count_if(seats_.begin(), seats_.end(), [](const Seat& s) { return s.link != nullptr; }));
}

void Room::start_game() {
  game_ = std::make_unique<RoomGame>(*this, home_, settings_, code_);
  game_running_ = true;
  for (auto& [link, joiner] : joiners_) joiner.feed.restart();  // a new machine's screen
  seats_changed();
}

void Room::greet(RoomLink& link, const Message& hello, bool watch) {
  const auto refuse = [&](Refusal why, std::string_view detail) {
    home_.log(RoomEvent::refused, code_, link.address(), detail);
    link.send(refused_message(seq_++, why));
    link.close();
  };
  if (stopping_) return refuse(Refusal::stopping, "the room is ending");
  const auto now = Clock::now();
  int seat = 0;
  bool back = false;
  RoomLink* replaced = nullptr;  // the seat's old link, still open
  if (!watch && hello.role == Role::player) {
    // A returning token takes its seat back at once, even from a link that still looks
    // alive (a page reloaded, or a joiner come back before its old socket timed out).
    for (int s = 0; s < 2 && seat == 0; ++s)
      if (same_token(hello.token, seats_[s].token)) {
        seat = s + 1;
        back = true;
        replaced = seats_[s].link;
      }
    for (int s = 0; s < 2 && seat == 0; ++s) {
      const Seat& x = seats_[s];
      if (x.link == nullptr && (!x.taken() || now - x.empty_since >= settings_.seat_hold))
        seat = s + 1;
    }
  }
  if (seat == 0 && std::count_if(joiners_.begin(), joiners_.end(), [](const auto& j) {
                     return j.second.seat == 0 && j.second.played == 0 && j.second.replaced == 0;
                   }) >= max_watchers)
    return refuse(Refusal::full, "full");
  if (!game_ && !game_running_) {
    try {
      start_game();
    } catch (const std::exception& e) {
      refuse(Refusal::busy, e.what());
      return stop("The game has ended: it failed.");  // its place goes to another room
    }
  }
  if (replaced != nullptr) {
    // The old link goes with a last word; its leaving is logged when the transport says so.
    if (const auto old = joiners_.find(replaced); old != joiners_.end()) {
      old->second.replaced = std::exchange(old->second.seat, 0);
      old->second.told_turn = false;
    }
    seats_[seat - 1].link = nullptr;
    send(*replaced,
         notice_message(seq_++, true, "This seat was taken back on another connection."));
    replaced->went(Gone::replaced);
    replaced->close();
  }
  joiners_[&link] = Joiner{.seat = seat, .told_turn = false, .feed = {}, .heard = now};
  std::string token;
  if (seat != 0) {
    Seat& s = seats_[seat - 1];
    if (!back) s.token = new_token();
    s.link = &link;
    token = s.token;
  }
  send(link, welcome_message(seq_++, seat == 0 ? Role::spectator : Role::player,
                             RoomWelcome{.seat = seat, .room = code_, .token = token}));
  // The screen as it stands (a blank one before the game has shown any).
  if (game_ && game_->screen() != nullptr)
    send_screen(link, joiners_[&link]);
  else
    send(link, whole_message(seq_++, ScreenSnapshot{}));
  home_.log(RoomEvent::joined, code_, link.address(),
            seat == 0 ? std::string("watcher")
                      : "seat " + std::to_string(seat) + (back ? " (back)" : ""));
  if (seat != 0) seats_changed();
  if (seat != 0) offer_again(seat);
  // The second player is in (a game that waited for one says so itself when it goes on);
  // one that replaced its own link was never away, unless its silence was told.
  if (replaced != nullptr)
    seat_back(seat);
  else if (seat != 0 && players() == 2 && !waiting_notice_)
    notice("Both players are here.", false);
  if (seat != 0) seats_[seat - 1].lost = false;
  if (waiting_notice_ && seat == 0)
    send(link, notice_message(seq_++, false, "The game waits for a player to come back."));
  if (turn_.player != 0 && seat != turn_.player) tell_turn(link, joiners_[&link]);
}

void Room::message(RoomLink& link, const Message& msg) {
  const auto found = joiners_.find(&link);
  if (found == joiners_.end()) return;
  found->second.heard = Clock::now();
  if (found->second.seat != 0) seat_back(found->second.seat);
  switch (msg.type) {
    case Type::keys:
      if (found->second.seat != 0 && game_) game_->keys(found->second.seat, msg.keys);
      break;
    case Type::resend:
      found->second.feed.restart();
      if (game_ && game_->screen() != nullptr) send_screen(link, found->second);
      break;
    case Type::ping: send(link, stamp_message(Type::pong, seq_++, msg.stamp)); break;
    default: break;
  }
}

void Room::left(RoomLink& link) {
  const auto found = joiners_.find(&link);
  if (found == joiners_.end()) return;
  const int seat = found->second.seat;
  const int played = found->second.played;
  const int replaced = found->second.replaced;
  joiners_.erase(found);
  const std::string why(gone_name(link.gone()));
  home_.log(RoomEvent::left, code_, link.address(),
            seat != 0       ? "seat " + std::to_string(seat) + " " + why
            : played != 0   ? "seat " + std::to_string(played) + " " + why + " (its game over)"
            : replaced != 0 ? "seat " + std::to_string(replaced) + " replaced"
                            : "watcher " + why);
  if (seat != 0) {
    seats_[seat - 1].link = nullptr;
    seats_[seat - 1].lost = false;  // the game's pause says the rest
    seats_[seat - 1].empty_since = Clock::now();
    seats_changed();
  }
  end_if_done();
}

void Room::seats_changed() {
  if (players() == 0) no_player_since_ = Clock::now();
  if (game_) game_->seats(seats_[0].link != nullptr, seats_[1].link != nullptr);
}

void Room::tick(Clock::time_point now) {
  if (stopping_) return;
  // A room whose link no friend followed holds its maker's place for nothing: until both
  // seats have been taken once, it waits only so long.
  if (!(seats_[0].taken() && seats_[1].taken()) && now - made_at_ >= settings_.unjoined_timeout)
    return stop("The room has ended: nobody joined it in " +
                span_text(static_cast<long>(settings_.unjoined_timeout.count())));
  // A seat whose link went silent: the others are told now, before its socket times out.
  for (int s = 0; s < 2; ++s) {
    Seat& seat = seats_[s];
    if (seat.link == nullptr || seat.lost) continue;
    const auto found = joiners_.find(seat.link);
    if (found == joiners_.end() || now - found->second.heard < lost_after) continue;
    seat.lost = true;
    notice_others(seat.link,
                  player_name(s + 1) + " has lost the connection; waiting for them to come back.");
  }
  if (players() > 0) return;
  if (now - no_player_since_ >= settings_.empty_timeout)
    stop("The room has ended: nobody played in it for " +
         span_text(static_cast<long>(settings_.empty_timeout.count())));
}

void Room::stop(std::string_view why) {
  if (stopping_) return;
  stopping_ = true;
  end_reason_ = why;
  notice(why, true);
  std::vector<RoomLink*> leaving;
  for (auto& [link, j] : joiners_) leaving.push_back(link);
  for (RoomLink* link : leaving) link->close();
  if (game_) game_->close();
  end_if_done();
}

void Room::end_if_done() {
  if (!stopping_ || ended_ || game_ || !joiners_.empty()) return;
  ended_ = true;
  home_.log(RoomEvent::ended, code_, "", end_reason_);
  home_.room_ended(code_);
}

void Room::presented(const platform::Screen& screen, std::uint32_t changed) {
  // Each joiner's feed makes its own frame from the one screen; nothing inline takes a
  // joiner away (a link let go goes later).
  for (auto& [link, joiner] : joiners_) {
    joiner.feed.written(changed);
    if (joiner.feed.frame(screen, seq_, frame_)) {
      ++seq_;
      send(*link, frame_);
    }
  }
}

void Room::send_screen(RoomLink& link, Joiner& joiner) {
  // What changed since the game last presented goes to every other feed first: the
  // changes' copy of the screen must hold what this joiner is about to be sent.
  const std::uint32_t changed = game_->take_changes();
  for (auto& [other, j] : joiners_)
    if (other != &link) j.feed.written(changed);
  if (joiner.feed.frame(*game_->screen(), seq_, frame_)) {
    ++seq_;
    send(link, frame_);
  }
}

void Room::beeped() { broadcast(simple_message(Type::beep, seq_++)); }

void Room::paused(bool on, int seat) {
  waiting_notice_ = on;
  if (stopping_) return;
  const bool was_here = seats_[seat - 1].taken();
  const std::string who = seat_name(seat);
  notice(on ? (was_here ? "The game waits: " + who + " has left; they may come back."
                        : "The game waits for " + who + ": send them this room's link.")
            : "Both players are here: the game goes on.",
         false);
}

std::string Room::player_name(int seat) const {
  const std::string& name = names_[seat - 1];
  return name.empty() ? seat_name(seat) : quoted_name(name);
}

std::string Room::turn_notice() const {
  const std::string who = player_name(turn_.player);
  switch (turn_.question) {
    case host::Question::name: return seat_name(turn_.player) + " is typing a name";
    case host::Question::colour: return who + " is choosing a colour";
    case host::Question::stat_points: return who + " is spending stat points";
    case host::Question::shop: return who + " is in the shop";
    case host::Question::none: break;
  }
  return "";
}

void Room::tell_turn(RoomLink& link, Joiner& joiner) {
  joiner.told_turn = true;
  send(link, notice_message(seq_++, false, turn_notice()));
}

void Room::turn_changed(host::Turn turn) {
  if (turn.player != 0 && !turn.name.empty()) names_[turn.player - 1] = turn.name;
  turn_ = std::move(turn);
  if (stopping_) return;
  // The other seat and the watchers are told once; a notice that no longer holds is
  // taken back with an empty one.
  std::vector<RoomLink*> all;
  for (auto& [link, j] : joiners_) all.push_back(link);
  for (RoomLink* link : all) {
    const auto found = joiners_.find(link);
    if (found == joiners_.end()) continue;
    Joiner& j = found->second;
    if (turn_.player != 0 && j.seat != turn_.player) {
      tell_turn(*link, j);
    } else if (j.told_turn) {
      j.told_turn = false;
      send(*link, notice_message(seq_++, false, ""));
    }
  }
}

void Room::game_over(int exit_code, std::string failure, int last_seat) {
  if (game_) game_.reset();  // its fiber is done
  game_running_ = false;
  waiting_notice_ = false;
  if (stopping_) return end_if_done();
  home_.log(RoomEvent::ended, code_, "",
            "game over, exit code " + std::to_string(exit_code) +
                (failure.empty() ? std::string() : ": " + failure));
  // A game that failed would likely fail again: the room ends now, its place free.
  if (exit_code != 0 || !failure.empty()) return stop("The game has ended: it failed.");
  // The joiners see the last screen; "play again" in the same room starts the next
  // game, the seats kept for their tokens. The watchers go; the players' links stay
  // open, so that once one plays again the other is asked to come too.
  // A game that ends well ended by a player's key (the menu's exit, Escape at the
  // colours): the others are told who left.
  const std::string ended = "The game has ended.";
  const std::string left = last_seat != 0 ? player_name(last_seat) + " left the game" : "";
  std::vector<RoomLink*> leaving;
  for (auto& [link, j] : joiners_) leaving.push_back(link);
  for (RoomLink* link : leaving) {
    const auto found = joiners_.find(link);
    if (found == joiners_.end()) continue;
    const bool other = !left.empty() && found->second.seat != last_seat;
    send(*link, notice_message(seq_++, true, other ? left : ended));
  }
  const auto now = Clock::now();
  for (RoomLink* link : leaving) {
    const auto found = joiners_.find(link);
    if (found == joiners_.end()) continue;
    Joiner& j = found->second;
    if (j.seat == 0) {
      link->close();
      continue;
    }
    seats_[j.seat - 1].link = nullptr;
    seats_[j.seat - 1].empty_since = now;
    j.played = std::exchange(j.seat, 0);
    j.told_turn = false;
  }
  seats_changed();
  turn_ = {};
  for (int s = 0; s < 2; ++s) past_names_[s] = std::exchange(names_[s], "");
}

void Room::offer_again(int seat) {
  std::vector<RoomLink*> asked;
  for (auto& [link, j] : joiners_)
    if (j.played != 0 && j.played != seat && !j.asked) asked.push_back(link);
  if (asked.empty()) return;
  const auto past_name = [&](int s) {
    const std::string& name = past_names_[s - 1];
    return name.empty() ? seat_name(s) : quoted_name(name);
  };
  const std::string text = past_name(seat) + " wants to play again.";
  for (RoomLink* link : asked) {
    const auto found = joiners_.find(link);
    if (found == joiners_.end()) continue;
    found->second.asked = true;
    send(*link, again_message(seq_++, text));
    link->close();
  }
  if (RoomLink* link = seats_[seat - 1].link)
    send(*link, notice_message(seq_++, false, past_name(3 - seat) + " is asked to play again."));
}

void Room::send(RoomLink& link, std::span<const std::uint8_t> bytes) {
  // The room's memory: what all its joiners have queued. The one furthest behind goes.
  std::size_t queued = bytes.size();
  RoomLink* behind = &link;
  for (const auto& [l, j] : joiners_) {
    queued += l->queued();
    if (l->queued() > behind->queued()) behind = l;
  }
  if (queued > settings_.memory) {
    behind->drop();
    if (behind != &link) link.send(bytes);
    return;
  }
  link.send(bytes);
}

void Room::broadcast(const std::vector<std::uint8_t>& bytes) {
  std::vector<RoomLink*> all;
  for (auto& [link, j] : joiners_) all.push_back(link);
  for (RoomLink* link : all)
    if (joiners_.contains(link)) send(*link, bytes);
}

void Room::notice(std::string_view text, bool final) {
  broadcast(notice_message(seq_++, final, text));
}

void Room::notice_others(const RoomLink* but, std::string_view text) {
  const std::vector<std::uint8_t> bytes = notice_message(seq_++, false, text);
  std::vector<RoomLink*> all;
  for (auto& [link, j] : joiners_)
    if (link != but && j.replaced == 0) all.push_back(link);
  for (RoomLink* link : all)
    if (joiners_.contains(link)) send(*link, bytes);
}

void Room::seat_back(int seat) {
  Seat& s = seats_[seat - 1];
  if (!s.lost) return;
  s.lost = false;
  notice_others(s.link, player_name(seat) + " is back.");
}

}  // namespace net
