// The window front end: the SDL window, its events, keys, pacing, full screen and beep.
#include "frontends/window/window.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "frontends/window/display_probe.hpp"
#include "frontends/window/display_watch.hpp"
#include "frontends/window/keys.hpp"
#include "frontends/window/screenshot.hpp"
#include "frontends/window/window_manager.hpp"
#include "host/pictures/screen_dump.hpp"
#include "host/registry/frontend_registry.hpp"
#include "host/system/process_signals.hpp"
#include "platform/colours.hpp"
#include "platform/font8x8.hpp"
#include "platform/palette.hpp"

namespace host::frontends::window {

using namespace platform;
using namespace host::picture;
namespace {

constexpr const char* title = "Ironpitbrawler";
constexpr int idle_wait_ms = 100;              // longest sleep of one wait (keys end it at once)
constexpr std::uint64_t title_note_ms = 4000;  // how long the title shows a screenshot's name
constexpr std::uint32_t beep_drain_ms = 3000;
constexpr int probe_limit_ms = 2000;  // a display that has not answered by then never will

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

std::runtime_error sdl_error(const std::string& what) {
  return std::runtime_error(what + ": " + SDL_GetError());
}

// The largest whole step whose window fits in the display's usable area.
int default_scale(bool aspect) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const PictureRect one = window_size(1, aspect);
  const int title_bar = 64;
  const int fits = std::min(usable.w / one.w, (usable.h - title_bar) / one.h);
  return std::max(fits, 1);
}

// The window's icon: player two's smiley, yellow on blue, each font pixel 4x4.
void set_icon(SDL_Window* window) {
  constexpr int size = 32;
  std::array<std::uint32_t, size * size> px{};
  const std::uint8_t* glyph = font8x8_glyph(2);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      px[y * size + x] =
          argb(text_rgb((glyph[y / 4] & (0x80 >> (x / 4))) ? colour::yellow : colour::blue));
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), size, size, 32, size * 4,
                                                         SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

bool window_display_available() {
  return env_set("SDL_VIDEODRIVER") || env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
}

std::unique_ptr<Frontend> make_window_frontend(const Options& options) {
  return std::make_unique<WindowFrontend>(window_settings(options.frontend_options),
                                          options.key_repeat, options.key_map);
}

namespace {

// The first choice wherever a display is there.
const FrontendRegistrar registrar({
    .name = "window",
    .automatic_rank = 2,
    .usable = window_display_available,
    .options = window_options,
    .make = make_window_frontend,
});

}  // namespace

WindowFrontend::WindowFrontend(const WindowSettings& settings, keyboard::RepeatMode repeat,
                               keyboard::KeyMap key_map)
    : settings_(settings), layer_(repeat, std::move(key_map), true) {
  if (!window_display_available())
    throw std::runtime_error("no display to open a window on (DISPLAY is not set)");
  SDL_SetHint(SDL_HINT_APP_NAME, title);  // shown by the sound server for the beeps
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR,
              "0");  // keep the desktop's compositor on
  // With only an X display, try nothing else (a Wayland probe would complain on stderr).
  if (!env_set("SDL_VIDEODRIVER") && !env_set("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // Break and termination end the program in order, as in the terminal, not as SDL's quit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (const std::string why = probe_display(probe_limit_ms); !why.empty())
    throw std::runtime_error(
        why + (env_set("DISPLAY") ? std::string(" (DISPLAY=") + std::getenv("DISPLAY") + ")" : ""));
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw sdl_error("cannot open a window");
  video_ = true;
  // Without a display SDL falls back to drivers that show nothing; only take those
  // when asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !env_set("SDL_VIDEODRIVER")) {
    close_window();
    throw std::runtime_error("cannot reach the display");
  }
  const int scale = settings_.scale > 0 ? settings_.scale : default_scale(settings_.aspect);
  const PictureRect size = window_size(scale, settings_.aspect);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                             flags);
  if (window_ == nullptr) {
    const std::runtime_error e = sdl_error("cannot open a window");
    close_window();
    throw e;
  }
  watch_display(window_);
  SDL_SetWindowMinimumSize(window_, picture_width / 2, picture_height / 2);
  set_icon(window_);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ != nullptr)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 picture_width, picture_height);
  if (texture_ == nullptr) {
    const std::runtime_error e = sdl_error("cannot draw in the window");
    close_window();
    throw e;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  if (settings_.fullscreen) set_fullscreen(true);
  SDL_StartTextInput();
  gamepads_ = std::make_unique<Gamepads>();  // the pads there already come as events
  start_ms_ = SDL_GetTicks64();
  catch_stop_signals();
}

WindowFrontend::~WindowFrontend() { close_window(); }

void WindowFrontend::close_window() {
  release_stop_signals();
  gamepads_.reset();
  if (display_gone()) {
    // Taking the window down would fail on the dead window or wait for a dead server
    // for ever; the watch stays and the process ends with the rest left as it is.
    sharp_ = texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    video_ = false;
    return;
  }
  if (sharp_ != nullptr) SDL_DestroyTexture(sharp_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  sharp_ = texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  stop_watching_display();
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_ = false;
}

std::uint64_t WindowFrontend::now_ms() const {
  return fixed_ms_ ? *fixed_ms_ : SDL_GetTicks64() - start_ms_;
}

// The stamps are SDL's 32-bit ticks: their age tells the time on the 64-bit clock.
std::uint64_t WindowFrontend::event_ms(Uint32 timestamp) const {
  if (fixed_ms_) return *fixed_ms_;
  const std::uint64_t now = now_ms();
  const std::uint32_t age = static_cast<std::uint32_t>(SDL_GetTicks64()) - timestamp;
  return now - std::min<std::uint64_t>(age, now);
}

void WindowFrontend::present(const Screen& m) {
  if (window_ == nullptr || closed_) return;
  if (!picture_.update(m.mode, m.text, m.graphics, blink_phase(now_ms()))) return;
  SDL_UpdateTexture(texture_, nullptr, picture_.pixels(), picture_width * sizeof(std::uint32_t));
  drawn_ = true;
  ++redraws_;
  show();
}

void WindowFrontend::draw() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const PictureRect r = fit_picture(w, h, settings_.aspect, settings_.integer);
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (!drawn_) return;
  const bool whole_step = r.w % picture_width == 0 && r.h % picture_height == 0;
  if (whole_step || !SDL_RenderTargetSupported(renderer_)) {
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    return;
  }
  // Stretching by an uneven factor: enlarge in whole steps first, then smooth the
  // rest, so rows stay even without blurring the glyphs.
  const int step = std::max(1, static_cast<int>(std::ceil(std::max(r.w / double(picture_width),
                                                                   r.h / double(picture_height)))));
  if (sharp_ == nullptr || sharp_step_ != step) {
    if (sharp_ != nullptr) SDL_DestroyTexture(sharp_);
    sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                               picture_width * step, picture_height * step);
    sharp_step_ = step;
    if (sharp_ != nullptr) SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
  }
  if (sharp_ == nullptr || SDL_SetRenderTarget(renderer_, sharp_) != 0) {
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    return;
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderCopy(renderer_, sharp_, nullptr, &dst);
}

void WindowFrontend::show() {
  draw();
  SDL_RenderPresent(renderer_);
}

bool WindowFrontend::read_output(std::vector<std::uint32_t>& pixels, int& w, int& h) {
  if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return false;
  pixels.assign(static_cast<std::size_t>(w) * h, 0);
  draw();
  const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                       w * static_cast<int>(sizeof(std::uint32_t))) == 0;
  SDL_RenderPresent(renderer_);
  return ok;
}

void WindowFrontend::handle(const SDL_Event& e) {
  if (e.type != SDL_TEXTINPUT) key_events_.flush(layer_);  // the press had no text
  switch (e.type) {
    case SDL_QUIT:
      closed_ = true;
      if (window_ != nullptr) SDL_HideWindow(window_);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        closed_ = true;
        SDL_HideWindow(window_);
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        if (!closed_) show();
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // The releases of the keys held now go to another window.
        layer_.release_all();
        if (gamepads_) gamepads_->release_all();
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode k = e.key.keysym.sym;
      if (k == SDLK_F12) {
        if (!e.key.repeat) save_screenshot();
      } else if ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) {
        if (!e.key.repeat) set_fullscreen(!fullscreen_);
      } else if (is_break(e.key.keysym)) {
        closed_ = true;
        SDL_HideWindow(window_);
      } else {
        key_events_.key_down(layer_, e.key, event_ms(e.key.timestamp));
      }
      break;
    }
    case SDL_KEYUP: key_events_.key_up(layer_, e.key, event_ms(e.key.timestamp)); break;
    case SDL_TEXTINPUT: key_events_.text(layer_, e.text.text, event_ms(e.text.timestamp)); break;
    default:
      if (gamepads_) gamepads_->handle(layer_, e, event_ms(e.common.timestamp));
      break;
  }
}

void WindowFrontend::pump(std::uint32_t wait_ms) {
  SDL_Event e;
  bool got = wait_ms > 0 ? SDL_WaitEventTimeout(&e, static_cast<int>(wait_ms)) != 0
                         : SDL_PollEvent(&e) != 0;
  while (got) {
    handle(e);
    got = SDL_PollEvent(&e) != 0;
  }
  if (!closed_ && (requested_stop() != 0 || display_gone())) closed_ = true;
  key_events_.flush(layer_);  // SDL sends a press's text with it, so none is coming
  if (layer_.keypad_without_num_lock() && !num_lock_noted_) {
    num_lock_noted_ = true;
    show_note("player two's keypad needs Num Lock on, or --keymap=laptop");
  }
  if (title_reset_ms_ != 0 && now_ms() >= title_reset_ms_ && window_ != nullptr) {
    SDL_SetWindowTitle(window_, status_.empty() ? title : status_.c_str());
    title_reset_ms_ = 0;
  }
}

// Returns at the next blink toggle too, so that the poll after it shows the blink.
void WindowFrontend::wait_for_input(Clock::time_point deadline) {
  if (closed_) return;
  std::uint32_t wait = static_cast<std::uint32_t>(ms_until(deadline, idle_wait_ms));
  if (picture_.blinks()) wait = std::min(wait, ms_to_next_toggle(now_ms()));
  // A held key's next repeat ends the sleep too, so the poll after it finds the key.
  if (const auto repeat = layer_.next_repeat_ms()) {
    const std::uint64_t now = now_ms();
    wait = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(wait, *repeat > now ? *repeat - now : 0));
  }
  pump(wait);
}

// Keys still on their way when the window closed are not played.
void WindowFrontend::take_keys(Keyboard& keyboard) {
  if (!closed_) layer_.deliver(now_ms(), keyboard);
}

void WindowFrontend::show_status(std::string_view text) {
  status_ = text;
  if (window_ != nullptr && title_reset_ms_ == 0)
    SDL_SetWindowTitle(window_, status_.empty() ? title : status_.c_str());
}

void WindowFrontend::beep() { beeper_.beep(); }

// Through the window manager; without one, X would leave the window where it is while
// SDL draws for the whole display, so the window covers the display itself.
void WindowFrontend::set_fullscreen(bool on) {
  if (on == fullscreen_) return;
  fullscreen_ = on;
  if (window_manager_running(window_)) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  } else if (on) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_Rect display{};
    SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, display.x, display.y);
    SDL_SetWindowSize(window_, display.w, display.h);
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  }
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  show();
}

void WindowFrontend::save_screenshot() {
  const std::string name = screenshot_name();
  std::string note;
  if (write_screenshot(name, picture_.pixels())) {
    last_screenshot_ = name;
    note = "screenshot saved as " + name;
  } else {
    note = "cannot save the screenshot " + name;
  }
  show_note(note);
}

void WindowFrontend::show_note(const std::string& note) {
  std::fprintf(stderr, "ironpitbrawler: %s\n", note.c_str());
  SDL_SetWindowTitle(window_, (std::string(title) + " - " + note).c_str());
  title_reset_ms_ = std::max<std::uint64_t>(1, now_ms() + title_note_ms);
}

void WindowFrontend::finish(const Screen& m, int) {
  beeper_.drain(beep_drain_ms);  // the error handler's beeps sound before the window goes
  close_window();
  // DOS leaves the last screen standing: echo it where the program was started.
  const std::string echo = screen_echo(m);
  std::fwrite(echo.data(), 1, echo.size(), stdout);
  std::fflush(stdout);
}

}  // namespace host::frontends::window
