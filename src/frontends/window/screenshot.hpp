// F12's screenshots: the 640x400 picture as a PNG file in the current folder.
#pragma once

#include <cstdint>
#include <string>

namespace host::frontends::window {

// A name not yet taken in the current folder: ironpitbrawler-YYYYMMDD-HHMMSS.png,
// with -2, -3 ... added when several are taken within one second.
std::string screenshot_name();

// Writes 640x400 0xAARRGGBB pixels (rows top first) as a PNG; false on failure.
bool write_screenshot(const std::string& path, const std::uint32_t* pixels);

}  // namespace host::frontends::window
