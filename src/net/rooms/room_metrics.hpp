// What the room server counts for GET /metrics: each worker thread keeps its own counts,
// written by that thread alone with plain relaxed stores (no lock, no read-modify-write
// on the way of a key or a screen), and read from any thread when /metrics is asked.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/rooms/room_log.hpp"

namespace net {

// A count with one writer, its own thread; any thread may read it.
class Tally {
 public:
  void add(std::int64_t n = 1) {
    value_.store(value_.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  }
  std::int64_t get() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::int64_t> value_ = 0;
};

// A histogram of durations with one writer: a fixed array of counts, nothing allocated.
class DurationHistogram {
 public:
  static constexpr std::size_t buckets = 7;  // and +Inf
  // The upper bounds, in seconds as written in the exposition and in nanoseconds.
  struct Bounds {
    std::array<std::string_view, buckets> text;
    std::array<std::int64_t, buckets> ns;
  };
  explicit DurationHistogram(const Bounds& bounds) : bounds_(bounds) {}

  void record(std::chrono::nanoseconds d) {
    const std::int64_t ns = std::max<std::int64_t>(0, d.count());
    std::size_t i = 0;
    while (i < buckets && ns > bounds_.ns[i]) ++i;
    counts_[i].add();
    sum_ns_.add(ns);
  }
  const Bounds& bounds() const { return bounds_; }
  std::int64_t count(std::size_t i) const { return counts_[i].get(); }  // in bucket i alone
  std::int64_t sum_ns() const { return sum_ns_.get(); }

 private:
  const Bounds& bounds_;
  std::array<Tally, buckets + 1> counts_;
  Tally sum_ns_;
};

// How late a pass is resumed after its deadline.
inline constexpr DurationHistogram::Bounds lateness_bounds = {
    .text = {"0.001", "0.002", "0.005", "0.01", "0.02", "0.05", "0.1"},
    .ns = {1'000'000, 2'000'000, 5'000'000, 10'000'000, 20'000'000, 50'000'000, 100'000'000}};
// How long a room's restore takes.
inline constexpr DurationHistogram::Bounds restore_bounds = {
    .text = {"0.001", "0.01", "0.1", "0.5", "1", "5", "30"},
    .ns = {1'000'000, 10'000'000, 100'000'000, 500'000'000, 1'000'000'000, 5'000'000'000,
           30'000'000'000}};

// A greeting refused, by the log's refused detail, as a label value.
enum class RefusedWhy {
  version,      // protocol version N
  restarting,   // the server is restarting
  joins,        // too many joins
  rooms_full,   // the server has all the rooms it may
  rooms_open,   // too many rooms open
  rooms_made,   // too many rooms made
  wrong_codes,  // too many wrong codes
  no_room,      // no such room
  room_ending,  // the room is ending
  full,         // full (of watchers)
  other,        // anything else (a game that could not start)
};
inline constexpr std::size_t refused_whys = 11;
RefusedWhy refused_why(std::string_view detail);
std::string_view refused_label(RefusedWhy why);

// How a joiner came in, from the log's joined detail.
enum class JoinedAs { player, back, watcher };
inline constexpr std::size_t joined_kinds = 3;

// One worker's counts.
struct WorkerCounts {
  Tally made, ended;
  Tally players, watchers;  // now
  std::array<Tally, joined_kinds> joins;
  std::array<Tally, refused_whys> refusals;
  std::array<Tally, gone_reasons> left;
  Tally bytes_in, bytes_out;  // WebSocket payload
  DurationHistogram restore{restore_bounds};

  // A room event as the log is told it: joined, refused and left counted by their detail.
  void logged(RoomEvent event, std::string_view detail);
};

// The whole server's, summed over its workers.
struct MetricsTotals {
  struct Histogram {
    const DurationHistogram::Bounds* bounds = nullptr;
    std::array<std::int64_t, DurationHistogram::buckets + 1> counts{};
    std::int64_t sum_ns = 0;
    void add(const DurationHistogram& h);
  };
  std::int64_t rooms_live = 0, made = 0, ended = 0, restored = 0;
  std::int64_t players = 0, watchers = 0;
  std::array<std::int64_t, joined_kinds> joins{};
  std::array<std::int64_t, refused_whys> refusals{};
  std::array<std::int64_t, gone_reasons> left{};
  std::int64_t bytes_in = 0, bytes_out = 0;
  Histogram lateness{.bounds = &lateness_bounds}, restore{.bounds = &restore_bounds};

  void add(const WorkerCounts& w);
};

// The Prometheus text exposition (version 0.0.4).
std::string exposition(const MetricsTotals& t);

}  // namespace net
