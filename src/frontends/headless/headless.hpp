// The headless front end: no user and nothing shown while running, for scripts and
// tests. Its keys are the script's alone and it is never paced; beeps go to standard
// error as BEL bytes, and the last screen is echoed at the end where asked (the dump
// file is the host's). Registers itself as "headless", chosen only by name.
#pragma once

#include "platform/frontend.hpp"

namespace host::frontends::headless {

class HeadlessFrontend : public platform::Frontend {
 public:
  // echo: whether finish() writes the last screen's used rows to standard output.
  explicit HeadlessFrontend(bool echo = false) : echo_(echo) {}

  void present(const platform::Screen&) override {}
  void wait_for_input(Clock::time_point) override {}
  void take_keys(platform::Keyboard&) override {}
  bool takes_user_keys() const override { return false; }
  void beep() override;
  void finish(const platform::Screen& m, int exit_code) override;

  int beeps() const { return beeps_; }

 private:
  bool echo_;
  int beeps_ = 0;
};

}  // namespace host::frontends::headless
