// What a server pays to send each presented screen to its clients, inside a match pass
// with both players walking: nothing sent (way:0), today's way of a room's game (the
// snapshot taken, compared with the last one sent and its changes hashed, one message
// for every client; way:1), and ScreenChanges with a ScreenFeed frame for each of 10
// clients (way:2); with the bytes a client is sent a pass and the heap allocations a
// pass makes. Then the same for one present of the title's unchanged picture, which a
// host presents again at every poll while it waits for a key.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "allocation_counter.hpp"
#include "bench_support.hpp"
#include "match/match_loop.hpp"
#include "net/protocol/protocol.hpp"
#include "net/protocol/screen_feed.hpp"
#include "platform/graphics.hpp"
#include "shell/main_menu.hpp"

namespace {

constexpr int clients = 10;

// The server's part of a present, one way or the other.
class Sender {
 public:
  Sender(platform::Machine& m, int way) : m_(m), way_(way) {
    for (auto& out : out_) out.reserve(net::max_message_size);
  }
  void present() {
    if (way_ == 1) {
      const net::ScreenSnapshot now = net::take_snapshot(m_);
      if (now != sent_) {
        const auto changes = net::changes_message(seq_++, sent_, now, hasher_);
        sent_ = now;
        bytes_ += changes.size();
      }
    } else if (way_ == 2) {
      const std::uint32_t written = changes_.take(m_);
      for (int i = 0; i < clients; ++i) {
        feeds_[i].written(written);
        if (feeds_[i].frame(m_, seq_, out_[i])) bytes_ += i == 0 ? out_[i].size() : 0;
      }
      ++seq_;
    }
  }
  std::size_t bytes() const { return bytes_; }  // sent to one client
  void reset_bytes() { bytes_ = 0; }

 private:
  platform::Machine& m_;
  int way_;
  std::uint32_t seq_ = 0;
  std::size_t bytes_ = 0;
  net::ScreenSnapshot sent_{};
  net::SnapshotHasher hasher_;
  net::ScreenChanges changes_;
  std::array<net::ScreenFeed, clients> feeds_;
  std::array<std::vector<std::uint8_t>, clients> out_;
};

class SendingFrontend : public bench::WalkingFrontend {
 public:
  explicit SendingFrontend(Sender& sender) : sender_(sender) {}
  void present(const platform::Screen&) override { sender_.present(); }

 private:
  Sender& sender_;
};

void BM_ScreenOutPerPass(benchmark::State& state) {
  auto m = std::make_unique<platform::Machine>();
  auto sender = std::make_unique<Sender>(*m, static_cast<int>(state.range(0)));
  SendingFrontend frontend(*sender);
  m->frontend = &frontend;
  auto g = std::make_unique<match::GameState>();
  bench::prepare_match(*m, *g, false);
  match::MatchResult result;
  // The first screen (whole, for the feeds) and the heap's first growth are not counted.
  for (int i = 0; i < 20; ++i) match::match_pass(*m, *g, result, shell::main_menu);
  sender->reset_bytes();
  std::uint64_t set_up_allocations = 0;
  const std::uint64_t allocations_before = bench::allocations();
  for (auto _ : state) {
    if (match::match_pass(*m, *g, result, shell::main_menu)) {
      state.PauseTiming();
      const std::uint64_t before_set_up = bench::allocations();
      bench::prepare_match(*m, *g, false);
      set_up_allocations += bench::allocations() - before_set_up;
      state.ResumeTiming();
    }
  }
  const auto allocations = bench::allocations() - allocations_before - set_up_allocations;
  const auto passes = static_cast<double>(state.iterations());
  state.counters["allocs/pass"] = static_cast<double>(allocations) / passes;
  state.counters["bytes/pass"] = static_cast<double>(sender->bytes()) / passes;
}
BENCHMARK(BM_ScreenOutPerPass)->ArgName("way")->DenseRange(0, 2);

void BM_ScreenOutUnchangedTitle(benchmark::State& state) {
  auto m = std::make_unique<platform::Machine>();
  platform::screen_graphics(*m);
  for (int x = 0; x < 320; ++x) platform::pset(*m, x, x % 200, x % 4);
  auto sender = std::make_unique<Sender>(*m, static_cast<int>(state.range(0)));
  sender->present();  // the picture's first screen
  const std::uint64_t allocations_before = bench::allocations();
  for (auto _ : state) sender->present();
  state.counters["allocs/present"] =
      static_cast<double>(bench::allocations() - allocations_before) /
      static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScreenOutUnchangedTitle)->ArgName("way")->DenseRange(1, 2);

}  // namespace
