// Giving the user's terminal back on every way out: the signal handlers for break,
// hang-up and termination (which ask the program to end), and for crashes (which
// restore the terminal at once, async-signal-safely, and then let the crash go on).
#pragma once

#include <string_view>

namespace host::frontends::terminal {

// Saves the terminal modes of tty_fd; call before ncurses takes the terminal over.
void save_terminal(int tty_fd);
// The bytes that leave the full-screen mode (attributes off, cursor shown, keypad and
// alternate screen left), known once ncurses has read the terminal's description.
void set_reset_sequence(std::string_view reset_sequence);
void install_handlers();

// The break, hang-up or termination signal received, or 0.
int requested_stop();

// Async-signal-safe: writes the reset string and puts the saved modes back. Harmless
// when nothing is saved or it already ran.
void restore_terminal_now();

// Back to the handlers there were before; the terminal is the caller's again.
void remove_handlers();

// After the orderly end that a signal asked for: end the program by that signal, as
// its sender expects. Returns when there was none.
void reraise_requested_stop();

}  // namespace host::frontends::terminal
