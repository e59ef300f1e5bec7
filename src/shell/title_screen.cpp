// The title screen: the picture PITBRAWL.SCN in 320x200 four colours, lettered with
// PITBRAWL.FNT and PITBRAWL.PAT, until a key is pressed.
#include "shell/title_screen.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lettering/font_files.hpp"
#include "lettering/font_lettering.hpp"
#include "lettering/pattern_lettering.hpp"
#include "platform/colours.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"

namespace shell {
namespace {

// Pixel values, named by what the title's palette shows for them.
constexpr lettering::i16 white = 0, cyan = 1, red = 2, grey = 3;

}  // namespace

void load_screen_image(platform::Machine& m, const char* name) {
  constexpr std::size_t header = 7;
  const std::vector<std::uint8_t> file =
      platform::read_byte_file(m, name, header + platform::GraphicsScreen::memory_size);
  if (file.size() < header) return;
  const std::size_t count = static_cast<std::size_t>(file[5]) | static_cast<std::size_t>(file[6])
                                                                    << 8;
  const std::size_t n =
      std::min({count, file.size() - header, platform::GraphicsScreen::memory_size});
  for (std::size_t i = 0; i < n; ++i) platform::poke(m, static_cast<int>(i), file[header + i]);
}

void title_screen(platform::Machine& m) {
  using namespace lettering;
  using lettering::i16;
  platform::cls(m);
  platform::screen_graphics(m);

  auto font = std::make_unique<FontTable>(1, 59, 8);
  auto patterns = std::make_unique<PatternTable>(1, 26, 15);
  i16 slot = 1;
  std::string name = "PITBRAWL";
  GETFONT(m, slot, name, *font);
  slot = 1;
  name = "PITBRAWL";
  GETPAT(m, slot, name, *patterns);

  // 320x200 graphics, colour burst off, display on; background bright white, palette 1:
  // pixel 0 shows white, 1 cyan, 2 red, 3 light grey.
  namespace cga = platform::cga;
  platform::out_port(
      m, cga::mode_control_port,
      cga::mode_bit::graphics | cga::mode_bit::colour_burst_off | cga::mode_bit::video_on);
  platform::out_port(m, cga::colour_select_port,
                     platform::colour::bright_white | cga::select_bit::palette_1);
  load_screen_image(m, "PITBRAWL.SCN");

  // Every call starts from its own x; what the string routines advance is not reused.
  i16 x = 30;
  VARGRWXY(m, 3, 2, 17, x, 8, 8, red, white, "IRONPITBRAWLER", 1, *font);
  x = 255;
  VARGRWXY(m, 1, 1, 31, x, 8, 8, red, white, "v", 1, *font);
  x = 265;
  VARGRWXY(m, 2, 1, 24, x, 8, 8, red, white, "10", 1, *font);
  x = 22;
  VARFNTXY(m, 50, x, 8, 8, cyan, white, "    A VAVODAZUDIAL COMBAT GAME", 1, *font);
  x = 22;
  VARFNTXY(m, 66, x, 8, 8, cyan, white, "            WRITTEN BY   ", 1, *font);
  x = 22;
  VARFNTXY(m, 82, x, 8, 8, cyan, white, "THE IRONPITBRAWLER DEVELOPERS", 1, *font);
  x = 30;
  VARFNTXY(m, 182, x, 8, 8, cyan, white, "(C) 2026 THE IRONPITBRAWLER TEAM", 1, *font);
  x = 82;
  VARFNTXY(m, 192, x, 8, 8, cyan, white, "ALL RIGHTS RESERVED", 1, *font);
  PATGRWXY(m, 2, 2, 150, 70, 16, 16, "B", 1, *patterns);
  PATGRWXY(m, 2, 2, 150, 210, 16, 16, "A", 1, *patterns);
  x = 120;
  VARFNTXY(m, 160, x, 8, 8, grey, white, "<ANY KEY>", 1, *font);

  platform::wait_key(m);
  platform::screen_text(m);
  patterns.reset();
  font.reset();
}

}  // namespace shell
