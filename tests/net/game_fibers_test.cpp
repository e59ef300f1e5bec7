// Games on fibers: resumed at their deadlines and when woken, in order, and a game that
// does not come back to its wait is reported, then ends the process.
#include <gtest/gtest.h>

#include <thread>

#include "net/rooms/game_fibers.hpp"

namespace net {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The worker's ways, run by the test: what is posted and the one alarm.
class Lane final : public WebLane {
 public:
  void post(std::function<void()> work) override { posted_.push_back(std::move(work)); }
  void alarm_at(Clock::time_point when) override { alarm_ = when; }
  void on_alarm(std::function<void()> work) override { alarm_work_ = std::move(work); }
  void every(std::chrono::milliseconds, std::function<void()>) override {}
  // Runs what is posted, then the alarm once its time has come, until nothing is left
  // or `limit` passes.
  void run(std::chrono::milliseconds limit = 5s) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      if (!posted_.empty()) {
        auto work = std::move(posted_.front());
        posted_.erase(posted_.begin());
        work();
      } else if (alarm_ != Clock::time_point::max()) {
        std::this_thread::sleep_until(alarm_);
        alarm_ = Clock::time_point::max();
        alarm_work_();
      } else {
        return;
      }
    }
  }
  // What is posted only, not the alarm.
  void run_posted() {
    while (!posted_.empty()) {
      auto work = std::move(posted_.front());
      posted_.erase(posted_.begin());
      work();
    }
  }

 private:
  std::vector<std::function<void()>> posted_;
  Clock::time_point alarm_ = Clock::time_point::max();
  std::function<void()> alarm_work_;
};

TEST(GameFibers, GamesRunToTheirWaitsAndOnAtTheirDeadlinesOrWhenWoken) {
  Lane lane;
  std::vector<std::string> slow;
  GameFibers fibers(lane, [&](const std::string& name, Clock::duration) { slow.push_back(name); },
                    {});
  std::vector<std::string> done;
  const auto start = Clock::now();
  std::unique_ptr<GameFiber> a, b, c;
  // a sleeps 40 ms twice; b 10 ms, then until woken; c until woken, then ends.
  a = std::make_unique<GameFiber>(fibers, "AAAA", 64 * 1024, [&] {
    a->sleep(Clock::now() + 40ms);
    done.push_back("a1");
    a->sleep(Clock::now() + 40ms);
    done.push_back("a2");
  });
  b = std::make_unique<GameFiber>(fibers, "BBBB", 64 * 1024, [&] {
    b->sleep(Clock::now() + 10ms);
    done.push_back("b1");
    c->wake();
    b->sleep(Clock::time_point::max());
    done.push_back("b2");
  });
  c = std::make_unique<GameFiber>(fibers, "CCCC", 64 * 1024, [&] {
    c->sleep(Clock::time_point::max());
    done.push_back("c1");
  });
  EXPECT_EQ(fibers.size(), 3u);
  lane.run();
  EXPECT_EQ(done, (std::vector<std::string>{"b1", "c1", "a1", "a2"}));
  EXPECT_GE(Clock::now() - start, 80ms) << "a slept its deadlines out";
  EXPECT_TRUE(a->done() && c->done());
  EXPECT_FALSE(b->done()) << "b sleeps until woken";
  // A wake before its deadline ends a timed sleep; the alarm entry left is for nothing.
  b->wake();
  lane.run();
  EXPECT_TRUE(b->done());
  EXPECT_EQ(done.back(), "b2");
  EXPECT_TRUE(slow.empty());
  // Each resume by the alarm is timed against its deadline (a's two, b's one): never
  // early, and within the alarm's slack on an idle machine only mostly, so counted
  // rather than bounded here.
  const DurationHistogram& late = fibers.lateness();
  std::int64_t resumes = 0;
  for (std::size_t i = 0; i <= DurationHistogram::buckets; ++i) resumes += late.count(i);
  EXPECT_EQ(resumes, 3);
  EXPECT_GE(late.sum_ns(), 0);
  a.reset();
  b.reset();
  c.reset();
  EXPECT_EQ(fibers.size(), 0u);
}

TEST(GameFibers, AFiberGoneBeforeItsDeadlineIsNotResumedAndOneEndedIsFinishedByItsOwner) {
  Lane lane;
  GameFibers fibers(lane, {}, {});
  int resumed = 0;
  bool told_to_end = false;
  std::unique_ptr<GameFiber> gone;
  gone = std::make_unique<GameFiber>(fibers, "GONE", 64 * 1024, [&] {
    for (;;) {
      gone->sleep(Clock::now() + 20ms);
      ++resumed;
      if (told_to_end) return;
    }
  });
  lane.run_posted();  // it runs to its first sleep
  told_to_end = true;
  gone.reset();  // the owner finishes it: it runs on to its end
  EXPECT_EQ(resumed, 1);
  lane.run(100ms);  // its alarm entry meets no fiber
  EXPECT_EQ(resumed, 1);
}

TEST(GameFibers, AGameThatRunsLongIsReportedWithItsRoom) {
  Lane lane;
  std::vector<std::string> slow;
  GameFibers fibers(lane,
                    [&](const std::string& name, Clock::duration took) {
                      slow.push_back(name);
                      EXPECT_GT(took, GameFibers::slow_resume);
                    },
                    {});
  GameFiber fiber(fibers, "K7QZP3MA", 64 * 1024,
                  [] { std::this_thread::sleep_for(GameFibers::slow_resume + 30ms); });
  lane.run();
  EXPECT_TRUE(fiber.done());
  EXPECT_EQ(slow, (std::vector<std::string>{"K7QZP3MA"}));
}

TEST(GameFibersDeathTest, AGameThatNeverComesBackEndsTheProcessNamingItsRoom) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Lane lane;
        GameFibers fibers(lane, {}, [](const std::string& name) {
          std::fprintf(stderr, "stuck room %s\n", name.c_str());
        });
        GameFiber fiber(fibers, "K7QZP3MA", 64 * 1024, [] {
          for (;;) std::this_thread::sleep_for(100ms);  // no wait of the game's
        });
        lane.run(60s);
      },
      ::testing::ExitedWithCode(70), "stuck room K7QZP3MA");
}

}  // namespace
}  // namespace net
