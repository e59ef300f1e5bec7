// The rooms' test fixture: rooms as the room server runs them, without sockets. Joiners
// are links that keep what they are sent, the worker thread is the test's, and each
// room's game is the real one on its fiber.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <set>

#include "host/system/data_dirs.hpp"
#include "net/rooms/room_server.hpp"

namespace net {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A joiner: what it was sent, parsed, and its screen as the messages make it.
class Link final : public RoomLink {
 public:
  explicit Link(std::string address = "192.0.2.1") : address_(std::move(address)) {}
  void send(std::span<const std::uint8_t> bytes) override {
    if (closed_) return;
    const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    const auto m = parse_message(copy);
    ASSERT_TRUE(m) << "a message that does not parse";
    if (m->type == Type::welcome) welcome = *m, welcomed = true;
    if (m->type == Type::refused) refusal = m->reason;
    if (m->type == Type::notice)
      notices.push_back(m->text), final_notice = m->final ? m->text : final_notice,
                                  asked_again = asked_again || m->again;
    // Every screen after the first, whole (graphics, a new game) or not, is a change.
    if (m->type == Type::whole) {
      std::copy(m->body.begin(), m->body.end(), screen.begin());
      if (screened_) ++changes;
      screened_ = true;
    }
    if (m->type == Type::changes) {
      ASSERT_TRUE(apply_changes(screen, m->body));
      EXPECT_EQ(snapshot_hash(screen), m->hash);
      ++changes;
    }
    if (m->type == Type::rows) {
      ASSERT_TRUE(apply_rows(screen, *m));
      ++changes;
    }
  }
  void close() override { closed_ = true; }
  void drop() override { closed_ = true; }
  std::size_t queued() const override { return 0; }
  std::string address() const override { return address_; }
  bool closed() const { return closed_; }

  // The text row as UTF-8-free bytes: glyphs of code page 437 as they are.
  std::string row(int r) const {
    std::string s;
    for (int c = 0; c < 80; ++c)
      s += static_cast<char>(
          screen[snapshot::text_cells + static_cast<std::size_t>(((r - 1) * 80 + c) * 2)]);
    return s;
  }
  // The screen's text, the characters printed on the graphics screen in graphics mode.
  std::string text() const {
    std::string s;
    for (int r = 1; r <= 25; ++r) {
      if (screen[snapshot::mode] == 1)
        for (int c = 0; c < 40; ++c)
          s += static_cast<char>(
              screen[snapshot::graphics_text + static_cast<std::size_t>((r - 1) * 40 + c)]);
      else
        s += row(r);
      s += "\n";
    }
    return s;
  }
  // Where the glyph stands on the screen: row * 100 + column, or 0.
  int where(char glyph) const {
    for (int r = 1; r <= 25; ++r)
      if (const auto c = row(r).find(glyph); c != std::string::npos)
        return r * 100 + static_cast<int>(c) + 1;
    return 0;
  }

  Message welcome;
  bool welcomed = false;
  std::optional<Refusal> refusal;
  std::vector<std::string> notices;
  std::string final_notice;
  bool asked_again = false;  // its final notice asks it to play again
  ScreenSnapshot screen{};
  int changes = 0;

 private:
  std::string address_;
  bool closed_ = false;
  bool screened_ = false;
};

// The worker thread's ways, kept by the test: what is posted and the alarm, run by
// pump().
class TestLane final : public WebLane {
 public:
  void post(std::function<void()> work) override {
    const std::lock_guard lock(mutex);
    posted.push_back(std::move(work));
    wake.notify_one();
  }
  void alarm_at(Clock::time_point when) override { alarm = when; }
  void on_alarm(std::function<void()> work) override { alarm_work = std::move(work); }
  void every(std::chrono::milliseconds, std::function<void()>) override {}

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> posted;
  Clock::time_point alarm = Clock::time_point::max();
  std::function<void()> alarm_work;
};

// The server with the test as its worker thread: what the rooms post, and their games'
// alarm, are run by pump().
class Rooms : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }
  void start(RoomServerSettings s) {
    if (s.room.data_dirs.empty()) s.room.data_dirs = host::data_search_dirs({});
    s.room.pace = 100;
    log_file_ = std::tmpfile();
    log_ = std::make_unique<RoomLog>(log_file_);
    server_.reset();
    directory_ = std::make_unique<RoomDirectory>(s, 1);
    server_ = std::make_unique<RoomServer>(s, *directory_, 0, lane_, *log_);
  }
  void TearDown() override {
    server_->stop("The test is over.");
    pump_until([&] { return server_->idle(); }, 5s);
    server_.reset();
    links_.clear();
    gone_.clear();
    std::fclose(log_file_);
  }
  // Runs what was posted, and the alarm when it is due, until `done` holds (checked
  // after each piece) or `limit` passes.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto until = Clock::now() + limit;
    while (!done()) {
      std::unique_lock lock(lane_.mutex);
      const auto alarm = lane_.alarm;
      const bool posted = lane_.wake.wait_until(lock, std::min(until, alarm),
                                                [&] { return !lane_.posted.empty(); });
      std::function<void()> work;
      if (posted) {
        work = std::move(lane_.posted.front());
        lane_.posted.pop_front();
      } else if (Clock::now() >= alarm) {
        lane_.alarm = Clock::time_point::max();
        work = lane_.alarm_work;
      } else if (Clock::now() >= until) {
        return done();
      }
      lock.unlock();
      if (work) work();
      close_closed();
    }
    return true;
  }
  void pump_for(std::chrono::milliseconds time) {
    pump_until([] { return false; }, time);
  }
  // The transport's part: a link closed by the server goes, and the server hears it.
  void close_closed() {
    for (Link* l : links_)
      if (l->closed() && !gone_.contains(l)) {
        gone_.insert(l);
        server_->closed(*l);
      }
  }
  void join(Link& link, const std::string& room, bool watch = false, const std::string& token = "",
            Role role = Role::player) {
    links_.push_back(&link);
    server_->opened(link, room, watch);
    const auto hello = hello_message(0, protocol_version, role, "", token);
    server_->message(link, hello);
    close_closed();
  }
  void leave(Link& link) {
    link.close();
    close_closed();
  }
  void type(Link& link, const std::string& keys) {
    for (const char c : keys) {
      const platform::Key k(std::string_view(&c, 1));
      const auto m = keys_message(1, std::span(&k, 1));
      server_->message(link, m);
      pump_for(25ms);
    }
  }
  std::string log() {
    std::fflush(log_file_);
    std::rewind(log_file_);
    std::string text;
    for (int c; (c = std::fgetc(log_file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }
  // The log's lines with their time cut off: "joined CODE 192.0.2.1 seat 1".
  std::vector<std::string> events() {
    std::vector<std::string> lines;
    std::string text = log();
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end - at);
      lines.push_back(line.substr(line.find(' ') + 1));
      at = end + 1;
    }
    return lines;
  }

  std::FILE* log_file_ = nullptr;
  std::unique_ptr<RoomLog> log_;
  TestLane lane_;
  std::unique_ptr<RoomDirectory> directory_;
  std::unique_ptr<RoomServer> server_;
  // Every joiner of the test, kept until the server is gone.
  Link& link(std::string address = "192.0.2.1") {
    owned_.push_back(std::make_unique<Link>(std::move(address)));
    return *owned_.back();
  }
  std::vector<std::unique_ptr<Link>> owned_;
  std::vector<Link*> links_;
  std::set<Link*> gone_;
};

bool shows(const Link& l, std::string_view text) {
  return l.text().find(text) != std::string::npos;
}

}  // namespace
}  // namespace net
