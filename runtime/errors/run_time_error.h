#pragma once
// How the run-time services fail: raiseError never returns. It unwinds to the run-time frame,
// which writes the error report and ends the run (or, while keyboard entry stores its item, to
// the entry's catcher, which asks again).

#include <cstdint>

#include "runtime/errors/error_number.h"

namespace twolist {

struct RunTimeError {
  ErrorNumber number;
};

// Thrown by the Console when a break key is pressed during keyboard entry.
struct BreakRequest {};

// Thrown by endProgram.
struct NormalEndRequest {};

[[noreturn]] inline void raiseError(ErrorNumber number) { throw RunTimeError{number}; }
[[noreturn]] inline void breakProgram() { throw BreakRequest{}; }
[[noreturn]] inline void endProgram() { throw NormalEndRequest{}; }

// The step of the program's own code that is about to call a run-time operation. The program
// sets it before each such call; the error report shows the step whose call failed.
inline std::uint16_t currentCallSite = 0;
inline void atStep(std::uint16_t callSite) { currentCallSite = callSite; }

}  // namespace twolist
