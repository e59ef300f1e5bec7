// The room server: rooms by code, who may make and join them, and their end.
#include "net/rooms/room_server.hpp"

#include <algorithm>
#include <cctype>
#include <random>

namespace net {
// Keeps a table, shared by the worker threads under one mutex, of which worker holds each room,
// and runs one worker's own rooms and connections. A connection waits in pending_ from opened()
// until its first message, which greet() checks against the shared limits before moving the link
// to members_; later messages go straight to its room. A room leaves through room_ended(), which
// frees its code here and in the shared table. A change in the number of rooms or waiting links
// must be followed by count(), since idle() reads that sum from other threads.
std::optional<std::string> normal_room_code(std::string_view typed) {
  auto plain = normal_join_code(typed, room_code_length);
  // A code of another length is no code, so route() and greet() search only for full ones.
  if (plain && plain->size() != room_code_length) return std::nullopt;
  return plain;
}

bool asks_new_room(std::string_view room) {
  while (!room.empty() && (room.front() == ' ' || room.front() == '\t')) room.remove_prefix(1);
  while (!room.empty() && (room.back() == ' ' || room.back() == '\t')) room.remove_suffix(1);
  // With the blanks off, " New" is three letters and matches, while "news" is left to be read as a
  // code.
  if (room.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (std::tolower(static_cast<unsigned char>(room[i])) != "new"[i]) return false;
  return true;
}

// At least one worker slot, so that route_new() has a minimum to find and route() can fall back on
// worker 0.
RoomDirectory::RoomDirectory(const RoomServerSettings& settings, int workers)
    : limits_(settings.limits), symbol_(settings.symbol),
      routed_(static_cast<std::size_t>(std::max(1, workers)), 0), made_(limits_.rooms_per_minute),
      joins_(limits_.joins_per_minute), wrong_codes_(limits_.wrong_codes_per_minute),
      live_made_(limits_.rooms_per_address) {}

// Only asks and spends nothing; make() decides again under its own lock, as the answer may be
// stale by then. A full server answers 503 even to an address over its own limits.
int RoomDirectory::may_make(const std::string& address, Clock::time_point now) const {
  const std::lock_guard lock(mutex_);
  if (static_cast<int>(rooms_.size()) >= limits_.rooms) return 503;
  const std::string group = address_group(address, limits_.ipv6_prefix);
  if (live_made_.count(group) >= limits_.rooms_per_address || !made_.may(group, now) ||
      !joins_.may(group, now))
    return 429;
  return 0;
}

int RoomDirectory::route_new() {
  const std::lock_guard lock(mutex_);
  // The first of equals wins: with 2, 1 and 1 connections, worker 1 is taken, leaving 2, 2 and 1.
  // Choosing and counting share one lock, so two upgrades at once cannot both see the old counts.
  const auto fewest = std::min_element(routed_.begin(), routed_.end());
  ++*fewest;
  return static_cast<int>(fewest - routed_.begin());
}

int RoomDirectory::route(std::string_view room) {
  const std::lock_guard lock(mutex_);
  const auto code = normal_room_code(room);
  const auto found = code ? rooms_.find(*code) : rooms_.end();
  const int worker = found != rooms_.end() ? found->second.worker : 0;
  // Counted even when no room was found and worker 0 stands in, so unrouted() is owed either way.
  ++routed_[static_cast<std::size_t>(worker)];
  return worker;
}

void RoomDirectory::unrouted(int worker) {
  const std::lock_guard lock(mutex_);
  --routed_[static_cast<std::size_t>(worker)];
}

bool RoomDirectory::take_join(const std::string& group, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  return joins_.take(group, now);
}

std::optional<std::string> RoomDirectory::make(const std::string& group, Clock::time_point now,
                                               int worker, std::string& why) {
  // One lock from the checks to the new entry: two workers cannot both take the last free place or
  // settle on the same code.
  const std::lock_guard lock(mutex_);
  if (static_cast<int>(rooms_.size()) >= limits_.rooms) {
    why = "the server has all the rooms it may";
    return std::nullopt;
  }
  if (live_made_.count(group) >= limits_.rooms_per_address) {
    why = "too many rooms open";
    return std::nullopt;
  }
  // Last of the checks because it spends from the group's rate: a refusal for either limit above
  // costs nothing.
  if (!made_.take(group, now)) {
    why = "too many rooms made";
    return std::nullopt;
  }
  std::random_device entropy;
  std::string code;
  do {
    // A code already in use is thrown away whole and drawn again, keeping the server's first
    // symbol if it has one.
    code.clear();
    if (symbol_ != 0) code += symbol_;
    while (code.size() < room_code_length) code += room_symbols[entropy() % room_symbols.size()];
  } while (rooms_.contains(code));
  live_made_.take(group);
  rooms_[code] = Held{.worker = worker, .maker = group};
  return code;
}

bool RoomDirectory::may_guess(const std::string& group, Clock::time_point now) const {
  const std::lock_guard lock(mutex_);
  return wrong_codes_.may(group, now);
}

void RoomDirectory::guessed_wrong(const std::string& group, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  wrong_codes_.take(group, now);
}

void RoomDirectory::ended(const std::string& code) {
  const std::lock_guard lock(mutex_);
  const auto found = rooms_.find(code);
  if (found == rooms_.end()) return;
  // The group stored by make() gets its place back. An unknown code has returned above, so ending
  // a room twice frees only one place.
  live_made_.give_back(found->second.maker);
  rooms_.erase(found);
}

std::size_t RoomDirectory::rooms() const {
  const std::lock_guard lock(mutex_);
  return rooms_.size();
}

RoomServer::RoomServer(RoomServerSettings settings, RoomDirectory& directory, int worker,
                       WebLane& lane, RoomLog& log)
    : settings_(std::move(settings)), directory_(directory), worker_(worker), lane_(lane),
      log_(log),
      fibers_(
          lane,
          [this](const std::string& room, Clock::duration took) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
            log_.write(RoomEvent::slow, room, "", "its game ran " + std::to_string(ms) + " ms");
          },
          [this](const std::string& room) {
            log_.write(RoomEvent::stuck, room, "",
                       "its game has run over " + std::to_string(GameFibers::stuck_resume.count()) +
                           " s: the server ends");
          }) {}

RoomServer::~RoomServer() = default;

void RoomServer::opened(RoomLink& link, std::string room, bool watch) {
  pending_[&link] = Pending{.room = std::move(room),
                            .watch = watch,
                            .deadline = Clock::now() + settings_.peer.greeting_deadline,
                            .refused = false};
  count();
}

void RoomServer::refuse(RoomLink& link, Refusal why, std::string_view room,
                        std::string_view detail) {
  // log() also counts the refusal by its detail, so a changed wording in a caller can move it to
  // another label in the metrics.
  log(RoomEvent::refused, room, link.address(), detail);
  link.send(refused_message(0, why));
  link.close();
}

void RoomServer::message(RoomLink& link, std::span<const std::uint8_t> bytes) {
  // Too large counts as unreadable: a member's message is then ignored and the link kept, while a
  // link yet to greet is closed.
  const std::optional<Message> msg =
      bytes.size() <= settings_.peer.max_message ? parse_message(bytes) : std::nullopt;
  if (const auto member = members_.find(&link); member != members_.end()) {
    if (msg) member->second->message(link, *msg);
    return;
  }
  const auto pending = pending_.find(&link);
  if (pending == pending_.end() || pending->second.refused) return;
  if (!msg || msg->type != Type::hello) {
    pending->second.refused = true;
    return link.close();  // not one of ours
  }
  // A copy, because greet() erases the entry and still needs its watch flag afterwards.
  const Pending p = pending->second;
  pending->second.refused = true;  // one hello only
  greet(link, p, *msg);
}

void RoomServer::greet(RoomLink& link, const Pending& p, const Message& hello) {
  const auto now = Clock::now();
  const std::string from = address_group(link.address(), settings_.limits.ipv6_prefix);
  // The version and the restart come before take_join(), so these refusals spend none of the
  // address's joins. A refused link stays in pending_ until closed(), and idle() stays false until
  // then.
  if (hello.version != protocol_version)
    return refuse(link, Refusal::version, p.room,
                  "protocol version " + std::to_string(hello.version));
  if (stopping_) return refuse(link, Refusal::stopping, p.room, "the server is restarting");
  if (!directory_.take_join(from, now))
    return refuse(link, Refusal::busy, p.room, "too many joins");
  Room* room = nullptr;
  if (asks_new_room(p.room)) {
    std::string why;
    const std::optional<std::string> made_code = directory_.make(from, now, worker_, why);
    if (!made_code) return refuse(link, Refusal::busy, "", why);
    const std::string& code = *made_code;
    auto made = std::make_unique<Room>(code, settings_.room, static_cast<RoomHome&>(*this));
    room = made.get();
    rooms_[code] = std::move(made);
    made_order_.push_back(code);
    counts_.made.add();
    log_.write(RoomEvent::made, code, link.address(), p.watch ? "watching" : "");
  } else {
    // Asked before the lookup: an address out of guesses is refused even with a right code. A
    // right code spends no guess.
    if (!directory_.may_guess(from, now))
      return refuse(link, Refusal::too_soon, p.room, "too many wrong codes");
    const auto code = normal_room_code(p.room);
    const auto found = code ? rooms_.find(*code) : rooms_.end();
    if (found == rooms_.end() || found->second->stopping()) {
      directory_.guessed_wrong(from, now);
      return refuse(link, Refusal::no_room, p.room, "no such room");
    }
    room = found->second.get();
  }
  // The link changes maps before the room greets it, so that if the room ends within that call,
  // room_ended() finds it among the members.
  pending_.erase(&link);
  members_[&link] = room;
  count();
  room->greet(link, hello, p.watch);
  if (room->has(link)) link.seated();
  // A refused greeting closes the link; it stays a member until the transport says so.
}

void RoomServer::closed(RoomLink& link) {
  pending_.erase(&link);
  count();
  const auto member = members_.find(&link);
  if (member == members_.end()) return;
  Room* room = member->second;
  members_.erase(member);
  // Asked before the room is told. A link the room refused at its greeting has no place in it and
  // is not counted as having left.
  if (room->has(link)) counts_.left[static_cast<std::size_t>(link.gone())].add();
  room->left(link);
}

void RoomServer::tick(Clock::time_point now) {
  // Gathered first, since closed() erases from pending_ and must not do so while the map is being
  // walked.
  std::vector<RoomLink*> late;
  for (auto& [link, p] : pending_)
    if (!p.refused && now >= p.deadline) late.push_back(link);
  for (RoomLink* link : late) {
    pending_[link].refused = true;
    link->drop();
  }
  // A room that ends in its tick leaves rooms_, but room_ended() keeps the object in ended_ until
  // a posted task runs, so these pointers outlast the loop.
  std::vector<Room*> all;
  for (auto& [code, room] : rooms_) all.push_back(room.get());
  for (Room* room : all) room->tick(now);
}

void RoomServer::stop(std::string_view why) {
  if (stopping_) return;
  stopping_ = true;
  stop_reason_ = why;
  // Walks a copy because room_ended() erases from made_order_, and looks each code up again in
  // case its room has already gone.
  for (const std::string& code : std::vector<std::string>(made_order_))
    if (const auto found = rooms_.find(code); found != rooms_.end()) found->second->stop(why);
  std::vector<RoomLink*> waiting;
  for (auto& [link, p] : pending_) waiting.push_back(link);
  for (RoomLink* link : waiting) {
    if (pending_[link].refused) continue;
    pending_[link].refused = true;
    link->send(notice_message(0, true, why));
    link->close();
  }
}

void RoomServer::room_ended(const std::string& code) {
  const auto found = rooms_.find(code);
  if (found == rooms_.end()) return;
  std::erase(made_order_, code);
  directory_.ended(code);
  counts_.ended.add();
  // Must come before the move below, while found still has the pointer to compare. A later
  // closed() for such a link finds no member and returns.
  for (auto it = members_.begin(); it != members_.end();)
    it = it->second == found->second.get() ? members_.erase(it) : std::next(it);
  ended_.push_back(std::move(found->second));
  rooms_.erase(found);
  count();
  // Not while the room's own call is on the stack.
  lane_.post([this] { ended_.clear(); });
}

}  // namespace net
