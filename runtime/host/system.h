#pragma once
// What the run-time frame takes over from the host at start and puts back at the end.

namespace twolist::host {

struct SystemVersion {
  int major = 0;
  int minor = 0;
};

// Leaves a host call (a read, a write, a wait) when a signal from outside ends the run, at the
// first such call after the signal came. The frame then ends the run as every ending does; the
// host ends the process by that signal afterwards. A run sees it at most once.
struct EndingSignal {
  int number = 0;
};

class System {
 public:
  virtual ~System() = default;

  virtual SystemVersion version() = 0;

  // Stops the terminal's signal keys (Ctrl-C, Ctrl-\, Ctrl-Z) from acting on the process, so that
  // Ctrl-C reaches keyboard entry as a key; puts the terminal in raw mode for the whole run. From
  // here on a signal from outside that would end the process ends the run as an ending instead
  // (EndingSignal), and a stop signal gives the terminal back until the process is continued.
  virtual void switchOffBreakChecking() = 0;

  // Puts the terminal mode back exactly as it was found and discards type-ahead, so nothing
  // typed during the run reaches the shell; signals act as they did before the run. Harmless
  // when nothing was switched off.
  virtual void restoreBreakChecking() = 0;

  // The short pause of the key prompt, before type-ahead is discarded. May leave by
  // EndingSignal.
  virtual void pause() = 0;
};

}  // namespace twolist::host
