// The number of the run-time error that a piece of code raises (0 for none).
#pragma once

#include <functional>

#include "platform/errors.hpp"

namespace testing_support {

inline int error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace testing_support
