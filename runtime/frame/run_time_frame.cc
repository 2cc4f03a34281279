#include "runtime/frame/run_time_frame.h"

#include <string>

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
  consoleStarted_ = true;
  console_.decideRoutes();
  system_.switchOffBreakChecking();
  breakCheckingOff_ = true;
  console_.open();

  try {
    mainRoutine();
    endingNumber_ = 0;
  } catch (const NormalEndRequest&) {
    endingNumber_ = 0;
  } catch (const RunTimeError& error) {
    reportError(error);
  } catch (const BreakRequest&) {
    console_.discardTypeAhead();
    console_.switchOffKeyLine();
    endingNumber_ = MessageCatalogue::kBreak;
    failureStatus_ = kBreakStatus;
    console_.writeSystemText(MessageCatalogue::text(MessageCatalogue::kBreak));
  }
  return finishRun();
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

int RunTimeFrame::finishRun() {
  // A step that fails is reported and the steps begin again; each failing channel has left the
  // table before its error was raised, so this ends.
  for (bool done = false; !done;) {
    try {
      for (const std::function<void()>& step : endList_) step();
      done = true;
    } catch (const RunTimeError& error) {
      reportError(error);
    }
  }
  const bool errorOrBreak =
      endingNumber_ != 0 && endingNumber_ < MessageCatalogue::kStartUpFailures;
  if (errorOrBreak && console_.outputIsScreen() && console_.inputIsKeyboard()) keyPrompt();

  if (consoleStarted_) console_.close();
  if (breakCheckingOff_) system_.restoreBreakChecking();
  streams_.flushOutput();
  return failureStatus_.value_or(0);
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

}  // namespace twolist
