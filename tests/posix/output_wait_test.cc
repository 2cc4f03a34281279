#include "platform/posix/output_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <vector>

#include "tests/posix/test_pipe.h"

namespace twolist::host {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A pipe whose buffer is full: its write end takes nothing until the read end is drained.
class FullPipe {
 public:
  FullPipe() {
    fcntl(pipe_.writeEnd(), F_SETFL, O_NONBLOCK);
    const std::vector<char> block(4096, 'x');
    while (::write(pipe_.writeEnd(), block.data(), block.size()) > 0) {
    }
    full_ = errno == EAGAIN;
  }
  bool ok() const { return pipe_.ok() && full_; }
  int writeEnd() const { return pipe_.writeEnd(); }
  void drain() const { pipe_.drain(); }

 private:
  TestPipe pipe_;
  bool full_ = false;
};

// The wait ends once the fd takes bytes, and gives up once the deadline it is handed has passed,
// also a deadline that comes while it waits (an ending signal's): it asks after each wake.
TEST(OutputWaitTest, WaitsForRoomUntilTheDeadlineItIsHanded) {
  struct Row {
    const char* what;
    bool full;
    int asksWithoutDeadline;  // then the deadline is the given offset from the wait's start
    milliseconds deadlineAfter;
    bool tookBytes;
    int asks;  // -1: any number
  };
  const Row rows[] = {
      {"room at once, no deadline", false, 1000, milliseconds{0}, true, 1},
      {"full, the deadline passed already", true, 0, milliseconds{-1}, false, 1},
      {"full, a deadline that comes while it waits", true, 3, milliseconds{-1}, false, 4},
      {"full, a deadline ahead", true, 0, milliseconds{30}, false, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FullPipe full;
    TestPipe open;
    ASSERT_TRUE(full.ok());
    const int fd = row.full ? full.writeEnd() : open.writeEnd();
    const Clock::time_point start = Clock::now();
    int asks = 0;
    const OutputDeadline deadline = [&]() -> std::optional<Clock::time_point> {
      if (++asks <= row.asksWithoutDeadline) return std::nullopt;
      return start + row.deadlineAfter;
    };
    // A reader that comes back after a long while, so that a wait that misses its deadline
    // ends and fails the row instead of hanging; due every millisecond, so the wait wakes.
    HostPulse pulse;
    int beats = 0;
    pulse.add([&] {
      if (++beats == 500) full.drain();
      return HostPulse::Due{Clock::now() + milliseconds{1}};
    });
    EXPECT_EQ(waitToWrite(&pulse, fd, deadline), row.tookBytes);
    if (row.asks >= 0) {
      EXPECT_EQ(asks, row.asks);
    }
    EXPECT_EQ(beats, asks);  // a beat before each poll
    if (row.deadlineAfter.count() > 0) {
      EXPECT_GE(Clock::now() - start, row.deadlineAfter);
    }
  }
}

}  // namespace
}  // namespace twolist::host
