#include "platform/posix/posix_host.h"

namespace twolist::host {

PosixHost::PosixHost() : system_(terminal_.keyboardFd(), terminal_.displayFd()) {
  streams_.usePulse(pulse_);
  terminal_.usePulse(pulse_);
  terminal_.whenGiveBackChanges(
      [](std::string_view bytes) { PosixSystem::useCursorGiveBack(bytes); });
  system_.usePulse(pulse_);
  if (streams_.outputMayBlock() || terminal_.displayMayBlock()) system_.useOutputThatMayBlock();
  pulse_.add([this] {
    actOnSignals();
    return HostPulse::Due{};  // a signal's handler wakes the wait that is to act on it
  });
}

void PosixHost::actOnSignals() {
  if (acting_) return;
  acting_ = true;
  // Continued after a stop that no handler saw (SIGSTOP), the terminal is taken again too.
  bool takeAgain = system_.takeContinued();
  if (const int stop = system_.takeStopRequest(); stop != 0) {
    // From the background the terminal is not the program's to give back.
    if (system_.inForeground()) terminal_.suspend();
    system_.suspend();
    system_.stopBy(stop);
    static_cast<void>(system_.takeContinued());
    takeAgain = true;
  }
  if (takeAgain && system_.resume()) terminal_.resume();
  acting_ = false;
  if (const int signal = system_.takeEndingSignal(); signal != 0) throw EndingSignal{signal};
}

}  // namespace twolist::host
