#pragma once
// The host of a run on a POSIX terminal: the standard streams, the terminal as display and
// keyboard, and the system services, wired to each other.
//
// The pulse that they all beat acts on the signals that their handlers recorded: a stop signal
// gives the terminal back (mode, cursor, the shell's row below the program's text), stops the
// process, and once it is continued in the foreground takes the terminal again and repaints
// the whole screen; a signal that ends the run leaves the beating call as EndingSignal.

#include "platform/posix/posix_standard_streams.h"
#include "platform/posix/posix_system.h"
#include "platform/posix/posix_terminal.h"

namespace twolist::host {

class PosixHost {
 public:
  PosixHost();
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  Display& display() { return terminal_; }
  Keyboard& keyboard() { return terminal_; }
  StandardStreams& streams() { return streams_; }
  System& system() { return system_; }
  // The beat that every stand-in's waits share; hand it to the file system too.
  HostPulse& pulse() { return pulse_; }

 private:
  void actOnSignals();

  HostPulse pulse_;  // first: the others refer to it
  // Destroyed in reverse order: the terminal mode is put back first, standard output last (its
  // destructor writes out what it still holds without beating the pulse).
  PosixStandardStreams streams_;
  PosixTerminal terminal_;
  PosixSystem system_;
  bool acting_ = false;  // the waits inside actOnSignals beat too
};

}  // namespace twolist::host
