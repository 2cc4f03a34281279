/*
 * Checks on a pseudo-terminal that PosixSystem puts the terminal in raw mode for a run and leaves
 * it as it was found. Each test saves the slave's termios first, lets the system change it, and
 * compares the two afterwards. The ending by signal takes place in a forked child, so the parent
 * survives to inspect the terminal they share.
 */
#include "runtime/host/posix/posix_system.h"

#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/host/posix/pseudo_terminal.h"

namespace twolist::host {
namespace {

using testing::Pty;

// Compares field by field, since a termios may hold padding bytes that mean nothing; line speeds
// are left out.
bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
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
  // Waits until all 11 bytes are queued at the slave; otherwise the zero count below could hold
  // merely because they had not arrived.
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

TEST(PosixSystemTest, AnEndingSignalRestoresTheTerminalFirst) {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    Pty pty(/*raw=*/false);
    ASSERT_TRUE(pty.ok());
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // SIGQUIT dumps core by default; the zero limit keeps that file from being written.
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      PosixSystem system(pty.slave(), pty.slave());
      system.switchOffBreakChecking();
      ::raise(signal);
      std::_Exit(0);  // not reached when the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that outlives the signal exits normally and gives 0 here, which matches none of the
    // three.
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal);
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(sameMode(before, after));
    EXPECT_NE(pty.readUntil("\x1b[?25h").find("\x1b[0 q\x1b[?25h"), std::string::npos);
  }
}

}  // namespace
}  // namespace twolist::host
