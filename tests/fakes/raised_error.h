#pragma once
// The number of the run-time error that an action raises, or 0 when it raises none.

#include <functional>

#include "runtime/errors/run_time_error.h"

namespace twolist::fakes {

inline int errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunTimeError& error) {
    return error.number;
  }
  return 0;
}

}  // namespace twolist::fakes
