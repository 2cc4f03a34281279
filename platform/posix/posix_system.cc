#include "platform/posix/posix_system.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/posix/output_wait.h"
#include "platform/posix/write_gathering.h"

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
std::atomic<std::size_t> crashResetsSize{sizeof "\x1b[0m\x1b[0 q\x1b[?25h" - 1};

// What the handlers read and write. Only lock-free atomics change while a handler may run.
std::atomic<int> recordedEnding{0};
std::atomic<std::int64_t> recordedEndingAt{0};  // CLOCK_MONOTONIC, in nanoseconds
std::atomic<bool> endingTaken{false};
std::atomic<int> recordedStop{0};
std::atomic<bool> recordedContinue{false};
std::atomic<bool> crashRestoresMode{false};
int crashKeyboardFd = -1;
int crashDisplayFd = -1;  // a description of its own that never blocks, or -1
termios crashMode{};

static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<std::int64_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free &&
                  std::atomic<std::size_t>::is_always_lock_free,
              "the signal handlers may only use lock-free atomics");

// The actions the run took over, to put back at its end (and for a crash, to pass on to).
struct sigaction previousActions[NSIG] {};
bool takenOver[NSIG]{};

// A stack of its own for the crash handler, so that a stack overflow still gives the terminal
// back.
alignas(16) char crashStack[64 * 1024];
bool crashStackInstalled = false;

std::int64_t monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

constexpr std::int64_t kPatienceNanoseconds =
    std::chrono::nanoseconds(PosixSystem::kOutputPatience).count();
// However the ending goes, a run that an ending signal ends is over this long after it: the
// timer's SIGALRM is then a second ending signal.
constexpr suseconds_t kLastMomentMicroseconds = 900'000;

void armLastMoment() {
  itimerval once{};
  once.it_value.tv_usec = kLastMomentMicroseconds;
  setitimer(ITIMER_REAL, &once, nullptr);
}

void disarmLastMoment() {
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
}

// A write to an output that the program could not open without blocking of its own (a socket, a
// terminal it may not open again) waits in the kernel, where no wait of the program's can give
// up on it. So while such a write is under way (writeThatMayBlock) and an ending signal's patience
// has run out, this timer's signal comes every tick and cuts the write short; the write's wait
// then drops what is not taken. It ticks only during such a write, never while the run waits in
// poll. Its signal is ignored by default: one that comes after the run changes nothing.
constexpr int kCutShortSignal = SIGURG;
constexpr long kCutShortTickNanoseconds = 10'000'000;
timer_t cutShortTimer{};
std::atomic<bool> cutShortTimerMade{false};
std::atomic<bool> writeUnderWay{false};

extern "C" void onlyInterrupt(int /*signal*/) {}

// Ticks from the end of the patience on (at once if it has passed): async-signal-safe.
void startCutShortTicks() {
  const std::int64_t at = recordedEndingAt.load();
  if (!cutShortTimerMade.load() || at == 0) return;
  const std::int64_t from = at + kPatienceNanoseconds;
  itimerspec ticks{};
  ticks.it_value.tv_sec = static_cast<time_t>(from / 1'000'000'000);
  ticks.it_value.tv_nsec = static_cast<long>(from % 1'000'000'000);
  ticks.it_interval.tv_nsec = kCutShortTickNanoseconds;
  timer_settime(cutShortTimer, TIMER_ABSTIME, &ticks, nullptr);
}

void stopCutShortTicks() {
  if (!cutShortTimerMade.load()) return;
  itimerspec off{};
  timer_settime(cutShortTimer, 0, &off, nullptr);
}

// Puts the saved mode back without waiting for output to drain, discards type-ahead, and shows
// the cursor: async-signal-safe calls only, and none of them blocks.
void giveTerminalBackFromHandler() {
  if (crashRestoresMode.load()) {
    sigset_t ttou;
    sigset_t previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);  // lets the mode be put back also from the background
    pthread_sigmask(SIG_BLOCK, &ttou, &previous);
    tcsetattr(crashKeyboardFd, TCSANOW, &crashMode);
    tcflush(crashKeyboardFd, TCIFLUSH);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  if (crashDisplayFd >= 0) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    [[maybe_unused]] const ssize_t n = ::write(crashDisplayFd, crashResets, crashResetsSize.load());
  }
}

// A second ending signal while the first one's ending runs (or once the first has waited past
// the patience): the run ends at once, by the first signal.
[[noreturn]] void endAtOnce(int first) {
  writeOutGatheredOnSignal();
  giveTerminalBackFromHandler();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(first, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, first);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(first);
  _exit(128 + first);  // not reached: every ending signal ends the process by default
}

// The handler's mask holds every ending signal, so that no ending handler runs inside another;
// the compare-exchange keeps the first signal also without that.
extern "C" void recordEnding(int signal) {
  const int savedErrno = errno;
  int first = 0;  // none recorded yet; a failed exchange leaves the first signal here
  if (recordedEnding.compare_exchange_strong(first, signal)) {
    recordedEndingAt.store(monotonicNanoseconds());
    armLastMoment();
    if (writeUnderWay.load()) startCutShortTicks();
    wakeWaits();
  } else {
    const std::int64_t at = recordedEndingAt.load();
    if (endingTaken.load() || (at != 0 && monotonicNanoseconds() - at >= kPatienceNanoseconds)) {
      endAtOnce(first);
    }
  }
  errno = savedErrno;
}

extern "C" void recordStop(int signal) {
  recordedStop.store(signal);
  wakeWaits();
}

extern "C" void recordContinue(int /*signal*/) {
  recordedContinue.store(true);
  wakeWaits();
}

extern "C" void giveBackAndCrash(int signal, siginfo_t* info, void* /*context*/) {
  // Only async-signal-safe calls here. The report bytes the file system has taken reach the
  // files, as they would have without its gathering.
  writeOutGatheredOnSignal();
  giveTerminalBackFromHandler();
  sigaction(signal, &previousActions[signal], nullptr);
  // A fault happens again once the handler returns; a signal that was sent is sent again.
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

// Calls each(signal) for every signal whose default ends the process and that the run ends as
// an ending; the real-time signals' numbers are known only at run time.
template <typename Each>
void forEachEndingSignal(Each each) {
  for (int s : kFixedEndingSignals) each(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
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

// Sets the mode at once and discards type-ahead. Output still on its way is not waited for: a
// terminal that does not take it must not hold the run.
void setModeDiscardingInput(int fd, const termios& mode) {
  tcsetattr(fd, TCSANOW, &mode);
  tcflush(fd, TCIFLUSH);
}

// Sets the mode with SIGTTOU held back, so that the call never stops the process.
void setModeQuietly(int fd, const termios& mode) {
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  setModeDiscardingInput(fd, mode);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Not restarted: a write blocked on an output that takes nothing gives up, so that the wait
// around it beats and the run ends.
void takeOverEndings() {
  struct sigaction action {};
  action.sa_handler = recordEnding;
  sigemptyset(&action.sa_mask);
  forEachEndingSignal([&](int s) { sigaddset(&action.sa_mask, s); });
  action.sa_flags = 0;
  forEachEndingSignal([&](int s) { takeOver(s, action); });
}

// The cut-short timer and its signal's handler, whatever the signal's action was: the signal is
// the run's own.
void makeCutShortTimer() {
  struct sigaction action {};
  action.sa_handler = onlyInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  if (sigaction(kCutShortSignal, &action, &previousActions[kCutShortSignal]) != 0) return;
  takenOver[kCutShortSignal] = true;
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = kCutShortSignal;
  cutShortTimerMade.store(timer_create(CLOCK_MONOTONIC, &event, &cutShortTimer) == 0);
}

void deleteCutShortTimer() {
  if (cutShortTimerMade.exchange(false)) timer_delete(cutShortTimer);
  giveBack(kCutShortSignal);
}

}  // namespace

PosixSystem::PosixSystem(int keyboardFd, int displayFd)
    : keyboardFd_(keyboardFd), displayFd_(displayFd) {}

PosixSystem::~PosixSystem() { restoreBreakChecking(); }

void PosixSystem::switchOffBreakChecking() {
  if (switched_) return;
  switched_ = true;
  recordedEnding.store(0);
  recordedEndingAt.store(0);
  recordedStop.store(0);
  recordedContinue.store(false);
  endingTaken.store(false);
  prepareSignalWake();
  for (int s : kIgnoredSignals) takeOver(s, SIG_IGN, 0);
  if (outputMayBlock_) makeCutShortTimer();
  takeOverEndings();
  if (keyboardFd_ >= 0 && !saved_) saved_ = tcgetattr(keyboardFd_, &savedMode_) == 0;
  crashKeyboardFd = keyboardFd_;
  ownDisplayFd_ = openNonBlockingWriter(displayFd_);
  crashDisplayFd = ownDisplayFd_;
  // Without a description of its own, the display's serves when it cannot block either.
  if (crashDisplayFd < 0 && displayFd_ >= 0 && (fcntl(displayFd_, F_GETFL) & O_NONBLOCK) != 0) {
    crashDisplayFd = displayFd_;
  }
  crashMode = savedMode_;
  takeOverCrashes();
  if (saved_) {
    crashRestoresMode.store(true);
    // SIGTTOU still has its default action here: in the background this stops the process
    // until the shell brings it to the foreground, and the mode is set then.
    setModeDiscardingInput(keyboardFd_, rawModeOf(savedMode_));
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
  crashRestoresMode.store(false);
  giveBackCrashes();
  crashDisplayFd = -1;
  if (ownDisplayFd_ >= 0) ::close(ownDisplayFd_);
  ownDisplayFd_ = -1;
  // The last moment's timer must not outlive the handlers: its SIGALRM would end the process.
  disarmLastMoment();
  deleteCutShortTimer();
  forEachEndingSignal([](int s) { giveBack(s); });
  for (int s : kIgnoredSignals) giveBack(s);
  switched_ = false;
}

void PosixSystem::pause() { waitFor(pulse_, -1, 0, kKeyPromptPause); }

ssize_t PosixSystem::writeThatMayBlock(int fd, const void* data, std::size_t size) {
  writeUnderWay.store(true);
  // Set before the ending is asked for: a handler that runs after it starts the ticks itself.
  if (recordedEnding.load() != 0) startCutShortTicks();
  const ssize_t written = ::write(fd, data, size);
  const int error = errno;
  writeUnderWay.store(false);
  if (recordedEnding.load() != 0) stopCutShortTicks();
  errno = error;
  return written;
}

int PosixSystem::takeEndingSignal() {
  const int signal = recordedEnding.load();
  if (signal == 0 || endingTaken.exchange(true)) return 0;
  return signal;
}

int PosixSystem::endingSignal() { return recordedEnding.load(); }

std::optional<std::chrono::steady_clock::time_point> PosixSystem::outputDeadline() {
  const std::int64_t at = recordedEndingAt.load();
  if (recordedEnding.load() == 0 || at == 0) return std::nullopt;
  // The handler takes the signal's moment on the monotonic clock: the deadline counted from now.
  const std::int64_t left = at + kPatienceNanoseconds - monotonicNanoseconds();
  return std::chrono::steady_clock::now() + std::chrono::nanoseconds(left);
}

void PosixSystem::endBySignal(int signal) {
  raiseWithDefaultAction(signal);
  std::_Exit(128 + signal);  // not reached: every signal handed in ends the process by default
}

int PosixSystem::takeStopRequest() { return recordedStop.exchange(0); }

bool PosixSystem::takeContinued() { return recordedContinue.exchange(false); }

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
  crashRestoresMode.store(false);
}

// Stops here until continued; a process group without a shell to continue it is not stopped.
void PosixSystem::stopBy(int signal) { raiseWithDefaultAction(signal); }

bool PosixSystem::resume() {
  if (!switched_ || !inForeground()) return false;
  if (saved_) takeTerminal();
  return true;
}

void PosixSystem::takeTerminal() {
  crashRestoresMode.store(true);
  setModeQuietly(keyboardFd_, rawModeOf(savedMode_));
  holds_ = true;
}

void PosixSystem::useCursorGiveBack(std::string_view bytes) {
  constexpr std::size_t kAttributes = sizeof kAttributeReset - 1;
  if (kAttributes + bytes.size() > sizeof crashResets) return;  // keeps the last that fitted
  // The handler writes nothing of it while it is being replaced: the fences keep the copy
  // between the two stores, where a handler that interrupts it sees a size of 0.
  crashResetsSize.store(0);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(crashResets + kAttributes, bytes.data(), bytes.size());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  crashResetsSize.store(kAttributes + bytes.size());
}

}  // namespace twolist::host
