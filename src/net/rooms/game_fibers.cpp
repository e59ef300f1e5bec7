// Games on fibers, with Boost.Context: a fiber per game, resumed by its worker thread.
#include "net/rooms/game_fibers.hpp"

#include <unistd.h>

#include <algorithm>
#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#if defined(BOOST_USE_UCONTEXT)
// Debian's Boost.Context is built for its own stack switches. The sanitizer's build uses
// ucontext's, which the sanitizer can follow; their one part kept in the library is this,
// each thread's record of the context running on it (its own first, made when asked).
namespace boost::context::detail {
fiber_activation_record*& fiber_activation_record::current() noexcept {
  thread_local std::unique_ptr<fiber_activation_record> thread_record;
  thread_local fiber_activation_record* running = nullptr;
  if (running == nullptr) {
    thread_record = std::make_unique<fiber_activation_record>();
    running = thread_record.get();
  }
  return running;
}
}  // namespace boost::context::detail
#endif

namespace net {
namespace {

namespace ctx = boost::context;

std::int64_t steady_ns(GameFibers::Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The guard: one thread for the process, looking at every worker's resume in turn.
class Guard {
 public:
  static Guard& the() {
    static Guard* guard = new Guard;  // never destroyed: its thread may outlive main()
    return *guard;
  }
  void add(GameFibers* f) {
    const std::lock_guard lock(mutex_);
    watched_.push_back(f);
    if (!started_) {
      started_ = true;
      std::thread([this] { watch(); }).detach();
    }
  }
  void remove(GameFibers* f) {
    const std::lock_guard lock(mutex_);
    std::erase(watched_, f);
  }

 private:
  void watch() {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      const std::lock_guard lock(mutex_);
      const std::int64_t now = steady_ns(GameFibers::Clock::now());
      for (GameFibers* f : watched_) {
        const std::int64_t at = f->resumed_at();
        if (at != 0 && now - at > std::chrono::nanoseconds(GameFibers::stuck_resume).count()) {
          f->report_stuck();
          std::fflush(nullptr);
          _exit(70);  // its thread is lost for good: a restart frees it
        }
      }
    }
  }
  std::mutex mutex_;
  std::vector<GameFibers*> watched_;
  bool started_ = false;
};

}  // namespace

struct GameFiber::Context {
  ctx::fiber game;    // the game's, while it is suspended
  ctx::fiber thread;  // the thread's, while the game runs
};

GameFiber::GameFiber(GameFibers& fibers, std::string name, std::size_t stack,
                     std::function<void()> body)
    : fibers_(fibers), id_(fibers.add(*this)), name_(std::move(name)),
      context_(std::make_unique<Context>()) {
  try {
    context_->game = ctx::fiber(std::allocator_arg, ctx::protected_fixedsize_stack(stack),
                                [this, body = std::move(body)](ctx::fiber&& thread) {
                                  context_->thread = std::move(thread);
                                  body();
                                  done_ = true;
                                  return std::move(context_->thread);
                                });
  } catch (...) {
    fibers_.remove(*this);
    throw;
  }
  fibers_.ready(*this);
}

GameFiber::~GameFiber() {
  finish();
  fibers_.remove(*this);
}

void GameFiber::sleep(Clock::time_point deadline) {
  ++sleeps_;
  if (deadline != Clock::time_point::max()) fibers_.due(*this, deadline);
  context_->thread = std::move(context_->thread).resume();
}

void GameFiber::wake() {
  if (!running_ && !done_) fibers_.ready(*this);
}

void GameFiber::finish() {
  while (!done_ && !running_) fibers_.resume(*this);
}

GameFibers::GameFibers(WebLane& lane, std::function<void(const std::string&, Clock::duration)> slow,
                       std::function<void(const std::string&)> stuck)
    : lane_(lane), slow_(std::move(slow)), stuck_(std::move(stuck)) {
  lane_.on_alarm([this] { alarm(); });
  Guard::the().add(this);
}

GameFibers::~GameFibers() { Guard::the().remove(this); }

std::string GameFibers::resumed_name() const {
  std::string name;
  for (const auto& c : resumed_name_) {
    const char ch = c.load(std::memory_order_relaxed);
    if (ch == '\0') break;
    name += ch;
  }
  return name;
}

void GameFibers::report_stuck() {
  if (stuck_) stuck_(resumed_name());
}

std::uint64_t GameFibers::add(GameFiber& fiber) {
  const std::uint64_t id = next_id_++;
  fibers_.emplace(id, &fiber);
  return id;
}

void GameFibers::remove(GameFiber& fiber) { fibers_.erase(fiber.id_); }

void GameFibers::ready(GameFiber& fiber) {
  if (fiber.queued_) return;
  fiber.queued_ = true;
  ready_.push_back(fiber.id_);
  if (!ready_posted_) {
    ready_posted_ = true;
    lane_.post([this] { run_ready(); });
  }
}

void GameFibers::due(GameFiber& fiber, Clock::time_point when) {
  due_.push_back({when, fiber.id_, fiber.sleeps_});
  std::push_heap(due_.begin(), due_.end(), std::greater<>());
  if (when + slack < armed_) arm();
}

void GameFibers::run_ready() {
  ready_posted_ = false;
  std::vector<std::uint64_t> now;
  now.swap(ready_);
  for (const std::uint64_t id : now) {
    const auto found = fibers_.find(id);
    if (found == fibers_.end()) continue;
    found->second->queued_ = false;
    resume(*found->second);
  }
  now.clear();
  if (ready_.empty()) ready_.swap(now);  // its room kept for the next time
}

void GameFibers::alarm() {
  // The games resumed here sleep again; the alarm is armed once, after them all.
  armed_ = Clock::time_point::min();
  const auto now = Clock::now();
  waking_.clear();
  while (!due_.empty() && due_.front().when <= now) {
    const Due d = due_.front();
    std::pop_heap(due_.begin(), due_.end(), std::greater<>());
    due_.pop_back();
    const auto found = fibers_.find(d.id);
    // An entry of a sleep that a wake ended already is for nothing now.
    if (found != fibers_.end() && found->second->sleeps_ == d.sleep)
      waking_.emplace_back(d.id, d.when);
  }
  for (const auto& [id, when] : waking_) {
    const auto found = fibers_.find(id);
    if (found != fibers_.end()) resume(*found->second, when);
  }
  arm();
}

void GameFibers::arm() {
  if (due_.empty()) {
    armed_ = Clock::time_point::max();
    return;
  }
  armed_ = due_.front().when + slack;
  lane_.alarm_at(armed_);
}

void GameFibers::resume(GameFiber& fiber, Clock::time_point due) {
  if (fiber.done_ || fiber.running_) return;
  const std::size_t n = std::min(fiber.name_.size(), resumed_name_.size() - 1);
  for (std::size_t i = 0; i < resumed_name_.size(); ++i)
    resumed_name_[i].store(i < n ? fiber.name_[i] : '\0', std::memory_order_relaxed);
  const auto start = Clock::now();
  if (due != Clock::time_point{}) lateness_.record(start - due);
  resumed_at_.store(steady_ns(start), std::memory_order_release);
  fiber.running_ = true;
  fiber.context_->game = std::move(fiber.context_->game).resume();
  fiber.running_ = false;
  resumed_at_.store(0, std::memory_order_release);
  const auto took = Clock::now() - start;
  if (took > slow_resume && slow_) slow_(fiber.name_, took);
}

}  // namespace net
