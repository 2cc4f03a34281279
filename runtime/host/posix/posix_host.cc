/*
 * Gives streams and terminal one pulse, and the system the terminal's descriptors.
 */
#include "runtime/host/posix/posix_host.h"

namespace twolist::host {

// Needs terminal_ declared before system_, so the descriptors are already set.
PosixHost::PosixHost() : system_(terminal_.keyboardFd(), terminal_.displayFd()) {
  streams_.usePulse(pulse_);
  terminal_.usePulse(pulse_);
  terminal_.whenGiveBackChanges(
      [](std::string_view bytes) { PosixSystem::useCursorGiveBack(bytes); });
}

}  // namespace twolist::host
