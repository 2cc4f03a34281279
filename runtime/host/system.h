#pragma once
// What the run-time frame takes over from the host at start and puts back at the end.

namespace twolist::host {

struct SystemVersion {
  int major = 0;
  int minor = 0;
};

class System {
 public:
  virtual ~System() = default;

  virtual SystemVersion version() = 0;

  // Stops the terminal's signal keys (Ctrl-C, Ctrl-\, Ctrl-Z) from acting on the process, so that
  // Ctrl-C reaches keyboard entry as a key; puts the terminal in raw mode for the whole run.
  virtual void switchOffBreakChecking() = 0;

  // Puts the terminal mode back exactly as it was found and discards type-ahead, so nothing
  // typed during the run reaches the shell. Harmless when nothing was switched off.
  virtual void restoreBreakChecking() = 0;

  // The short pause of the key prompt, before type-ahead is discarded.
  virtual void pause() = 0;
};

}  // namespace twolist::host
