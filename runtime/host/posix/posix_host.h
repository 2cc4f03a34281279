#pragma once
// The host of a run on a POSIX terminal: the standard streams, the terminal as display and
// keyboard, and the system services, wired to each other.

#include "runtime/host/posix/posix_standard_streams.h"
#include "runtime/host/posix/posix_system.h"
#include "runtime/host/posix/posix_terminal.h"

namespace twolist::host {

class PosixHost {
 public:
  PosixHost();

  Display& display() { return terminal_; }
  Keyboard& keyboard() { return terminal_; }
  StandardStreams& streams() { return streams_; }
  System& system() { return system_; }
  // The beat that every stand-in's waits share; hand it to the file system too.
  HostPulse& pulse() { return pulse_; }

 private:
  HostPulse pulse_;  // first: the others refer to it
  // Destroyed in reverse order: the terminal mode is put back first, standard output last.
  PosixStandardStreams streams_;
  PosixTerminal terminal_;
  PosixSystem system_;
};

}  // namespace twolist::host
