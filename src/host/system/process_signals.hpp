// The process around the game: its standard descriptors, the write signals it ignores,
// and break, hang-up and termination turned into an orderly end by the same signal.
#pragma once

namespace host {

// First thing at start: opens any closed descriptor 0-2 on /dev/null, so that no file
// the program opens becomes one of them, and ignores SIGPIPE and SIGXFSZ, so that a
// write to a closed pipe or past the file-size limit fails as a write and is reported.
void prepare_process();

// Break, hang-up and termination ask the program to end in order from now on
// (requested_stop() tells which came). A second one ends it at once, calling
// `at_once` first when given; it must be async-signal-safe.
void catch_stop_signals(void (*at_once)() = nullptr);
// The handlers there were before; a request already made stays known.
void release_stop_signals();

// The break, hang-up or termination signal received, or 0.
int requested_stop();

// The very last step of the program: ends it by the signal that asked for the end, as
// its sender expects. Returns when none did.
void reraise_requested_stop();

}  // namespace host
