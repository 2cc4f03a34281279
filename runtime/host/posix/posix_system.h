#pragma once
// The host's side of the run-time frame on a POSIX terminal: raw keyboard mode for the run,
// put back exactly at its end, also when SIGTERM, SIGHUP, SIGQUIT or SIGINT ends the process.

#include <termios.h>
#include <csignal>
#include <string_view>

#include "runtime/host/system.h"

namespace twolist::host {

class PosixSystem final : public System {
 public:
  // keyboardFd: the terminal whose mode is switched (-1: none). displayFd: the terminal on
  // which the cursor is shown again when a signal ends the run (-1: none). Neither is closed.
  PosixSystem(int keyboardFd, int displayFd);
  // Restores the terminal if restoreBreakChecking has not.
  ~PosixSystem() override;
  PosixSystem(const PosixSystem&) = delete;
  PosixSystem& operator=(const PosixSystem&) = delete;

  // A fixed version that every check passes.
  SystemVersion version() override { return SystemVersion{7, 10}; }

  // Saves the terminal's mode (the first time only) and switches to raw mode: no echo, no
  // line editing, no signal keys, no flow control, CR not turned into LF, one byte per read.
  // Output processing is left as it was, so text written with plain line ends still starts
  // at column 1. Also arranges for the ending signals to restore the terminal first.
  void switchOffBreakChecking() override;
  // Puts back the saved mode with TCSAFLUSH, which discards type-ahead.
  void restoreBreakChecking() override;
  void pause() override;

  // The bytes that an ending signal writes to the display to show the cursor again with the
  // shape it had at start (at most 64; CSI 0 SP q and CSI ? 25 h until told otherwise).
  static void useCursorGiveBack(std::string_view bytes);

 private:
  int keyboardFd_;
  int displayFd_;
  bool saved_ = false;
  bool switched_ = false;
  termios savedMode_{};
};

}  // namespace twolist::host
