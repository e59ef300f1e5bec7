// [x] key scripts  [x] screen dump  [x] beeps as BEL on stderr  [x] last-screen echo
// [ ] pacing (never paced)  [ ] real display
// The headless front end: keys only from a script, nothing shown while running.
// Registers itself as "headless", chosen only by name.
#pragma once

#include <string>
#include <vector>

#include "platform/frontend.hpp"
#include "platform/key_script.hpp"

namespace host::frontends::headless {

class HeadlessFrontend : public platform::Frontend {
 public:
  // echo: whether finish() writes the last screen's used rows to standard output.
  explicit HeadlessFrontend(std::vector<platform::ScriptStep> script, bool echo = false);

  void present(const platform::Machine&) override {}
  void collect_keys(platform::Keyboard& keyboard, bool idle) override;
  bool input_closed() const override { return closed_; }
  void beep() override;
  void finish(const platform::Machine& m, int exit_code) override;

  int beeps() const { return beeps_; }

 private:
  platform::ScriptPlayer script_;
  bool echo_;
  bool closed_ = false;
  int beeps_ = 0;
};

}  // namespace host::frontends::headless
