// Stand-in until the shop lands.
#include "characters/item_shop.hpp"

namespace characters {

void item_shop(platform::Machine& m, match::GameState&, int) { platform::cls(m); }

}  // namespace characters
