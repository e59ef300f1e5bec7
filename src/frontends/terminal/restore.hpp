// Giving the user's terminal back on every way out: break, hang-up and termination ask
// the program to end in order; every other signal that ends a process restores the
// terminal at once, async-signal-safely, and lets the signal go on; Ctrl+Z and SIGTSTP
// suspend the program with the terminal given back meanwhile.
#pragma once

#include <string_view>

namespace host::frontends::terminal {

// Saves the terminal modes of tty_fd, where the reset bytes will go too; call before
// ncurses takes the terminal over.
void save_terminal(int tty_fd);
// The bytes that leave the full-screen mode (attributes off, cursor shown, keypad and
// alternate screen left), known once ncurses has read the terminal's description.
void set_reset_sequence(std::string_view reset_sequence);
// Call after ncurses has started, so that these handlers are the ones that count.
void install_handlers();

// True once SIGTSTP has come since the last call: the caller should suspend().
bool suspend_requested();
// Whether suspending means anything here: not where the program was started with
// SIGTSTP ignored (no job control).
bool can_suspend();
// Stops the program's job as the terminal's own Ctrl+Z would, returning when it goes
// on again; the caller gives the terminal back before and takes it again after.
void stop_job();

// Async-signal-safe: writes the reset string and puts the saved modes back. Harmless
// when nothing is saved or it already ran.
void restore_terminal_now();

// Back to the handlers there were before; the terminal is the caller's again.
void remove_handlers();

}  // namespace host::frontends::terminal
