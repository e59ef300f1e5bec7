// The comforts: small mends of the old program's rough edges, each off unless asked
// for. The machine carries them; game code asks here how a key or a screen is taken.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct Comforts {
  bool players_on_top = false;  // a player on a snare, a warp or a sprung trap is drawn over it
  bool match_end =
      false;  // the winner is named, keys typed meanwhile dropped, before the stat question
  bool any_case = false;  // the places that take capitals take lower case too
  bool arrows = false;    // the cursor keys type the keypad's 8 2 4 6
  bool shop_feedback =
      false;  // a beep for what cannot be afforded; no potion used at full hit points
  bool any() const { return players_on_top || match_end || any_case || arrows || shop_feedback; }
  bool operator==(const Comforts&) const = default;
};

// Every comfort on (--comforts alone, "comforts = on").
constexpr Comforts all_comforts{true, true, true, true, true};

// A key as the places that take capitals only compare it: with any-case, a lower-case
// letter is taken as its capital; any other key stays as it is.
std::string capital_key(const Comforts& c, std::string_view key);

// With arrows, a cursor key (NUL and the scan code of Up, Down, Left or Right) is the
// keypad's digit 8, 2, 4 or 6; any other key stays as it is.
std::string_view arrow_key(const Comforts& c, std::string_view key);

}  // namespace platform
