// [x] 16 colours + blink  [x] code page 437 8x8 glyphs  [x] 320x200 pixels  [x] cursor
// [x] pacing without spinning  [x] beep (WebAudio)  [x] screen dump for the page
// [ ] gamepads  [ ] PC typematic (the browser's own key repeat)
// The web front end: draws the window's picture on the page's canvas, takes the keys
// the page collects, and yields to the browser whenever the program waits.
#include "host/frontends/web/web.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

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

constexpr std::uint32_t idle_wait_ms = 100;  // longest sleep of an idle poll (a key ends it)
constexpr double breath_ms = 30;            // longest stretch of work without yielding

class WebFrontend;
WebFrontend* the_frontend = nullptr;  // for the page's screenDump()

class WebFrontend final : public Frontend {
 public:
  WebFrontend(std::vector<ScriptStep> script, int pace)
      : script_(std::move(script)), end_with_script_(!script_.done()), pace_(pace),
        start_ms_(emscripten_get_now()), last_yield_ms_(start_ms_) {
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

  void collect_keys(Keyboard& keyboard, bool idle) override {
    if (!script_.done()) {
      script_.step(keyboard);
      breathe();
      return;
    }
    if (end_with_script_) {
      closed_ = true;  // a scripted page ends as the headless program does
      return;
    }
    if (idle && !take_keys(keyboard)) {
      const std::uint32_t wait =
          picture_.blinks() ? std::min(idle_wait_ms, ms_to_next_toggle(now_ms())) : idle_wait_ms;
      yield(static_cast<int>(wait));
    }
    take_keys(keyboard);
    breathe();
  }

  bool input_closed() const override { return closed_; }

  void pace() override {
    if (pace_ <= 0) {
      breathe();
      return;
    }
    const double period = 1000.0 / pace_;
    double now = emscripten_get_now();
    if (next_pass_ms_ + period < now) next_pass_ms_ = now;  // fell behind: no rush to catch up
    if (now < next_pass_ms_) yield(static_cast<int>(next_pass_ms_ - now + 0.999));
    next_pass_ms_ += period;
  }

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

  // Long stretches without a wait (a script played unpaced) still let the page draw.
  void breathe() {
    if (emscripten_get_now() - last_yield_ms_ >= breath_ms) yield(0);
  }

  // Moves the page's key presses into the buffer (dropped when it is full); true when
  // any came.
  bool take_keys(Keyboard& keyboard) {
    bool any = false;
    std::array<char, 64> name{};
    int flags = 0;
    for (int n; (n = page_next_key(name.data(), static_cast<int>(name.size()), &flags)) >= 0;) {
      const std::string key = key_for_browser(std::string_view(name.data(), static_cast<std::size_t>(n)),
                                              (flags & 1) != 0, (flags & 2) != 0);
      if (!key.empty()) keyboard.push(key);
      any = true;
    }
    return any;
  }

  ScriptPlayer script_;
  bool end_with_script_;
  bool closed_ = false;
  int pace_;
  double start_ms_;
  double last_yield_ms_;
  double next_pass_ms_ = 0;
  Picture picture_;
  const Machine* shown_ = nullptr;
  std::string dump_;
};

}  // namespace

std::unique_ptr<Frontend> make_web_frontend(const Options& options, std::vector<ScriptStep> script) {
  return std::make_unique<WebFrontend>(std::move(script), options.pace);
}

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE const char* ironpit_screen_dump() {
  return platform::the_frontend != nullptr ? platform::the_frontend->screen_dump().c_str() : "";
}
