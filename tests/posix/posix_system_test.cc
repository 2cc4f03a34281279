#include "platform/posix/posix_system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/posix/child_process.h"
#include "tests/posix/pseudo_terminal.h"
#include "tests/support/terminal_mode.h"

namespace twolist::host {
namespace {

using testing::Pty;

// The status of a child that takes the terminal and the signals over on the pty, as the program
// does at start, and then does what `then` says.
int statusOfTakingOver(const Pty& pty, const std::function<void(PosixSystem&)>& then) {
  return statusOfChild([&] {
    PosixSystem system(pty.slave(), pty.slave());
    system.switchOffBreakChecking();
    then(system);
  });
}

TEST(PosixSystemTest, RawModeForTheRunAndTheModeRestoredExactly) {
  Pty pty(/*raw=*/false);
  ASSERT_TRUE(pty.ok());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);

  PosixSystem system(pty.slave(), -1);
  EXPECT_GE(system.version().major, 3);
  system.switchOffBreakChecking();
  system.switchOffBreakChecking();  // a second call changes nothing, keeps the first saved mode
  termios raw{};
  ASSERT_EQ(tcgetattr(pty.slave(), &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR | ISTRIP | BRKINT), 0u);
  EXPECT_EQ(raw.c_oflag, before.c_oflag);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);

  pty.type("typed ahead");
  ASSERT_TRUE(pty.waitForTypeAhead(11));
  system.restoreBreakChecking();
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(sameMode(before, after));
  int waiting = -1;
  ioctl(pty.slave(), FIONREAD, &waiting);
  EXPECT_EQ(waiting, 0);          // nothing typed during the run reaches the shell
  system.restoreBreakChecking();  // harmless
}

// A task due soon again and again is beaten in the pause until it throws.
TEST(PosixSystemTest, TheKeyPromptsPauseBeatsThePulse) {
  HostPulse pulse;
  int beats = 0;
  pulse.add([&] {
    if (++beats == 3) throw EndingSignal{SIGTERM};
    return HostPulse::Due{HostPulse::Clock::now() + std::chrono::milliseconds{5}};
  });
  PosixSystem system(-1, -1);
  system.usePulse(pulse);
  EXPECT_THROW(system.pause(), EndingSignal);
  EXPECT_EQ(beats, 3);
}

std::string endOf(int status) {
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

TEST(PosixSystemTest, EveryEndingSignalIsHandedOverOnceAndEndsTheProcessAfterwards) {
  std::vector<int> signals = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,  SIGIO,   SIGSTKFLT};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  for (const int signal : signals) {
    const int status = statusOfChild([signal] {
      PosixSystem system(-1, -1);
      system.switchOffBreakChecking();
      ::raise(signal);   // only recorded: the process goes on
      ::raise(SIGTERM);  // a second signal does not replace the first
      if (system.takeEndingSignal() != signal) std::_Exit(1);
      if (system.takeEndingSignal() != 0) std::_Exit(2);
      system.restoreBreakChecking();
      if (PosixSystem::endingSignal() != signal) std::_Exit(3);
      PosixSystem::endBySignal(signal);
    });
    EXPECT_EQ(endOf(status), "signal " + std::to_string(signal));
  }
}

// Once the run acts on an ending signal, a second one ends the process at once by the first;
// so does the last moment's timer when nothing acts on the first at all.
TEST(PosixSystemTest, ASecondEndingSignalOrTheLastMomentEndsTheProcessAtOnceByTheFirst) {
  using Clock = std::chrono::steady_clock;
  struct Case {
    const char* name;
    std::function<void(PosixSystem&)> afterTheFirst;
  };
  const Case cases[] = {
      {"a second signal while the ending runs",
       [](PosixSystem& system) {
         if (system.takeEndingSignal() != SIGTERM) std::_Exit(1);
         ::raise(SIGHUP);
       }},
      {"the same signal again while the ending runs",
       [](PosixSystem& system) {
         static_cast<void>(system.takeEndingSignal());
         ::raise(SIGTERM);
       }},
      {"nothing acts on the first", [](PosixSystem&) { ::poll(nullptr, 0, 5000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty(/*raw=*/false);
    ASSERT_TRUE(pty.ok());
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    const auto start = Clock::now();
    const int status = statusOfTakingOver(pty, [&](PosixSystem& system) {
      ::raise(SIGTERM);
      c.afterTheFirst(system);
      std::_Exit(2);  // not reached
    });
    EXPECT_EQ(endOf(status), "signal " + std::to_string(SIGTERM));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds{2});
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(sameMode(before, after));
    EXPECT_NE(pty.readUntil("\x1b[?25h").find("\x1b[?25h"), std::string::npos);
  }
}

std::atomic<int> cutShortTicks{0};
extern "C" void countCutShortTick(int /*signal*/) { cutShortTicks.fetch_add(1); }

// Sleeps for the time, however often a signal cuts the sleep short.
void sleepThrough(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) ::poll(nullptr, 0, 5);
}

// Past an ending signal's patience, the ticks (SIGURG) that cut a write on an output that may
// block short come while such a write is under way, and never while the run waits elsewhere
// (at a prompt, in poll): they would wake it a hundred times a second.
TEST(PosixSystemTest, TheCutShortTicksComeOnlyWhileAWriteThatMayBlockIsUnderWay) {
  const int status = statusOfChild([] {
    int ends[2];
    if (::pipe(ends) != 0) std::_Exit(10);
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::vector<char> block(4096, 'x');
    while (::write(ends[1], block.data(), block.size()) > 0) {
    }
    ::fcntl(ends[1], F_SETFL, 0);  // full, and blocking: a write now waits in the kernel
    PosixSystem system(-1, -1);
    system.useOutputThatMayBlock();
    system.switchOffBreakChecking();
    struct sigaction counting {};
    counting.sa_handler = countCutShortTick;
    sigemptyset(&counting.sa_mask);
    sigaction(SIGURG, &counting, nullptr);  // not restarted, as the run's own
    ::raise(SIGTERM);
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);  // no last moment: this child ends by itself
    sleepThrough(PosixSystem::kOutputPatience + std::chrono::milliseconds{100});
    if (cutShortTicks.load() != 0) std::_Exit(1);
    const auto start = std::chrono::steady_clock::now();
    const ssize_t written = PosixSystem::writeThatMayBlock(ends[1], block.data(), block.size());
    if (written >= 0 || errno != EINTR || cutShortTicks.load() == 0) std::_Exit(2);
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds{500}) std::_Exit(3);
    const int afterTheWrite = cutShortTicks.load();
    sleepThrough(std::chrono::milliseconds{60});
    std::_Exit(cutShortTicks.load() == afterTheWrite ? 0 : 4);
  });
  EXPECT_EQ(endOf(status), "exit 0");
}

TEST(PosixSystemTest, ASignalIgnoredAtStartStaysIgnored) {
  // As a shell starts a background job: INT and QUIT ignored.
  const int status = statusOfChild([] {
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGQUIT, SIG_IGN);
    PosixSystem system(-1, -1);
    system.switchOffBreakChecking();
    ::raise(SIGINT);
    ::raise(SIGQUIT);
    if (system.takeEndingSignal() != 0) std::_Exit(1);
    system.restoreBreakChecking();
    struct sigaction action {};
    sigaction(SIGINT, nullptr, &action);
    std::_Exit(action.sa_handler == SIG_IGN ? 0 : 2);
  });
  EXPECT_EQ(endOf(status), "exit 0");
}

TEST(PosixSystemTest, PipeAndFileSizeSignalsAreIgnoredWhileTheRunLasts) {
  const int status = statusOfChild([] {
    PosixSystem system(-1, -1);
    system.switchOffBreakChecking();
    int ends[2];
    if (::pipe(ends) != 0) std::_Exit(10);
    ::close(ends[0]);
    if (::write(ends[1], "x", 1) != -1 || errno != EPIPE) std::_Exit(1);
    char name[] = "/tmp/twolist-limit-XXXXXX";
    const int file = ::mkstemp(name);
    ::unlink(name);
    const rlimit small{512, 512};
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string block(1024, 'x');
    if (::write(file, block.data(), block.size()) != 512) std::_Exit(2);  // up to the limit
    if (::write(file, block.data(), block.size()) != -1 || errno != EFBIG) std::_Exit(3);
    system.restoreBreakChecking();
    struct sigaction action {};
    sigaction(SIGPIPE, nullptr, &action);
    std::_Exit(action.sa_handler == SIG_DFL ? 0 : 4);  // as found again
  });
  EXPECT_EQ(endOf(status), "exit 0");
}

// The crash handler gives the terminal back, then the crash takes its course. Under the address
// sanitizer a fault ends through the sanitizer's own report, so only "by a signal" is expected.
TEST(PosixSystemTest, ACrashGivesTheTerminalBackThenTakesItsAction) {
  struct Crash {
    const char* name;
    std::function<void()> crash;
    int signal;  // the signal that ends the process; 0: any
  };
  const Crash crashes[] = {
      {"abort", [] { std::abort(); }, SIGABRT},
      {"SIGILL sent", [] { ::raise(SIGILL); }, SIGILL},
      {"SIGSEGV sent", [] { ::kill(::getpid(), SIGSEGV); }, 0},
      {"a write to a read-only page",
       [] {
         void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         *static_cast<volatile char*>(page) = 1;
       },
       0},
  };
  for (const Crash& c : crashes) {
    SCOPED_TRACE(c.name);
    Pty pty(/*raw=*/false);
    ASSERT_TRUE(pty.ok());
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    const int status = statusOfTakingOver(pty, [&](PosixSystem&) { c.crash(); });
    ASSERT_TRUE(WIFSIGNALED(status)) << endOf(status);
    if (c.signal != 0) {
      EXPECT_EQ(WTERMSIG(status), c.signal);
    }
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(sameMode(before, after));
    EXPECT_NE(pty.readUntil("\x1b[?25h").find("\x1b[0m\x1b[0 q\x1b[?25h"), std::string::npos);
  }
}

// A terminal whose output is held (as by Ctrl-S) takes nothing: the crash handler puts the mode
// back without waiting for it, and the cursor bytes that it cannot take are dropped.
TEST(PosixSystemTest, ACrashNeverWaitsForATerminalThatTakesNoOutput) {
  Pty pty(/*raw=*/false);
  ASSERT_TRUE(pty.ok());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  ASSERT_EQ(tcflow(pty.slave(), TCOOFF), 0);
  const int status = statusOfTakingOver(pty, [](PosixSystem&) { std::abort(); });
  ASSERT_EQ(tcflow(pty.slave(), TCOON), 0);
  EXPECT_EQ(endOf(status), "signal " + std::to_string(SIGABRT));
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(sameMode(before, after));
}

}  // namespace
}  // namespace twolist::host
