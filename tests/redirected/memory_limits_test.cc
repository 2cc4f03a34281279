// Whole runs under address-space limits, from just above what the program needs to load up to
// what a whole run needs: running out of memory anywhere ends with error 7 and its report, or
// before the run has begun with status 1 and a short message; never an abort, never another
// error's number.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/redirected/redirected_run.h"
#include "tests/support/worked_example.h"

namespace twolist {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// A run of the worked example's names under an address-space limit (and no core file).
RedirectedRun runUnder(const ScratchDirectory& dir, rlim_t addressSpace,
                       const std::vector<std::string>& arguments = {}) {
  return RedirectedRun::of(dir, "mine.lst\rboard.lst\r", arguments, [addressSpace] {
    const rlimit noCore{0, 0};
    const rlimit limit{addressSpace, addressSpace};
    return setrlimit(RLIMIT_CORE, &noCore) == 0 && setrlimit(RLIMIT_AS, &limit) == 0;
  });
}

// The lowest limit, to within step, at which holds(limit) is true; holds is false at low.
template <typename Holds>
rlim_t lowestWhere(rlim_t low, rlim_t high, rlim_t step, Holds holds) {
  while (high - low > step) {
    const rlim_t middle = low + (high - low) / 2;
    (holds(middle) ? high : low) = middle;
  }
  return high;
}

TEST(MemoryLimitsTest, RunningOutOfMemoryAnywhereIsErrorSevenOrAShortMessage) {
  if (kUnderAddressSanitizer) {
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
  }
  ScratchDirectory dir;
  WorkedExample::writeListings(dir);
  constexpr rlim_t kMiB = 1024 * 1024;
  constexpr rlim_t kStep = 4 * 1024;
  // Just above what the program needs to load: the least that answers --version.
  const rlim_t loads = lowestWhere(kMiB, 1024 * kMiB, kStep, [&](rlim_t limit) {
    return runUnder(dir, limit, {"--version"}).status == 0;
  });
  // What a whole run needs.
  const rlim_t runs = lowestWhere(loads, 1024 * kMiB, kStep,
                                  [&](rlim_t limit) { return runUnder(dir, limit).status == 0; });
  ASSERT_LT(loads, runs);
  const std::string report = "\r\nOut of memory in module TWOLIST  at address 0F5E:";
  int sevens = 0;
  for (rlim_t limit = loads; limit <= runs; limit += kStep) {
    SCOPED_TRACE("address space limit " + std::to_string(limit));
    const RedirectedRun run = runUnder(dir, limit);
    ASSERT_TRUE(run.status.has_value()) << "still running at the deadline";
    if (*run.status == 1) {
      EXPECT_EQ(run.errors, "twolist: out of memory\n");
    } else if (*run.status == 7) {
      ++sevens;
      EXPECT_NE(run.output.rfind(report), std::string::npos) << run.output << run.errors;
    } else {
      EXPECT_EQ(*run.status, 0) << run.output << run.errors;
    }
  }
  EXPECT_GT(sevens, 0) << "no limit fell inside the run";
}

}  // namespace
}  // namespace twolist
