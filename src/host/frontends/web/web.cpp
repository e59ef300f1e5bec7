// [x] 16 colours + blink  [x] code page 437 8x8 glyphs  [x] 320x200 pixels  [x] cursor
// [x] sleeps without spinning  [x] beep (WebAudio)  [x] screen dump for the page
// [ ] gamepads  [ ] PC typematic (the browser's own key repeat)
// The web front end: draws the window's picture on the page's canvas, takes the keys
// the page collects, and yields to the browser whenever the program waits.
#include "host/frontends/web/web.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "host/frontends/web/browser_keys.hpp"
#include "platform/frontends/window_picture.hpp"
#include "platform/screen_dump.hpp"

// The page's side (web/page.js), reached through Module.page.
EM_JS(void, page_draw, (const std::uint32_t* pixels, int width, int height), {
  Module.page.draw(HEAPU32.subarray(pixels >> 2, (pixels >> 2) + width * height), width, height);
});
EM_JS(void, page_beep, (), { Module.page.beep(); });
// The next key press the page has seen: its `key` as UTF-8 into buf, and flags (bit 0
// Ctrl, bit 1 Alt); -1 when none is waiting.
EM_JS(int, page_next_key, (char* buf, int size, int* flags), {
  const k = Module.page.nextKey();
  if (!k) return -1;
  HEAP32[flags >> 2] = (k.ctrl ? 1 : 0) | (k.alt ? 2 : 0);
  return stringToUTF8(k.key, buf, size);
});
// Yields to the browser for up to ms milliseconds; a key press ends the wait early.
EM_ASYNC_JS(void, page_wait, (int ms), { await Module.page.wait(ms); });
EM_JS(void, page_ended, (int exit_code, const char* dump), {
  Module.page.ended(exit_code, UTF8ToString(dump));
});

namespace platform {
namespace {

constexpr int idle_wait_ms = 100;    // longest single sleep (a key ends it at once)
constexpr double breath_ms = 30;     // longest stretch of work without yielding

class WebFrontend;
WebFrontend* the_frontend = nullptr;  // for the page's screenDump()

class WebFrontend final : public Frontend {
 public:
  // user_keys: false when the script is all the keys (the page ends as the headless
  // program does when it is used up).
  explicit WebFrontend(bool user_keys)
      : user_keys_(user_keys), start_ms_(emscripten_get_now()), last_yield_ms_(start_ms_) {
    the_frontend = this;
  }
  ~WebFrontend() override { the_frontend = nullptr; }
  WebFrontend(const WebFrontend&) = delete;
  WebFrontend& operator=(const WebFrontend&) = delete;

  void present(const Machine& m) override {
    shown_ = &m;
    if (picture_.update(m, blink_phase(now_ms())))
      page_draw(picture_.pixels(), picture_width, picture_height);
  }

  void wait_for_input(Clock::time_point deadline) override {
    int wait = ms_until(deadline, idle_wait_ms);
    if (picture_.blinks()) wait = std::min(wait, static_cast<int>(ms_to_next_toggle(now_ms())));
    if (wait > 0) {
      yield(wait);
    } else if (emscripten_get_now() - last_yield_ms_ >= breath_ms) {
      yield(0);  // a long run without waits (a script, an unpaced match) still lets the page draw
    }
  }

  // Moves the page's key presses into the buffer (dropped when it is full).
  void take_keys(Keyboard& keyboard) override {
    std::array<char, 64> name{};
    int flags = 0;
    for (int n; (n = page_next_key(name.data(), static_cast<int>(name.size()), &flags)) >= 0;) {
      const std::string key = key_for_browser(std::string_view(name.data(), static_cast<std::size_t>(n)),
                                              (flags & 1) != 0, (flags & 2) != 0);
      if (!key.empty()) keyboard.push(key);
    }
  }

  bool takes_user_keys() const override { return user_keys_; }

  void beep() override { page_beep(); }

  void finish(const Machine& m, int exit_code) override {
    present(m);
    dump_ = dump_screen(m);
    shown_ = nullptr;
    page_ended(exit_code, dump_.c_str());
  }

  // The dump of the screen shown now, or of the last one once the program has ended.
  const std::string& screen_dump() {
    if (shown_ != nullptr) dump_ = dump_screen(*shown_);
    return dump_;
  }

 private:
  std::uint64_t now_ms() const { return static_cast<std::uint64_t>(emscripten_get_now() - start_ms_); }

  void yield(int ms) {
    page_wait(ms);
    last_yield_ms_ = emscripten_get_now();
  }

  bool user_keys_;
  double start_ms_;
  double last_yield_ms_;
  Picture picture_;
  const Machine* shown_ = nullptr;
  std::string dump_;
};

}  // namespace

std::unique_ptr<Frontend> make_web_frontend(const Options& options) {
  // A watched recording hands over to the players at its end; a page given keys ends.
  return std::make_unique<WebFrontend>(!options.replay.empty() || options.keys.empty());
}

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE const char* ironpit_screen_dump() {
  return platform::the_frontend != nullptr ? platform::the_frontend->screen_dump().c_str() : "";
}
