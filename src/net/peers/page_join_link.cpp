// The page's WebSocket as the joiner's link (Module.page.net, from web/join.js).
#include "net/peers/page_join_link.hpp"

#include <emscripten.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// clang-format off
// The socket's state: 0 opening, 1 open, 2 closed, 3 lost (it ended without a close
// frame from the other side).
EM_JS(int, page_net_state, (), { return Module.page.net.state(); });
EM_JS(void, page_net_send, (const std::uint8_t* bytes, int size), {
  Module.page.net.send(HEAPU8.slice(bytes, bytes + size));
});
// The oldest message into `into`: its length, -1 when none waits, -2 when it is longer
// than `room` (it is dropped).
EM_JS(int, page_net_next, (std::uint8_t* into, int room), {
  const m = Module.page.net.next();
  if (!m) return -1;
  if (m.length > room) return -2;
  HEAPU8.set(m, into);
  return m.length;
});
// Yields to the browser until a message, the socket's end or a key comes, or ms pass.
EM_ASYNC_JS(void, page_net_wait, (int ms), { await Module.page.net.wait(ms); });
EM_JS(void, page_net_close, (), { Module.page.net.close(); });
// A new socket to the room `room`, the old one let go: the page's state is "opening".
EM_JS(void, page_net_reopen, (const char* room), { Module.page.net.reopen(UTF8ToString(room)); });
EM_JS(double, page_net_count, (int sent), { return Module.page.net.count(sent); });
// clang-format on

namespace net {
namespace {

constexpr int max_incoming = 64 * 1024;  // a whole screen is about 21 KiB

class PageJoinLink final : public JoinLink {
 public:
  explicit PageJoinLink(std::string where) : where_(std::move(where)), buffer_(max_incoming) {}

  // The page opens its socket; after renew(), the page's new one.
  bool connect(std::chrono::steady_clock::time_point give_up) override {
    while (page_net_state() == 0 && std::chrono::steady_clock::now() < give_up) page_net_wait(50);
    return page_net_state() == 1;
  }

  void send(std::span<const std::uint8_t> bytes) override {
    page_net_send(bytes.data(), static_cast<int>(bytes.size()));
  }

  bool poll(int wait_ms, const Take& take) override {
    if (gone_) return false;
    if (take_next(take)) return true;
    if (wait_ms > 0) {
      page_net_wait(wait_ms);
      if (take_next(take)) return true;
    }
    return false;
  }

  bool renew(const std::string& room) override {
    page_net_reopen(room.c_str());
    gone_ = lost_ = false;
    return true;
  }

  bool gone() const override { return gone_; }
  bool lost() const override { return lost_; }
  void leave() override { page_net_close(); }
  std::string where() const override { return where_; }
  std::uint64_t bytes_received() const override {
    return static_cast<std::uint64_t>(page_net_count(0));
  }
  std::uint64_t bytes_sent() const override {
    return static_cast<std::uint64_t>(page_net_count(1));
  }

 private:
  // A message to `take`, or the socket's end once every message before it is taken.
  bool take_next(const Take& take) {
    const int n = page_net_next(buffer_.data(), max_incoming);
    if (n >= 0) {
      take({buffer_.data(), static_cast<std::size_t>(n)});
      return true;
    }
    if (n == -2) {
      take({});  // counted as dropped
      return true;
    }
    if (const int state = page_net_state(); state >= 2) {
      gone_ = true;
      lost_ = state == 3;
      return true;
    }
    return false;
  }

  std::string where_;
  std::vector<std::uint8_t> buffer_;
  bool gone_ = false, lost_ = false;
};

}  // namespace

std::unique_ptr<JoinLink> page_join_link(std::string where) {
  return std::make_unique<PageJoinLink>(std::move(where));
}

}  // namespace net
