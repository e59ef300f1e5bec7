// What hears the result of every key poll of a run: a recording being written, a
// replay's checks.
#pragma once

#include <string_view>

#include "platform/machine.hpp"

namespace host {

class PollWatcher {
 public:
  virtual ~PollWatcher() = default;
  // Once the machine has taken the poll's key ("" for none).
  virtual void poll(const platform::Machine& m, std::string_view key) = 0;
  // A resumed session's unseen replay is over: the poll after it begins, before anything
  // is shown. May end the program (a replay that differs from its recording).
  virtual void replayed(const platform::Machine&) {}
};

}  // namespace host
