#pragma once
// The frame the program runs in: the start-up, the three endings (normal end, run-time error,
// break) and the exit status. Every ending runs the registered ending steps first (closing the
// channels still open); an error raised by such a step is reported like any other and the steps
// begin again. After an error or a break, when screen and keyboard are both the terminal, the key
// prompt waits for a key. Then the console and the terminal mode are put back. The key line is
// switched off before the report or "*Break*" is written, so that neither mixes with it.
//
// A signal from outside that ends the run (host::EndingSignal, from any host call, the ending's
// own included) ends it as an ending does, with no report and no key prompt: whatever the
// ending was doing goes on (the steps, the closing of the console), then the terminal mode is
// put back. An escaping std::bad_alloc is run-time error 7 ("Out of memory"), also one that
// comes while the display opens or while the ending runs (a memory reserve is let go of before
// the report is written; memory that runs out again while a report is written leaves that report
// unfinished). Running out in the key prompt or in the console's closing, which gives the
// terminal back, is reported as error 7 too, and the prompt and the closing come once more. Any
// other exception is a fault of the program: the console and the terminal mode are put back and it
// leaves startProgram, nothing else done.
//
// Exit status: 0 for a normal end; n for a run ended by run-time error n (when the ending itself
// raises further errors, the first error decides); 130 for a break; 1 when the start-up fails;
// 128 + n for a run ended by signal n (which the host then re-raises).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/console/console.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/host/standard_streams.h"
#include "runtime/host/system.h"

namespace twolist {

class RunTimeFrame {
 public:
  static constexpr int kBreakStatus = 130;
  static constexpr int kStartUpFailureStatus = 1;
  static constexpr int kSignalStatusBase = 128;

  RunTimeFrame(Console& console, host::System& system, host::StandardStreams& streams);

  // Adds a step to the list that every ending runs first, in the order of registration.
  void registerEndingStep(std::function<void()> step);

  // Starts the run, hands over to the main routine and ends the run; returns the exit status.
  // The main routine ends through endProgram, raiseError or breakProgram (returning from it
  // counts as endProgram).
  int startProgram(const std::function<void()>& mainRoutine);

  // How the run ended, for what is said after it (the warnings follow a normal end and a run-time
  // error only): 0 for a normal end, 0x1000 + n for run-time error n, 0x800D for a break, or the
  // number of a start-up failure.
  std::uint16_t endingNumber() const { return endingNumber_; }

 private:
  // How a part of the ending went: to its end, or cut short by a signal that ends the run (the
  // signal noted) or by running out of memory (the reserve let go of, the status 7 unless an
  // error came first).
  enum class PartEnd { finished, signalled, outOfMemory };

  int startUpFailure(std::uint16_t number);
  void runMainRoutine(const std::function<void()>& mainRoutine);
  void reportError(const RunTimeError& error);
  void breakEnding();
  int finishRun();
  // The ending steps, begun again after each error they raise.
  void runEndingSteps();
  // The key prompt, when it is due, and the closing of the console.
  void promptAndClose();
  bool keyPromptDue() const;
  void keyPrompt();
  PartEnd runPart(const std::function<void()>& part);
  // Runs a part of the ending and tells whether a signal that ends the run cut it short.
  bool cutShortBySignal(const std::function<void()>& part) {
    return runPart(part) == PartEnd::signalled;
  }
  void noteSignal(const host::EndingSignal& signal);
  // Lets go of the memory reserve and reports run-time error 7.
  void outOfMemory();
  // Puts back the console and the terminal mode, for a fault of the program.
  void giveBackTerminal() noexcept;

  Console& console_;
  host::System& system_;
  host::StandardStreams& streams_;
  std::vector<std::function<void()>> endList_;
  std::uint16_t endingNumber_ = 0;  // the message catalogue's entry of the ending
  std::optional<int> failureStatus_;
  std::optional<int> endingSignal_;
  static constexpr std::size_t kMemoryReserveSize = 64 * 1024;
  std::unique_ptr<char[]> memoryReserve_;
  bool consoleStarted_ = false;
  bool breakCheckingOff_ = false;
};

}  // namespace twolist
