// A test program: shows a made-up graphics screen through the terminal front end until
// a key comes, then text mode with a blinking line and all 256 glyphs until the next
// key, then the same with the adapter's blink-enable bit off (the blinking line on a
// bright background instead) until a third. The end-to-end tests read what it draws.
#include <cstdio>
#include <exception>
#include <string>

#include "frontends/terminal/terminal.hpp"
#include "platform/errors.hpp"
#include "platform/graphics.hpp"

int main() {
  try {
    host::Options options;
    auto frontend = host::frontends::terminal::make_terminal_frontend(options);
    platform::Machine m;
    m.frontend = frontend.get();
    platform::screen_graphics(m);
    platform::out_port(m, 0x3D8, 0x0E);
    platform::out_port(m, 0x3D9, 0x2F);
    // Upper half: four bands across, the value going up every four lines. Lower
    // half: the value changes from pixel to pixel, for full detail.
    for (int y = 0; y < platform::GraphicsScreen::height; ++y)
      for (int x = 0; x < platform::GraphicsScreen::width; ++x)
        platform::pset(m, x, y, y < 100 ? (x / 80 + y / 4) % 4 : (x + y) % 4);
    try {
      platform::wait_key(m);
      platform::screen_text(m);
      platform::print(m, "back in text mode ");
      platform::color(m, 14 + 16, 1);
      platform::print(m, "blinking");
      // Every code page 437 code, 32 to a row from row 3.
      platform::color(m, 7, 0);
      for (int code = 0; code < 256; ++code) {
        if (code % 32 == 0) platform::locate(m, 3 + code / 32, 1);
        platform::print(m, std::string(1, static_cast<char>(code)));
      }
      platform::wait_key(m);
      platform::out_port(m, 0x3D8, 0x09);  // 80x25 text, video on, blink off
      platform::locate(m, 2, 1);
      platform::print(m, "blink off");
      platform::wait_key(m);
    } catch (const platform::ProgramEnd&) {
    }
    frontend->finish(m, 0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "terminal_demo: %s\n", e.what());
    return 1;
  }
  return 0;
}
