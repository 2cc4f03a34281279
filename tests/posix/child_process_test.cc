// The children that the POSIX tests run pieces in take the signals as a shell hands them over,
// whatever started the test: nothing ignored, nothing blocked.

#include "tests/posix/child_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/child_signals.h"

namespace twolist {
namespace {

TEST(ChildProcessTest, AChildTakesTheSignalsOfAShellWhateverTheTestHas) {
  const SignalsOfABackgroundJob background;
  const ChildRun run = inChild([] {
    std::ifstream status("/proc/self/status");
    return ignoredAndBlockedMasks(std::string(std::istreambuf_iterator<char>(status), {}));
  });
  EXPECT_THAT(run.said, ::testing::MatchesRegex("SigIgn 0+, SigBlk 0+"));
}

}  // namespace
}  // namespace twolist
