// The web front end (Emscripten): the adapter's picture on the page's canvas, the page's
// key and gamepad events through the keyboard layer, and a yield to the browser
// whenever the program waits.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontends/web/browser_keys.hpp"
#include "host/keyboard/gamepad_keys.hpp"
#include "host/keyboard/keyboard_layer.hpp"
#include "host/pictures/picture.hpp"
#include "host/pictures/screen_dump.hpp"
#include "host/registry/frontend_registry.hpp"

// The page's side (web/program.js and its modules), reached through Module.page.
// Rows first_row.. of the canvas's RGBA bytes changed.
EM_JS(void, page_draw, (const std::uint8_t* rgba, int width, int height, int first_row, int rows), {
  Module.page.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, first_row,
                   rows);
});
EM_JS(void, page_beep, (), { Module.page.beep(); });
EM_JS(void, page_notice, (const char* text), { Module.page.notice(UTF8ToString(text)); });
EM_JS(void, page_status, (const char* text), { Module.page.status(UTF8ToString(text)); });
// The oldest event the page holds: its kind and flags (see Event below), `code` and
// `key` as UTF-8, its time stamp; -1 when none is waiting.
EM_JS(int, page_next_event, (char* code, char* key, int size, double* time), {
  const e = Module.page.nextEvent();
  if (!e) return -1;
  stringToUTF8(e.code || "", code, size);
  stringToUTF8(e.key || "", key, size);
  HEAPF64[time >> 3] = e.time;
  return e.flags;
});
// Yields to the browser for up to ms milliseconds; an event ends the wait early. True
// when events are waiting (none can come while the program runs).
EM_ASYNC_JS(int, page_wait, (int ms), { return await Module.page.wait(ms); });
EM_JS(void, page_ended, (int exit_code, const char* dump),
      { Module.page.ended(exit_code, UTF8ToString(dump)); });

namespace host::frontends::web {
namespace {

using namespace platform;
using keyboard::Action;

// The page's event flags: the kind in bits 0-2 (0 a key pressed), then what it came with.
namespace event {
constexpr int kind_mask = 7, key_up = 1, blur = 2, pad_down = 3, pad_up = 4;
constexpr int repeat = 1 << 3, ctrl = 1 << 4, alt = 1 << 5, num_lock = 1 << 6;
constexpr int pad_shift = 8, control_shift = 12;  // a pad's number and control, 4 bits each
}  // namespace event

constexpr double breath_ms = 30;  // longest stretch of work without yielding
constexpr unsigned polls_per_clock_read = 256;
constexpr int max_wait_ms = 24 * 60 * 60 * 1000;  // a deadline further off is as good as none

class WebFrontend;
WebFrontend* the_frontend = nullptr;  // for the page's screenDump()

class WebFrontend final : public Frontend {
 public:
  // user_keys: false when the script is all the keys (the page ends as the headless
  // program does when it is used up).
  WebFrontend(const Options& o, bool user_keys)
      : user_keys_(user_keys), layer_(o.key_repeat, o.key_map, /*releases=*/true),
        host_repeats_(o.key_repeat == keyboard::RepeatMode::host), start_ms_(emscripten_get_now()),
        last_yield_ms_(start_ms_),
        rgba_(static_cast<std::size_t>(picture::picture_width) * picture::picture_height, 0) {
    the_frontend = this;
  }
  ~WebFrontend() override { the_frontend = nullptr; }
  WebFrontend(const WebFrontend&) = delete;
  WebFrontend& operator=(const WebFrontend&) = delete;

  // The page can show nothing until the program yields, so the picture is brought up
  // to date there, once for all the screens shown in between.
  void present(const Screen& m) override { shown_ = &m; }

  void wait_for_input(Clock::time_point deadline) override {
    // A poll's look at what has come (no sleep) happens every match pass: a clock read
    // is a call out to the browser, so only every so many polls.
    if (deadline == Clock::time_point{}) {
      if (++quick_polls_ % polls_per_clock_read == 0 &&
          emscripten_get_now() - last_yield_ms_ >= breath_ms) {
        draw();
        yield_for(0);
      }
      return;
    }
    // Asleep until an event, the deadline, a blink toggle that shows, or a held key's
    // next repeat: nothing else changes while the program waits.
    draw();
    const std::uint64_t now = now_ms();
    std::uint64_t wait = static_cast<std::uint64_t>(ms_until(deadline, max_wait_ms));
    if (const auto blink = picture_.ms_to_next_blink(now))
      wait = std::min<std::uint64_t>(wait, *blink);
    if (const auto next = layer_.next_repeat_ms())
      wait = std::min<std::uint64_t>(wait, *next > now ? *next - now : 1);
    // A long run without waits (a script, an unpaced match) still lets the page draw.
    if (wait > 0 || emscripten_get_now() - last_yield_ms_ >= breath_ms)
      yield_for(static_cast<int>(wait));
  }

  void take_keys(Keyboard& keyboard) override {
    if (events_waiting_) read_events();
    layer_.deliver(now_ms(), keyboard);
    if (layer_.keypad_without_num_lock() && !told_num_lock_) {
      told_num_lock_ = true;
      page_notice(
          "Num Lock is off: the keypad moves the cursor. Press Num Lock for player two's keys.");
    }
  }

  bool takes_user_keys() const override { return user_keys_; }

  void beep() override { page_beep(); }

  void show_status(std::string_view text) override { page_status(std::string(text).c_str()); }

  void finish(const Screen& m, int exit_code) override {
    shown_ = &m;
    draw();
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
  std::uint64_t now_ms() const { return ms_since_start(emscripten_get_now()); }
  std::uint64_t ms_since_start(double t) const {
    return t > start_ms_ ? static_cast<std::uint64_t>(t - start_ms_) : 0;
  }

  void yield_for(int ms) {
    events_waiting_ = page_wait(ms) != 0;
    last_yield_ms_ = emscripten_get_now();
  }

  // The picture onto the canvas, only the rows that changed since it was last drawn;
  // nothing at all (no call out to the page) while the screen stays as it is.
  void draw() {
    if (shown_ == nullptr || !picture_.update(shown_->mode, shown_->text, shown_->graphics,
                                              picture::blink_phase(now_ms())))
      return;
    const int first = picture_.changed_first_row(), end = picture_.changed_end_row();
    const std::uint32_t* argb = picture_.pixels();
    for (std::size_t i = static_cast<std::size_t>(first) * picture::picture_width,
                     stop = static_cast<std::size_t>(end) * picture::picture_width;
         i < stop; ++i) {
      // 0xAARRGGBB to the canvas's bytes R, G, B, A (a little-endian 0xAABBGGRR).
      const std::uint32_t p = argb[i];
      rgba_[i] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
    if (end > first)
      page_draw(reinterpret_cast<const std::uint8_t*>(rgba_.data()), picture::picture_width,
                picture::picture_height, first, end - first);
  }

  void read_events() {
    std::array<char, 64> code{}, key{};
    double time = 0;
    for (int flags; (flags = page_next_event(code.data(), key.data(), static_cast<int>(code.size()),
                                             &time)) >= 0;) {
      const std::uint64_t ms =
          std::max(last_event_ms_, ms_since_start(time));  // in order, as the layer needs
      last_event_ms_ = ms;
      const int kind = flags & event::kind_mask;
      if (kind == event::blur) {
        layer_.release_all();  // their releases go to another window
      } else if (kind == event::pad_down || kind == event::pad_up) {
        const auto control =
            static_cast<keyboard::PadControl>((flags >> event::control_shift) & 15);
        if (const auto k = keyboard::gamepad_key((flags >> event::pad_shift) & 15, control))
          layer_.feed({kind == event::pad_down ? Action::down : Action::up, *k, ms});
      } else if (!(flags & event::repeat) || host_repeats_) {
        // The browser's own repeats stand in for the PC's only when asked to.
        const Action action = kind == event::key_up     ? Action::up
                              : (flags & event::repeat) ? Action::repeat
                                                        : Action::down;
        const BrowserModifiers mods{(flags & event::ctrl) != 0, (flags & event::alt) != 0,
                                    (flags & event::num_lock) != 0};
        layer_.feed({action, host_key_for_browser(code.data(), key.data(), mods), ms});
      }
    }
  }

  bool user_keys_;
  keyboard::KeyboardLayer layer_;
  bool host_repeats_;
  bool told_num_lock_ = false;
  double start_ms_;
  double last_yield_ms_;
  std::uint64_t last_event_ms_ = 0;
  unsigned quick_polls_ = 0;
  bool events_waiting_ = true;  // the page may hold events (none arrive between waits)
  picture::Picture picture_;
  std::vector<std::uint32_t> rgba_;  // what the canvas shows
  const Screen* shown_ = nullptr;
  std::string dump_;
};

std::unique_ptr<Frontend> make(const Options& o) {
  // A watched recording and a continued session hand over to the players at their end;
  // a page given keys ends.
  return std::make_unique<WebFrontend>(o, !o.replay.empty() || o.resume || o.keys.empty());
}

// The only front end of the browser build besides the headless one.
const FrontendRegistrar registrar({.name = "web", .automatic_rank = 3, .make = make});

}  // namespace
}  // namespace host::frontends::web

extern "C" EMSCRIPTEN_KEEPALIVE const char* ironpit_screen_dump() {
  using host::frontends::web::the_frontend;
  return the_frontend != nullptr ? the_frontend->screen_dump().c_str() : "";
}
