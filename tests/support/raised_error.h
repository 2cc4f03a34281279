#pragma once
// The number of the run-time error that an action raises, or 0 when it raises none.

#include <functional>
#include <string>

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

// How a table of expected outcomes spells "fails with run-time error n".
inline std::string failsWith(ErrorNumber n) { return "error " + std::to_string(n); }

}  // namespace twolist::fakes
