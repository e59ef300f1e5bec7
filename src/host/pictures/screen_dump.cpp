// The screen dump and the plain-text echo of the last screen.
#include "host/pictures/screen_dump.hpp"

#include <cstdio>
#include <fstream>

#include "host/pictures/screen_image.hpp"
#include "platform/cp437.hpp"
#include "platform/graphics.hpp"

namespace host {

using namespace platform;
namespace {

// The mask keeps the value to two digits, which with the terminator fill buf exactly: 7 gives
// "07".
void append_hex(std::string& out, unsigned value) {
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02X", value & 0xFF);
  out += buf;
}

std::string row_text(const Screen& m, int row) {
  std::string out;
  for (int col = 1; col <= screen_cols(m); ++col) cp437::append_utf8(out, shown_glyph(m, row, col));
  return out;
}

// A cursor column past the right edge is reported as the last column, so 81 on an 80-column screen
// prints as 80.
std::string cursor_line(const Screen& m, const char* head) {
  const int col = m.text.cursor_col > screen_cols(m) ? screen_cols(m) : m.text.cursor_col;
  return std::string(head) + " cursor " + std::to_string(m.text.cursor_row) + " " +
         std::to_string(col) + "\n";
}

}  // namespace

std::string text_row(const Screen& m, int row) { return row_text(m, row); }

// The length test comes first because size() - 4 would wrap round for a shorter name and make
// substr throw. Only the copied ending is lowered, so "A.PNG" matches and path stays as given.
bool is_png_name(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return end == ".png";
}

std::string dump_screen(const Screen& m) {
  std::string out;
  if (m.mode == ScreenMode::graphics) {
    out += "graphics 320x200 mode ";
    append_hex(out, m.graphics.mode_control);
    out += " colour ";
    append_hex(out, m.graphics.colour_select);
    out += '\n';
    // One digit per pixel and one line per pixel row, so a pixel of value 2 prints as "2".
    for (int y = 0; y < GraphicsScreen::height; ++y) {
      for (int x = 0; x < GraphicsScreen::width; ++x)
        out += static_cast<char>('0' + point(m, x, y));
      out += '\n';
    }
    out += cursor_line(m, "text 40x25");
    for (int row = 1; row <= GraphicsScreen::text_rows; ++row) out += row_text(m, row) + "\n";
    return out;
  }
  out += cursor_line(m, "text 80x25");
  for (int row = 1; row <= TextScreen::rows; ++row) out += row_text(m, row) + "\n";
  out += "attributes\n";
  // Two hex digits per cell with no separator: the attribute of column c starts at character (c -
  // 1) * 2 of its line.
  for (int row = 1; row <= TextScreen::rows; ++row) {
    for (int col = 1; col <= TextScreen::cols; ++col)
      append_hex(out, m.text.at(row, col).attribute);
    out += '\n';
  }
  return out;
}

// The first pass finds the last row holding a glyph other than 0 or 0x20, the second prints up to
// it. Blank rows in between stay as empty lines: text on rows 1 and 3 gives three lines, and a
// blank screen gives an empty string.
std::string screen_echo(const Screen& m) {
  int last = 0;
  for (int row = 1; row <= screen_rows(m); ++row)
    for (int col = 1; col <= screen_cols(m); ++col) {
      const std::uint8_t g = shown_glyph(m, row, col);
      if (g != 0 && g != 0x20) last = row;
    }
  std::string out;
  for (int row = 1; row <= last; ++row) {
    std::string line = row_text(m, row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

bool write_screen_dump(const Screen& m, const std::string& path) {
  // The name alone decides the format; when the PNG cannot be written the result is false, with no
  // text dump in its place.
  if (is_png_name(path)) return write_png(screen_image(m.mode, m.text, m.graphics), path);
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  out << dump_screen(m);
  // Flushing before the test brings out write errors that the stream's destructor would swallow.
  return static_cast<bool>(out.flush());
}

}  // namespace host
