#include "runtime/host/posix/posix_system.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "runtime/host/posix/write_gathering.h"

namespace twolist::host {
namespace {

constexpr std::chrono::milliseconds kKeyPromptPause{200};

constexpr std::array kIgnoredSignals = {SIGPIPE, SIGXFSZ};
// The real-time signals, whose numbers are known only at run time, end the process too.
constexpr std::array kFixedEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                                            SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                            SIGPWR,  SIGIO,   SIGSTKFLT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
constexpr std::array kStopSignals = {SIGTSTP, SIGTTIN, SIGTTOU};

// The attributes and the cursor as a shell expects them, in one write when a crash ends the run:
// the attribute reset, then the cursor shown with the shape it had at start (useCursorGiveBack;
// the terminal's default shape until told).
constexpr char kAttributeReset[] = "\x1b[0m";
char crashResets[96] = "\x1b[0m\x1b[0 q\x1b[?25h";
volatile std::sig_atomic_t crashResetsSize = sizeof "\x1b[0m\x1b[0 q\x1b[?25h" - 1;

// What the handlers read and write. Only sig_atomic_t flags change while a handler may run.
volatile std::sig_atomic_t recordedEnding = 0;
volatile std::sig_atomic_t recordedStop = 0;
volatile std::sig_atomic_t recordedContinue = 0;
volatile std::sig_atomic_t crashRestoresMode = 0;
bool endingTaken = false;
int crashKeyboardFd = -1;
int crashDisplayFd = -1;
termios crashMode{};

// The actions the run took over, to put back at its end (and for a crash, to pass on to).
struct sigaction previousActions[NSIG] {};
bool takenOver[NSIG]{};

// A stack of its own for the crash handler, so that a stack overflow still gives the terminal
// back.
alignas(16) char crashStack[64 * 1024];
bool crashStackInstalled = false;

extern "C" void recordEnding(int signal) {
  if (recordedEnding == 0) recordedEnding = signal;
}

extern "C" void recordStop(int signal) { recordedStop = signal; }

extern "C" void recordContinue(int /*signal*/) { recordedContinue = 1; }

extern "C" void giveBackAndCrash(int signal, siginfo_t* info, void* /*context*/) {
  // Only async-signal-safe calls here. The report bytes the file system has taken reach the
  // files, as they would have without its gathering.
  writeOutGatheredOnSignal();
  if (crashRestoresMode != 0) tcsetattr(crashKeyboardFd, TCSAFLUSH, &crashMode);
  if (crashDisplayFd >= 0) {
    [[maybe_unused]] const ssize_t n =
        ::write(crashDisplayFd, crashResets, static_cast<std::size_t>(crashResetsSize));
  }
  sigaction(signal, &previousActions[signal], nullptr);
  // A fault happens again once the handler returns; a signal that was sent is sent again.
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

std::vector<int> endingSignals() {
  std::vector<int> signals(kFixedEndingSignals.begin(), kFixedEndingSignals.end());
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  return signals;
}

// Gives signal the action, unless whoever started the program had it ignored and ignoring is
// not the action (a background job's INT and QUIT stay ignored).
void takeOver(int signal, const struct sigaction& action) {
  struct sigaction previous {};
  if (sigaction(signal, nullptr, &previous) != 0) return;
  const bool ignored = (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN;
  if (ignored && action.sa_handler != SIG_IGN) return;
  if (sigaction(signal, &action, nullptr) != 0) return;
  previousActions[signal] = previous;
  takenOver[signal] = true;
}

void takeOver(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  takeOver(signal, action);
}

void giveBack(int signal) {
  if (!takenOver[signal]) return;
  sigaction(signal, &previousActions[signal], nullptr);
  takenOver[signal] = false;
}

void takeOverCrashes() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t ours{};
    ours.ss_sp = crashStack;
    ours.ss_size = sizeof crashStack;
    crashStackInstalled = sigaltstack(&ours, nullptr) == 0;
  }
  struct sigaction action {};
  action.sa_sigaction = giveBackAndCrash;
  sigemptyset(&action.sa_mask);
  // Blocked, SIGTTOU lets the mode be put back also from the background.
  sigaddset(&action.sa_mask, SIGTTOU);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (int s : kCrashSignals) takeOver(s, action);
}

void giveBackCrashes() {
  for (int s : kCrashSignals) giveBack(s);
  if (crashStackInstalled) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    crashStackInstalled = false;
  }
}

termios rawModeOf(const termios& mode) {
  termios raw = mode;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Raises signal with its default action (unblocked for the moment); should the process go on (a
// stop that is continued), the run's own action and signal mask are put back.
void raiseWithDefaultAction(int signal) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  struct sigaction ours {};
  sigaction(signal, &byDefault, &ours);
  sigset_t only;
  sigset_t previous;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, &previous);
  ::raise(signal);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  sigaction(signal, &ours, nullptr);
}

// Sets the mode with SIGTTOU held back, so that the call never stops the process.
void setModeQuietly(int fd, const termios& mode) {
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  tcsetattr(fd, TCSAFLUSH, &mode);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

PosixSystem::PosixSystem(int keyboardFd, int displayFd)
    : keyboardFd_(keyboardFd), displayFd_(displayFd) {}

PosixSystem::~PosixSystem() { restoreBreakChecking(); }

void PosixSystem::switchOffBreakChecking() {
  if (switched_) return;
  switched_ = true;
  recordedEnding = 0;
  recordedStop = 0;
  recordedContinue = 0;
  endingTaken = false;
  for (int s : kIgnoredSignals) takeOver(s, SIG_IGN, 0);
  for (int s : endingSignals()) takeOver(s, recordEnding, SA_RESTART);
  if (keyboardFd_ >= 0 && !saved_) saved_ = tcgetattr(keyboardFd_, &savedMode_) == 0;
  crashKeyboardFd = keyboardFd_;
  crashDisplayFd = displayFd_;
  crashMode = savedMode_;
  takeOverCrashes();
  if (saved_) {
    crashRestoresMode = 1;
    // SIGTTOU still has its default action here: in the background this stops the process
    // until the shell brings it to the foreground, and the mode is set then.
    const termios raw = rawModeOf(savedMode_);
    tcsetattr(keyboardFd_, TCSAFLUSH, &raw);
    holds_ = true;
  }
  // Not restarted: a read of the terminal from the background gives up, so the wait around it
  // beats and the stop happens.
  for (int s : kStopSignals) takeOver(s, recordStop, 0);
  takeOver(SIGCONT, recordContinue, SA_RESTART);
}

void PosixSystem::restoreBreakChecking() {
  if (!switched_) return;
  for (int s : kStopSignals) giveBack(s);
  giveBack(SIGCONT);
  if (holds_) {
    // From the background the mode is put back only if it is still the program's.
    termios now{};
    if (inForeground() ||
        (tcgetattr(keyboardFd_, &now) == 0 && sameMode(now, rawModeOf(savedMode_)))) {
      setModeQuietly(keyboardFd_, savedMode_);
    }
    holds_ = false;
  }
  crashRestoresMode = 0;
  giveBackCrashes();
  for (int s : endingSignals()) giveBack(s);
  for (int s : kIgnoredSignals) giveBack(s);
  switched_ = false;
}

void PosixSystem::pause() { waitFor(pulse_, -1, 0, kKeyPromptPause); }

int PosixSystem::takeEndingSignal() {
  if (endingTaken || recordedEnding == 0) return 0;
  endingTaken = true;
  return recordedEnding;
}

int PosixSystem::endingSignal() { return recordedEnding; }

void PosixSystem::endBySignal(int signal) {
  raiseWithDefaultAction(signal);
  std::_Exit(128 + signal);  // not reached: every signal handed in ends the process by default
}

int PosixSystem::takeStopRequest() {
  const int signal = recordedStop;
  recordedStop = 0;
  return signal;
}

bool PosixSystem::takeContinued() {
  const bool continued = recordedContinue != 0;
  recordedContinue = 0;
  return continued;
}

bool PosixSystem::inForeground() const {
  const int fd = keyboardFd_ >= 0 ? keyboardFd_ : displayFd_;
  if (fd < 0) return true;
  const pid_t group = tcgetpgrp(fd);
  return group < 0 || group == getpgrp();  // not the controlling terminal: nobody else's
}

void PosixSystem::suspend() {
  if (!holds_ || !inForeground()) return;
  setModeQuietly(keyboardFd_, savedMode_);
  holds_ = false;
  crashRestoresMode = 0;
}

// Stops here until continued; a process group without a shell to continue it is not stopped.
void PosixSystem::stopBy(int signal) { raiseWithDefaultAction(signal); }

bool PosixSystem::resume() {
  if (!switched_ || !inForeground()) return false;
  if (saved_) takeTerminal();
  return true;
}

void PosixSystem::takeTerminal() {
  crashRestoresMode = 1;
  setModeQuietly(keyboardFd_, rawModeOf(savedMode_));
  holds_ = true;
}

void PosixSystem::useCursorGiveBack(std::string_view bytes) {
  constexpr std::size_t kAttributes = sizeof kAttributeReset - 1;
  if (kAttributes + bytes.size() > sizeof crashResets) return;  // keeps the last that fitted
  // The handler writes nothing of it while it is being replaced.
  crashResetsSize = 0;
  std::memcpy(crashResets + kAttributes, bytes.data(), bytes.size());
  crashResetsSize = static_cast<std::sig_atomic_t>(kAttributes + bytes.size());
}

}  // namespace twolist::host
