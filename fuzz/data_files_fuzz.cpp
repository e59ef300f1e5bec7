// Fuzzes the font and pattern loaders and the title picture's loader with any file
// contents, then letters with what was loaded: only numbered run-time errors may come
// out, and nothing outside the tables or the screen memory is touched (ASan watches).
#include <cstdlib>

#include "fuzz_files.hpp"
#include "lettering/font_files.hpp"
#include "lettering/font_lettering.hpp"
#include "lettering/pattern_lettering.hpp"
#include "platform/errors.hpp"
#include "platform/graphics.hpp"
#include "shell/title_screen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzDataDir files;
  platform::Machine& m = files.machine;
  files.write("PITBRAWL.FNT", data, size);
  files.write("PITBRAWL.PAT", data, size);
  files.write("PITBRAWL.SCN", data, size);
  platform::screen_graphics(m);
  auto font = std::make_unique<lettering::FontTable>(1, 59, 8);
  auto patterns = std::make_unique<lettering::PatternTable>(1, 26, 15);
  for (int step = 0; step < 3; ++step) {
    try {
      std::int16_t slot = 1;
      std::string name = "pitbrawl";
      if (step == 0) lettering::GETFONT(m, slot, name, *font);
      if (step == 1) lettering::GETPAT(m, slot, name, *patterns);
      if (step == 2) shell::load_screen_image(m, "PITBRAWL.SCN");
    } catch (const platform::RuntimeError& e) {
      if (e.number() != platform::error::input_past_end) std::abort();
    }
  }
  std::int16_t x = 300;
  lettering::VARGRWXY(m, 3, 2, 190, x, 8, 9, 2, 0, " AZ[\x7F", 1, *font);
  lettering::PATGRWXY(m, 2, 2, 190, 300, 16, 16, "AZ@", 1, *patterns);
  return 0;
}
