// Games on fibers of one worker thread. A game runs on a small stack of its own until its
// next wait (the pace, an empty keyboard's poll), then the thread goes on with the other
// games, their connections and their timers. A game is resumed when its wait's deadline
// comes (one alarm serves every game of the thread) or when something wakes it (a key).
// The game itself knows nothing of this: its waits are its front end's.
//
// A fiber cannot be stopped from outside. A resume over slow_resume is reported; one over
// stuck_resume ends the process (a guard thread watches every worker), since nothing but
// a restart frees that thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/rooms/room_metrics.hpp"
#include "net/web/web_core.hpp"

namespace net {

class GameFibers;

class GameFiber {
 public:
  using Clock = std::chrono::steady_clock;
  // `body` runs on the fiber from its first turn, soon after. Throws std::bad_alloc when
  // no stack can be had.
  GameFiber(GameFibers& fibers, std::string name, std::size_t stack, std::function<void()> body);
  ~GameFiber();  // its body has returned (finish() makes sure)
  GameFiber(const GameFiber&) = delete;
  GameFiber& operator=(const GameFiber&) = delete;

  // On the fiber: it sleeps until `deadline` (Clock::time_point::max(): until woken) or
  // until wake(), whichever comes first.
  void sleep(Clock::time_point deadline);
  // On the thread: the fiber runs at its next turn, whatever its deadline.
  void wake();
  // On the thread, outside any fiber: resumes it until its body has returned (a game
  // told to end ends at its next wait).
  void finish();
  bool done() const { return done_; }
  const std::string& name() const { return name_; }

 private:
  friend class GameFibers;
  struct Context;  // the fiber library's, kept out of this header
  GameFibers& fibers_;
  const std::uint64_t id_;
  std::string name_;
  std::unique_ptr<Context> context_;
  std::uint64_t sleeps_ = 0;  // which sleep an alarm entry is for
  bool running_ = false, done_ = false, queued_ = false;
};

class GameFibers {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto slow_resume = std::chrono::milliseconds(50);
  static constexpr auto stuck_resume = std::chrono::seconds(2);
  // Deadlines this close are served by one alarm: a pass starts up to this much late,
  // and the thread wakes once for many games.
  static constexpr auto slack = std::chrono::milliseconds(1);

  // `slow(name, took)`: a resume over slow_resume, on this thread. `stuck(name)`: the
  // guard's last word before the process ends, on the guard's thread.
  GameFibers(WebLane& lane, std::function<void(const std::string&, Clock::duration)> slow,
             std::function<void(const std::string&)> stuck);
  ~GameFibers();
  GameFibers(const GameFibers&) = delete;
  GameFibers& operator=(const GameFibers&) = delete;

  std::size_t size() const { return fibers_.size(); }
  // How late each resume by the alarm came after its deadline; any thread may read it.
  const DurationHistogram& lateness() const { return lateness_; }

  // The guard's view of this thread: the resume going on, if any.
  std::int64_t resumed_at() const { return resumed_at_.load(std::memory_order_acquire); }
  std::string resumed_name() const;
  void report_stuck();

 private:
  friend class GameFiber;
  struct Due {
    Clock::time_point when;
    std::uint64_t id, sleep;
    bool operator>(const Due& o) const { return when > o.when; }
  };
  std::uint64_t add(GameFiber& fiber);
  void remove(GameFiber& fiber);
  void ready(GameFiber& fiber);
  void due(GameFiber& fiber, Clock::time_point when);
  void run_ready();
  void alarm();
  void arm();
  // `due`: the deadline the alarm resumes it for, if it does.
  void resume(GameFiber& fiber, Clock::time_point due = {});

  WebLane& lane_;
  std::function<void(const std::string&, Clock::duration)> slow_;
  std::function<void(const std::string&)> stuck_;
  std::uint64_t next_id_ = 1;
  std::unordered_map<std::uint64_t, GameFiber*> fibers_;
  std::vector<std::uint64_t> ready_;
  bool ready_posted_ = false;
  std::vector<Due> due_;                                             // a heap, the earliest first
  std::vector<std::pair<std::uint64_t, Clock::time_point>> waking_;  // and their deadlines
  Clock::time_point armed_ = Clock::time_point::max();
  std::atomic<std::int64_t> resumed_at_ = 0;  // steady nanoseconds; 0: no resume
  std::array<std::atomic<char>, 16> resumed_name_{};
  DurationHistogram lateness_{lateness_bounds};
};

}  // namespace net
