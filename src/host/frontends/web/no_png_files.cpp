// The browser build writes no PNG files (it has no libpng): the page saves its canvas
// instead, so a PNG screen dump is reported as not written.
#include "platform/screen_image.hpp"

namespace platform {

bool write_png(const ScreenImage&, const std::string&) { return false; }

}  // namespace platform
