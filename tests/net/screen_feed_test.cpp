// A screen's feeds: clients that join a machine's screen at different moments, each fed
// its frames from the marks the server takes once a screen, end with exactly the host's
// snapshot after every screen, and are sent whole screens only where the rows cannot
// say what changed.
#include "net/protocol/screen_feed.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/graphics.hpp"

namespace net {
namespace {

using namespace platform;

enum class Frame { none, head, rows, whole };

std::string name(Frame f) {
  switch (f) {
    case Frame::none: return "nothing";
    case Frame::head: return "a head";
    case Frame::rows: return "rows";
    case Frame::whole: return "a whole screen";
  }
  return "?";
}

struct Client {
  ScreenFeed feed;
  ScreenSnapshot has{};
  std::vector<std::uint8_t> out;
  const std::uint8_t* buffer = nullptr;  // where out's bytes were after the first whole
  bool moved = false;                    // ... and whether they moved since
};

// The server's part for one screen: the marks once, then a frame for each client, put
// on what that client has. What the frame was.
class Server {
 public:
  explicit Server(Machine& m) : m_(m) {}
  void join() { clients_.emplace_back(std::make_unique<Client>()); }
  Client& client(std::size_t i) { return *clients_[i]; }
  std::size_t count() const { return clients_.size(); }

  // A client let in between two screens: what changed until now goes into the others'
  // feeds, and it is sent the screen as it is now, whole.
  Frame join_between() {
    const std::uint32_t written = changes_.take(m_);
    for (auto& c : clients_) c->feed.written(written);
    join();
    return send(*clients_.back());
  }

  std::vector<Frame> present() {
    const std::uint32_t written = changes_.take(m_);
    std::vector<Frame> frames;
    for (auto& c : clients_) {
      c->feed.written(written);
      frames.push_back(send(*c));
    }
    return frames;
  }

 private:
  Frame send(Client& c) {
    if (!c.feed.frame(m_, seq_, c.out)) return Frame::none;
    ++seq_;
    if (c.buffer != nullptr && c.out.data() != c.buffer) c.moved = true;
    const auto msg = parse_message(c.out);
    if (!msg) {
      ADD_FAILURE() << "a frame that does not parse";
      return Frame::none;
    }
    EXPECT_EQ(msg->seq, seq_ - 1);
    if (msg->type == Type::whole) {
      std::copy(msg->body.begin(), msg->body.end(), c.has.begin());
      if (c.buffer == nullptr) c.buffer = c.out.data();
      return Frame::whole;
    }
    EXPECT_EQ(msg->type, Type::rows);
    EXPECT_TRUE(apply_rows(c.has, *msg));
    return msg->rows == 0 ? Frame::head : Frame::rows;
  }

  Machine& m_;
  ScreenChanges changes_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::uint32_t seq_ = 0;
};

// The first byte where a client's snapshot differs from the host's, as words.
std::string first_difference(const ScreenSnapshot& has, const ScreenSnapshot& host) {
  for (std::size_t i = 0; i < has.size(); ++i)
    if (has[i] != host[i])
      return "byte " + std::to_string(i) + ": " + std::to_string(has[i]) + " for " +
             std::to_string(host[i]);
  return "";
}

TEST(ScreenFeed, EveryClientHasTheHostsScreenAfterEveryFrameWhenEverItJoined) {
  auto machine = std::make_unique<Machine>();
  Machine& m = *machine;
  Server server(m);
  struct Step {
    const char* what;
    void (*write)(Machine&);
    Frame frame;  // what a client that has the screen before is sent
  };
  const Step steps[] = {
      {"a first line", [](Machine& m) { print_at(m, 2, 3, "Ironpit"); }, Frame::rows},
      {"nothing", [](Machine&) {}, Frame::none},
      {"the cursor alone", [](Machine& m) { locate(m, 20, 40); }, Frame::head},
      {"the cursor shown", [](Machine& m) { m.text.cursor_shown = true; }, Frame::head},
      // A row written with what it held: the cursor's move alone goes, then nothing.
      {"a row rewritten as it was", [](Machine& m) { print_at(m, 2, 3, "Ironpit"); }, Frame::head},
      {"and again", [](Machine& m) { print_at(m, 2, 3, "Ironpit"); }, Frame::none},
      {"a row rewritten, the cursor ending as before",
       [](Machine& m) { print_at(m, 2, 1, "  Ironpit"); }, Frame::none},
      {"a wrap into the next row", [](Machine& m) { print_at(m, 10, 75, "0123456789"); },
       Frame::rows},
      {"a glyph", [](Machine& m) { print_glyph_at(m, 25, 80, 0xDB); }, Frame::rows},
      {"cells of a drawer",
       [](Machine& m) {
         const std::uint16_t at[] = {0, 5 * 80 + 7, 24 * 80 + 79};
         const std::uint16_t cells[] = {0x1F41, 0x0242, 0x4E43};
         put_cells(m, at, cells, 3, row_mask(1, 1) | row_mask(6, 6) | row_mask(25, 25));
       },
       Frame::rows},
      {"a scroll", [](Machine& m) { locate(m, 25, 1), print_line(m, "bottom"); }, Frame::rows},
      {"the colours alone", [](Machine& m) { color(m, 14, 1); }, Frame::none},
      {"cls", [](Machine& m) { cls(m); }, Frame::rows},
      {"a poke under the text", [](Machine& m) { poke(m, 100, 0x55); }, Frame::whole},
      {"the title's mode", [](Machine& m) { screen_graphics(m); }, Frame::whole},
      {"the picture's pixels and ports",
       [](Machine& m) {
         for (int x = 0; x < 320; x += 3) pset(m, x, x % 200, x % 4);
         out_port(m, 0x3D9, 0x2F);
       },
       Frame::whole},
      {"the picture unchanged", [](Machine&) {}, Frame::none},
      {"the picture unchanged again", [](Machine&) {}, Frame::none},
      {"the cursor under the picture", [](Machine& m) { locate(m, 5, 5); }, Frame::head},
      {"a character on the picture", [](Machine& m) { print_at(m, 12, 12, "K"); }, Frame::whole},
      {"back to text", [](Machine& m) { screen_text(m); }, Frame::whole},
      {"a line after it", [](Machine& m) { print_at(m, 1, 1, "menu"); }, Frame::rows},
  };
  // Clients join before some steps; one restarts (its queue lost a frame) before another.
  const std::size_t joins[] = {0, 0, 3, 9, 13, 15};
  constexpr std::size_t restart_at = 6, restarted = 1;
  std::size_t next_join = 0;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    const std::size_t had = server.count();
    for (; next_join < std::size(joins) && joins[next_join] == i; ++next_join) server.join();
    if (i == restart_at) server.client(restarted).feed.restart();
    s.write(m);
    const std::vector<Frame> frames = server.present();
    const ScreenSnapshot host = take_snapshot(m);
    for (std::size_t c = 0; c < server.count(); ++c) {
      const bool fresh = c >= had || (i == restart_at && c == restarted);
      EXPECT_EQ(name(frames[c]), name(fresh ? Frame::whole : s.frame))
          << s.what << ", client " << c;
      EXPECT_EQ(first_difference(server.client(c).has, host), "") << s.what << ", client " << c;
    }
  }

  // Then a long run of what a match does, the marks taken only now and then (the server
  // presents less often than the game writes): everyone keeps up, by rows alone.
  std::mt19937 random(11);
  for (int pass = 0; pass < 400; ++pass) {
    const int writes = static_cast<int>(random() % 4);
    for (int w = 0; w < writes; ++w) {
      const int row = 1 + static_cast<int>(random() % 25);
      const int col = 1 + static_cast<int>(random() % 80);
      color(m, static_cast<int>(random() % 32), static_cast<int>(random() % 8));
      switch (random() % 4) {
        case 0: print_at(m, row, col, std::string(1 + random() % 100, 'a' + random() % 26)); break;
        case 1: print_glyph_at(m, row, col, static_cast<std::uint8_t>(random())); break;
        case 2: locate(m, row, col); break;
        default: locate(m, row, 1), print_spaces(m, static_cast<int>(random() % 200)); break;
      }
    }
    if (random() % 3 == 0) continue;  // not presented this pass
    for (const Frame f : server.present()) EXPECT_NE(f, Frame::whole) << "pass " << pass;
    const ScreenSnapshot host = take_snapshot(m);
    for (std::size_t c = 0; c < server.count(); ++c)
      ASSERT_EQ(first_difference(server.client(c).has, host), "")
          << "pass " << pass << ", client " << c;
  }
  // Once a client had its first whole screen, its frames were made in the same buffer.
  for (std::size_t c = 0; c < server.count(); ++c) EXPECT_FALSE(server.client(c).moved) << c;
}

// A client let in between two screens: a row that changed before it came and back after
// reaches it with the next frame, and a row that changed before it came alone reaches
// the others.
TEST(ScreenFeed, AClientLetInBetweenTwoScreensCatchesUpWithTheNext) {
  auto machine = std::make_unique<Machine>();
  Machine& m = *machine;
  Server server(m);
  server.join();
  print_at(m, 2, 1, "x");
  print_at(m, 3, 1, "a");
  server.present();
  print_at(m, 2, 1, "y");
  print_at(m, 3, 1, "b");
  EXPECT_EQ(server.join_between(), Frame::whole);
  EXPECT_EQ(server.client(1).has, take_snapshot(m));
  print_at(m, 2, 1, "x");
  EXPECT_EQ(server.present(), (std::vector<Frame>{Frame::rows, Frame::rows}));
  for (std::size_t c = 0; c < 2; ++c)
    EXPECT_EQ(first_difference(server.client(c).has, take_snapshot(m)), "") << c;
}

// Another keeper of the feeds' set in between (or a server that never kept it) makes
// every client's next frame whole: the marks no longer say what changed.
TEST(ScreenFeed, MarksKeptByAnotherAreEverything) {
  auto machine = std::make_unique<Machine>();
  Machine& m = *machine;
  Server server(m);
  server.join();
  EXPECT_EQ(server.present(), std::vector<Frame>{Frame::whole});
  print_at(m, 4, 4, "x");
  EXPECT_EQ(server.present(), std::vector<Frame>{Frame::rows});
  const int other = 0;
  keep_rows(m, feed_marks, &other);
  EXPECT_EQ(server.present(), std::vector<Frame>{Frame::whole});
  EXPECT_EQ(server.present(), std::vector<Frame>{Frame::none});
}

}  // namespace
}  // namespace net
