#pragma once
// How the run-time services fail: raiseError never returns. It unwinds to the run-time frame,
// which writes the error report and ends the run (or, while keyboard entry stores its item, to
// the entry's catcher, which asks again).

#include <cstdint>
#include <exception>

#include "runtime/errors/error_number.h"

namespace twolist {

struct RunTimeError {
  ErrorNumber number;
};

// Thrown by the Console when a break key is pressed during keyboard entry.
struct BreakRequest {};

// Thrown by endProgram.
struct NormalEndRequest {};

// The step of the program's own code that is about to call a run-time operation. The program
// sets it before each such call; the error report shows the step whose call failed.
inline constexpr std::uint16_t kNoStep = 0;
inline std::uint16_t currentCallSite = kNoStep;
inline void atStep(std::uint16_t callSite) { currentCallSite = callSite; }

// The debug and sanitizer builds check the steps: each run-time call that returns takes its step
// away again, so that a later call made without its own atStep reports no step, and such calls
// are counted. The fault sweep holds every run to both.
#ifdef TWOLIST_CHECK_STEPS
inline constexpr bool kStepsChecked = true;
#else
inline constexpr bool kStepsChecked = false;
#endif
// The run-time calls begun while no step was set (counted only where steps are checked).
inline int callsAtNoStep = 0;

// Stands at the start of every run-time call that the program makes at a step of its own. A call
// that fails leaves by an exception with its step still set, for the error report.
class StepInUse {
 public:
  StepInUse() {
    if constexpr (kStepsChecked) {
      if (currentCallSite == kNoStep) ++callsAtNoStep;
    }
  }
  ~StepInUse() {
    if constexpr (kStepsChecked) {
      if (std::uncaught_exceptions() == exceptions_) currentCallSite = kNoStep;
    }
  }
  StepInUse(const StepInUse&) = delete;
  StepInUse& operator=(const StepInUse&) = delete;

 private:
  // Asked only where steps are checked: the release build pays nothing on the passes' calls.
  int exceptions_ = kStepsChecked ? std::uncaught_exceptions() : 0;
};

[[noreturn]] inline void raiseError(ErrorNumber number) { throw RunTimeError{number}; }
[[noreturn]] inline void breakProgram() { throw BreakRequest{}; }
// A call at a step too: the ending closes what is still open, and its failure names that step.
[[noreturn]] inline void endProgram() {
  const StepInUse step;
  throw NormalEndRequest{};
}

}  // namespace twolist
