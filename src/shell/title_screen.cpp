// Stand-in until the title screen lands.
#include "shell/title_screen.hpp"

namespace shell {

void title_screen(platform::Machine& m) { platform::screen_text(m); }

}  // namespace shell
