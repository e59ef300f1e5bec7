// A build without libpng: no PNG files are written.
#include "host/pictures/screen_image.hpp"

namespace host {

bool can_write_png() { return false; }

bool write_png(const ScreenImage&, const std::string&) { return false; }

}  // namespace host
