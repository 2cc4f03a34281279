#include "platform/posix/host_pulse.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "tests/posix/test_pipe.h"

namespace twolist::host {
namespace {

class HostPulseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pipe_.ok()); }
  int readEnd() const { return pipe_.readEnd(); }
  int writeEnd() const { return pipe_.writeEnd(); }

 private:
  TestPipe pipe_;
};

TEST_F(HostPulseTest, AWaitOnAnEmptyPipeBeatsUntilItsTimeRunsOut) {
  HostPulse pulse;
  int beats = 0;
  pulse.add([&] { ++beats; });
  EXPECT_EQ(waitFor(&pulse, readEnd(), POLLIN, std::chrono::milliseconds{60}), 0);
  // The first beat comes before any sleep, and the wait is cut into slices with a beat each (how
  // many depends on how the machine schedules the sleeps).
  EXPECT_GE(beats, 2);
}

TEST_F(HostPulseTest, AWaitEndsWithTheReadinessOnceDataArrives) {
  HostPulse pulse;
  int beats = 0;
  pulse.add([&] {
    if (++beats == 3) {
      ASSERT_EQ(::write(writeEnd(), "x", 1), 1);
    }
  });
  EXPECT_EQ(waitFor(&pulse, readEnd(), POLLIN) & POLLIN, POLLIN);
  EXPECT_EQ(beats, 3);
}

TEST_F(HostPulseTest, ARemovedTaskNoLongerRuns) {
  HostPulse pulse;
  int first = 0;
  int second = 0;
  const std::size_t number = pulse.add([&] { ++first; });
  pulse.add([&] { ++second; });
  pulse.beat();
  pulse.remove(number);
  pulse.beat();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

// An owner whose adding ran out of memory still removes its number as it goes away: a
// destructor must not throw.
TEST_F(HostPulseTest, RemovingANumberNeverHandedOutChangesNothing) {
  HostPulse pulse;
  pulse.remove(0);
  int beats = 0;
  pulse.add([&] { ++beats; });
  pulse.remove(7);
  pulse.beat();
  EXPECT_EQ(beats, 1);
}

// A task's number stays its own: owners remove theirs in any order.
TEST_F(HostPulseTest, RemovingATaskLeavesTheOthersTheirNumbers) {
  HostPulse pulse;
  std::string ran;
  const std::size_t first = pulse.add([&] { ran += '1'; });
  const std::size_t second = pulse.add([&] { ran += '2'; });
  pulse.add([&] { ran += '3'; });
  pulse.remove(first);
  pulse.remove(second);
  pulse.beat();
  EXPECT_EQ(ran, "3");
}

TEST_F(HostPulseTest, ATaskThatThrowsEndsTheWait) {
  HostPulse pulse;
  pulse.add([] { throw std::runtime_error("a signal arrived"); });
  EXPECT_THROW(waitFor(&pulse, readEnd(), POLLIN), std::runtime_error);
}

}  // namespace
}  // namespace twolist::host
