// The pages behind the main menu: the background story, the help pages and the
// credits, each a fixed screen of text with its own keys for turning and leaving.
#pragma once

#include "platform/machine.hpp"

namespace shell {

enum class PageId { menu, background_1, background_2, help_1, help_2, help_3, credits };

// Shows the page `first` and the pages its keys turn to; returns when a key leads
// back to the menu (the last page is then still on screen).
void show_pages(platform::Machine& m, PageId first);

}  // namespace shell
