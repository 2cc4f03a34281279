#pragma once
// The host's side of the run-time frame on a POSIX terminal: raw keyboard mode for the run, put
// back exactly at its end, and the signals while it runs.
//
// Signals during the run (from switchOffBreakChecking to restoreBreakChecking):
// - SIGPIPE and SIGXFSZ are ignored, so a write to a pipe whose reader has gone, or past the
//   file-size limit, fails (EPIPE, EFBIG) where the program can answer it.
// - Every other signal whose default ends the process (HUP, INT, QUIT, TERM, USR1, ALRM, the
//   real-time signals, ...) is only recorded by its handler; takeEndingSignal hands it over
//   once, and the host turns it into EndingSignal at its next beat. After the ending,
//   endBySignal ends the process by it, so callers see 128+n. A signal ignored at start stays
//   ignored (a background job's INT and QUIT). The handler does not restart the call it
//   interrupts, so that a write blocked on an output that takes nothing gives up. From the
//   first ending signal on, output waits at most kOutputPatience for a reader
//   (outputDeadline); with an output that may block (useOutputThatMayBlock), a timer then
//   cuts a write under way on it (writeThatMayBlock) short every 10 ms (by SIGURG, whose
//   default action is to ignore it), and what it has not taken is dropped. The timer ticks
//   only while such a write is under way. Every handler wakes the wait under way (wakeWaits). A
//   second ending signal once the ending runs (or once the first has waited past the patience) ends
//   the process at once by the first: the gathered report bytes written out, the mode put back, the
//   cursor shown. So does a timer 0.9 s after the first, whatever the run is waiting for.
// - SIGTSTP, SIGTTIN and SIGTTOU are recorded too (takeStopRequest): the host gives the terminal
//   back, stops the process by stopBy and takes the terminal again once it is continued. SIGCONT
//   is recorded as well, for a stop that no handler saw (SIGSTOP).
// - A crash signal (SEGV, BUS, FPE, ILL, ABRT, SYS, TRAP) puts the saved mode back and shows the
//   cursor (async-signal-safe calls only, none of which blocks: the mode is set without waiting
//   for output to drain, the cursor written through a non-blocking description), then takes
//   the action it had before the run (by default a core dump).

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/posix/host_pulse.h"
#include "runtime/host/system.h"

namespace twolist::host {

class PosixSystem final : public System {
 public:
  // keyboardFd: the terminal whose mode is switched (-1: none). displayFd: the terminal on
  // which the cursor is shown again when a crash ends the run (-1: none). Neither is closed.
  PosixSystem(int keyboardFd, int displayFd);
  // Restores the terminal and the signals if restoreBreakChecking has not.
  ~PosixSystem() override;
  PosixSystem(const PosixSystem&) = delete;
  PosixSystem& operator=(const PosixSystem&) = delete;

  // The key prompt's pause beats this pulse (which must outlive the system).
  void usePulse(HostPulse& pulse) { pulse_ = &pulse; }
  // The run writes to an output whose writes may block in the kernel (one that could not be
  // opened non-blocking of its own): from the run's start on, an ending signal's patience also
  // cuts such writes short. Call before switchOffBreakChecking.
  void useOutputThatMayBlock() { outputMayBlock_ = true; }

  // A fixed version that every check passes.
  SystemVersion version() override { return SystemVersion{7, 10}; }

  // Takes over the signals (see above), saves the terminal's mode and switches to raw mode: no
  // echo, no line editing, no signal keys, no flow control, CR not turned into LF, one byte per
  // read. Output processing is left as it was, so text written with plain line ends still
  // starts at column 1. Started in the background, the process stops (SIGTTOU) until it is in
  // the foreground. A second call changes nothing.
  void switchOffBreakChecking() override;
  // Puts back the saved mode at once (output still on its way is not waited for) and discards
  // type-ahead, then the signals' actions as they were.
  void restoreBreakChecking() override;
  void pause() override;

  // write(2) on an output that may block in the kernel: past an ending signal's patience the
  // cut-short ticks interrupt it (see above). errno as write leaves it.
  static ssize_t writeThatMayBlock(int fd, const void* data, std::size_t size);

  // The first ending signal of the run, the first time it is asked for; 0 otherwise.
  int takeEndingSignal();
  // The first ending signal of the run, whether taken or not (also one that came too late for
  // the run to see); 0: none.
  static int endingSignal();
  // Until when output may wait for a reader: nothing before an ending signal has come, then
  // kOutputPatience after it came (what is not taken by then is dropped).
  static constexpr std::chrono::milliseconds kOutputPatience{500};
  static std::optional<std::chrono::steady_clock::time_point> outputDeadline();
  // Ends the process by signal with its default action (a core dump included).
  [[noreturn]] static void endBySignal(int signal);

  // The stop signal (SIGTSTP, SIGTTIN, SIGTTOU) that came since the last call; 0: none.
  int takeStopRequest();
  // Whether SIGCONT came since the last call.
  bool takeContinued();
  // Whether the process is in its terminal's foreground (true without a terminal).
  bool inForeground() const;
  // Puts the terminal's mode back as it was found, if the run holds it.
  void suspend();
  // Stops the process by signal (its default action) and returns once it is continued.
  void stopBy(int signal);
  // After a stop: switches to raw mode again when the process is in the foreground. Returns
  // whether the terminal is the program's again; in the background it is left as it is.
  bool resume();
  // The bytes that a crash writes to the display, after the attribute reset, to show the cursor
  // again with the shape it had at start and switch keypad transmit mode off (at most 90;
  // CSI 0 SP q and CSI ? 25 h until told otherwise).
  static void useCursorGiveBack(std::string_view bytes);

 private:
  void takeTerminal();

  int keyboardFd_;
  int displayFd_;
  HostPulse* pulse_ = nullptr;
  bool saved_ = false;     // savedMode_ holds the mode found at start
  bool switched_ = false;  // between switchOffBreakChecking and restoreBreakChecking
  bool holds_ = false;     // the terminal is in the program's raw mode
  bool outputMayBlock_ = false;
  int ownDisplayFd_ = -1;  // the crash handler's non-blocking description of the display
  termios savedMode_{};
};

}  // namespace twolist::host
