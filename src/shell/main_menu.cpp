// Stand-in until the menu lands: play at once.
#include "shell/main_menu.hpp"

namespace shell {

void main_menu(platform::Machine& m) { platform::color(m, 7, 0); }

}  // namespace shell
