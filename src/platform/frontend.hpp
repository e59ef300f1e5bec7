// The boundary between the machine and what shows it. A front end only shows the
// machine's screens, brings raw keys, sounds the beep, paces, and restores the user's
// terminal or window at the end; it never decides anything about the game.
#pragma once

#include "platform/machine.hpp"

namespace platform {

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Show the machine's current screen (text cells or pixels). Called whenever the
  // program polls or waits, never cell by cell.
  virtual void present(const Machine& m) = 0;

  // Push the keys typed since the last call into the buffer (Keyboard::push drops
  // them when full). `idle`: the program has found no key on its last poll too, so
  // the front end may sleep a little waiting for one instead of returning at once.
  virtual void collect_keys(Keyboard& keyboard, bool idle) = 0;

  // True once no key will ever come again (script used up, window closed, break):
  // the machine then ends the program at its next poll that finds nothing.
  virtual bool input_closed() const = 0;

  // A pass of the match loop begins. Optional: interactive front ends sleep here to
  // hold the match pace.
  virtual void pace() {}

  // The speaker's beep (800 Hz, a quarter second).
  virtual void beep() = 0;

  // The program ends with this exit code. Restore the terminal or close the window,
  // then echo the last screen's used rows as plain text where that is the front
  // end's way. Called once.
  virtual void finish(const Machine& m, int exit_code) = 0;
};

}  // namespace platform
