#include "runtime/frame/run_time_frame.h"

#include <new>
#include <string>
#include <utility>

#include "runtime/errors/message_catalogue.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/frame/error_report.h"

namespace twolist {

RunTimeFrame::RunTimeFrame(Console& console, host::System& system, host::StandardStreams& streams)
    : console_(console), system_(system), streams_(streams) {}

void RunTimeFrame::registerEndingStep(std::function<void()> step) {
  endList_.push_back(std::move(step));
}

int RunTimeFrame::startProgram(const std::function<void()>& mainRoutine) {
  const host::SystemVersion version = system_.version();
  if (version.major < 2) return kStartUpFailureStatus;  // ends at once, without a word
  if (version.major == 2 && version.minor < 10) {
    return startUpFailure(MessageCatalogue::kSystemTooOld);
  }
  // Held back for the report of running out of memory, and let go of before it is written.
  memoryReserve_.reset(new (std::nothrow) char[kMemoryReserveSize]);
  try {
    consoleStarted_ = true;
    console_.decideRoutes();
    system_.switchOffBreakChecking();
    breakCheckingOff_ = true;
    runMainRoutine(mainRoutine);
    return finishRun();
  } catch (...) {
    // A fault of the program: the user gets the terminal back before it ends the process.
    giveBackTerminal();
    throw;
  }
}

void RunTimeFrame::runMainRoutine(const std::function<void()>& mainRoutine) {
  try {
    // The display learns the terminal's ways here (it may wait for its answers): a signal or
    // running out of memory ends the run as anywhere in the main routine.
    console_.open();
    mainRoutine();
    endingNumber_ = 0;
  } catch (const NormalEndRequest&) {
    endingNumber_ = 0;
  } catch (const RunTimeError& error) {
    cutShortBySignal([&] { reportError(error); });
  } catch (const std::bad_alloc&) {
    outOfMemory();
  } catch (const BreakRequest&) {
    cutShortBySignal([&] { breakEnding(); });
  } catch (const host::EndingSignal& signal) {
    noteSignal(signal);
  }
}

int RunTimeFrame::startUpFailure(std::uint16_t number) {
  // The console has not taken over the screen yet: the message goes straight to standard output.
  endingNumber_ = number;
  failureStatus_ = kStartUpFailureStatus;
  std::string message = "\r\n";
  message += MessageCatalogue::text(number);
  message += "\r\n";
  streams_.writeOutput(message);
  return finishRun();
}

void RunTimeFrame::reportError(const RunTimeError& error) {
  endingNumber_ = errorEntry(error.number);
  if (!failureStatus_) failureStatus_ = error.number;
  console_.switchOffKeyLine();
  console_.writeSystemText(errorReport(error.number, currentCallSite));
}

void RunTimeFrame::breakEnding() {
  endingNumber_ = MessageCatalogue::kBreak;
  failureStatus_ = kBreakStatus;
  console_.discardTypeAhead();
  console_.switchOffKeyLine();
  console_.writeSystemText(MessageCatalogue::text(MessageCatalogue::kBreak));
}

RunTimeFrame::PartEnd RunTimeFrame::runPart(const std::function<void()>& part) {
  try {
    part();
    return PartEnd::finished;
  } catch (const host::EndingSignal& signal) {
    noteSignal(signal);
    return PartEnd::signalled;
  } catch (const std::bad_alloc&) {
    // Memory ran out again while the ending reported or closed: the part is left unfinished,
    // and the run still ends as out of memory unless an error came first.
    memoryReserve_.reset();
    if (!failureStatus_) failureStatus_ = kOutOfMemory;
    return PartEnd::outOfMemory;
  }
}

void RunTimeFrame::outOfMemory() {
  memoryReserve_.reset();
  cutShortBySignal([this] { reportError(RunTimeError{kOutOfMemory}); });
}

void RunTimeFrame::noteSignal(const host::EndingSignal& signal) {
  if (!endingSignal_) endingSignal_ = signal.number;
}

int RunTimeFrame::finishRun() {
  runEndingSteps();
  promptAndClose();
  if (cutShortBySignal([this] { streams_.flushOutput(); })) streams_.flushOutput();
  if (breakCheckingOff_) system_.restoreBreakChecking();
  if (endingSignal_) return kSignalStatusBase + *endingSignal_;
  return failureStatus_.value_or(0);
}

void RunTimeFrame::runEndingSteps() {
  // A step that fails is reported and the steps begin again; each failing channel has left the
  // table before its error was raised, so this ends. After a signal they begin again too, so
  // that what is still open is written out.
  // Memory that runs out in a step is reported, and the steps are tried once more.
  bool memoryRanOut = false;
  for (bool done = false; !done;) {
    try {
      for (const std::function<void()>& step : endList_) step();
      done = true;
    } catch (const RunTimeError& error) {
      cutShortBySignal([&] { reportError(error); });
    } catch (const host::EndingSignal& signal) {
      noteSignal(signal);
    } catch (const std::bad_alloc&) {
      done = std::exchange(memoryRanOut, true);
      outOfMemory();
    }
  }
}

void RunTimeFrame::promptAndClose() {
  // Memory that runs out in the prompt or the closing is reported; the prompt (now due) and the
  // closing come once more, so that the terminal is given back with the report on it.
  for (int round = 0; round < 2; ++round) {
    if (keyPromptDue() && runPart([this] { keyPrompt(); }) == PartEnd::outOfMemory) {
      outOfMemory();
      if (round == 0) continue;
    }
    if (!consoleStarted_) return;
    PartEnd closed = runPart([this] { console_.close(); });
    // Cut short by a signal, the closing runs once more: the signal comes only once.
    if (closed == PartEnd::signalled) closed = runPart([this] { console_.close(); });
    if (closed != PartEnd::outOfMemory) return;
    outOfMemory();
  }
}

bool RunTimeFrame::keyPromptDue() const {
  const bool errorOrBreak =
      endingNumber_ != 0 && endingNumber_ < MessageCatalogue::kStartUpFailures;
  return !endingSignal_ && errorOrBreak && console_.outputIsScreen() && console_.inputIsKeyboard();
}

void RunTimeFrame::keyPrompt() {
  std::string prompt = "\r\n";
  prompt += MessageCatalogue::text(MessageCatalogue::kKeyPrompt);
  console_.writeSystemText(prompt);
  system_.pause();
  console_.discardTypeAhead();
  console_.waitForKey();
  console_.writeSystemText("\r\n");
}

void RunTimeFrame::giveBackTerminal() noexcept {
  try {
    if (consoleStarted_) console_.close();
  } catch (...) {
    // Nothing more can be shown; the mode is still put back.
  }
  if (breakCheckingOff_) system_.restoreBreakChecking();
}

}  // namespace twolist
