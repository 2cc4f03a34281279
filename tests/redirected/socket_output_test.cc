// Standard output a socket that nobody reads (as under socket activation or a service manager):
// the program cannot open it again without blocking, so its writes wait in the kernel. An ending
// signal still ends the run within the patience, a second one at once, and the report holds
// whole lines of what the pass had produced.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include "tests/redirected/program_process.h"
#include "tests/support/scratch_directory.h"

namespace twolist {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// 20,000 names that the board's listing lacks: far more printed than the socket holds.
std::string userListing() {
  std::string lines;
  for (int i = 0; i < 20'000; ++i) lines += "A" + std::to_string(100'000 + i) + ".GIF\r\n";
  return lines;
}

class SocketOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listing_ = userListing();
    dir_.write("mine.lst", listing_);
    dir_.write("board.lst", "ZZZ.GIF\r\n");
    dir_.write("names", "mine.lst\rboard.lst\r");
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    reader_ = ends[0];
    const int writer = ends[1];
    const int small = 4096;  // the kernel's least: the socket is soon full
    ::setsockopt(writer, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    child_ = startProgram(dir_, [writer] {
      const int in = ::open("names", O_RDONLY);
      if (in < 0 || ::dup2(in, 0) != 0 || ::dup2(writer, 1) != 1) return false;
      return ::dup2(::open("/dev/null", O_WRONLY), 2) == 2;
    });
    ::close(writer);
  }
  void TearDown() override {
    if (!status_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    ::close(reader_);
  }

  // What waits in the socket no longer grows: the program waits to write.
  bool socketFull() const {
    const auto until = Clock::now() + std::chrono::seconds(10);
    int before = -1;
    while (Clock::now() < until) {
      ::poll(nullptr, 0, 100);
      int waiting = -1;
      if (::ioctl(reader_, FIONREAD, &waiting) != 0) return false;
      if (waiting > 0 && waiting == before) return true;
      before = waiting;
    }
    return false;
  }
  // The time from `from` until the program has ended.
  std::optional<milliseconds> endedAfter(Clock::time_point from) {
    status_ = waitForProgram(child_, from + std::chrono::seconds(10));
    return status_ ? std::optional(std::chrono::duration_cast<milliseconds>(Clock::now() - from))
                   : std::nullopt;
  }
  void expectWholeLinesOfTheReport() {
    const std::string report = dir_.read("UL.DAT");
    EXPECT_TRUE(listing_.starts_with(report)) << report.size() << " bytes";
    EXPECT_TRUE(report.empty() || report.ends_with("\r\n")) << report.size() << " bytes";
  }

  ScratchDirectory dir_;
  std::string listing_;  // the whole upload report too
  int reader_ = -1;
  pid_t child_ = -1;
  std::optional<int> status_;
};

TEST_F(SocketOutputTest, AnEndingSignalEndsTheRunWithinItsPatience) {
  ASSERT_TRUE(socketFull());
  const auto signalled = Clock::now();
  ASSERT_EQ(::kill(child_, SIGTERM), 0);
  const std::optional<milliseconds> ended = endedAfter(signalled);
  ASSERT_TRUE(ended.has_value()) << "still running";
  EXPECT_EQ(*status_, -SIGTERM);
  EXPECT_LT(ended->count(), 600);
  expectWholeLinesOfTheReport();
}

TEST_F(SocketOutputTest, ASecondSignalEndsItAtOnce) {
  ASSERT_TRUE(socketFull());
  ASSERT_EQ(::kill(child_, SIGTERM), 0);
  ::poll(nullptr, 0, 100);  // the run has taken the first and waits in its ending
  const auto second = Clock::now();
  ASSERT_EQ(::kill(child_, SIGHUP), 0);
  const std::optional<milliseconds> ended = endedAfter(second);
  ASSERT_TRUE(ended.has_value()) << "still running";
  EXPECT_EQ(*status_, -SIGTERM);  // by the first
  EXPECT_LT(ended->count(), 150);
  expectWholeLinesOfTheReport();
}

}  // namespace
}  // namespace twolist
