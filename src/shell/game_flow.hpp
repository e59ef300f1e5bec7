// Program start, the cycle of matches, and the one error handler.
#pragma once

#include <cstdint>
#include <optional>

#include "match/game_state.hpp"
#include "platform/machine.hpp"

namespace shell {

// Runs the whole program on a machine whose front end is attached; returns the exit
// code once the program ends (the front end is not finished here). seed: the random
// generator's state, or nullopt to seed it from the time of day.
int run_program(platform::Machine& m, std::optional<std::uint32_t> seed);
// The same, with the game's state left in `g` at the end for the caller to read.
int run_program(platform::Machine& m, std::optional<std::uint32_t> seed, match::GameState& g);
// The seed the program start takes when none is given; a recording asks for it
// first so that it can write the seed down.
std::uint32_t time_of_day_seed();

// Program start in its steps, then the match cycle; never returns normally.
[[noreturn]] void program_start(platform::Machine& m, match::GameState& g,
                                std::optional<std::uint32_t> seed);
void set_start_values(match::GameState& g);
void check_command_line(const platform::Machine& m, match::GameState& g);
[[noreturn]] void match_cycle(platform::Machine& m, match::GameState& g);
void new_match(platform::Machine& m, match::GameState& g);
void set_up_match(platform::Machine& m, match::GameState& g);
// Five beeps, "ERROR #" n and the second line where the cursor stands, then the end.
[[noreturn]] void error_handler(platform::Machine& m, int n);

}  // namespace shell
