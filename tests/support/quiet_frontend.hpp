// Front ends for programs run in-process with nobody at them: nothing is shown, nothing
// waits, and the user never types. No test framework: the benchmarks use them too.
#pragma once

#include "platform/frontend.hpp"

namespace testing_support {

class QuietFrontend : public platform::Frontend {
 public:
  void present(const platform::Screen&) override {}
  void wait_for_input(Clock::time_point) override {}
  void take_keys(platform::Keyboard&) override {}
  void beep() override {}
  void finish(const platform::Screen&, int) override {}
};

// ... and the user goes once `polls` polls are counted off (count_poll, by the
// subclass at whichever hook it watches).
class QuietUntil : public QuietFrontend {
 public:
  explicit QuietUntil(long polls) : polls_left_(polls) {}
  bool closed() const override { return polls_left_ <= 0; }

 protected:
  void count_poll() { --polls_left_; }

 private:
  long polls_left_;
};

}  // namespace testing_support
