// Whole runs under address-space limits, from just above what the program needs to load up to
// what a whole run needs: running out of memory anywhere ends with error 7 and its report, or
// before the run has begun with status 1 and a short message; never an abort, never another
// error's number. With large listings, on a file and on a pipe, whatever buffer runs out.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/redirected/piped_run.h"
#include "tests/redirected/redirected_run.h"
#include "tests/support/worked_example.h"

namespace twolist {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

constexpr rlim_t kMiB = 1024 * 1024;
constexpr std::string_view kOutOfMemoryReport =
    "\r\nOut of memory in module TWOLIST  at address 0F5E:";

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
  constexpr rlim_t kStep = 4 * 1024;
  // Just above what the program needs to load: the least that answers --version.
  const rlim_t loads = lowestWhere(kMiB, 1024 * kMiB, kStep, [&](rlim_t limit) {
    return runUnder(dir, limit, {"--version"}).status == 0;
  });
  // What a whole run needs.
  const rlim_t runs = lowestWhere(loads, 1024 * kMiB, kStep,
                                  [&](rlim_t limit) { return runUnder(dir, limit).status == 0; });
  ASSERT_LT(loads, runs);
  const std::string report(kOutOfMemoryReport);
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

// Two listings of 100,800 names each, most of them in both, and the reports they make: every
// tenth name from the second on is the user's alone, every tenth from the third on the board's.
struct LargeListings {
  std::string mine, board, upload, download, common;

  LargeListings() {
    for (int i = 0; i < 112'000; ++i) {
      const std::string name = "N" + std::to_string(1'000'000 + i).substr(1) + ".GIF";
      const std::string mineLine = name + "   48213 11-14-90   9:12p\r\n";
      const std::string boardLine = name + "   48213 11-14-90  Sunset over the bay\r\n";
      if (i % 10 != 2) board += boardLine;
      if (i % 10 != 1) mine += mineLine;
      if (i % 10 == 1) download += boardLine;
      if (i % 10 == 2) upload += mineLine;
      if (i % 10 > 2 || i % 10 == 0) common += boardLine;
    }
  }
};

enum class Route { file, pipe };

// A run of the large listings' names, the output to a file or to a pipe that the test reads.
RedirectedRun runLargeUnder(const ScratchDirectory& dir, rlim_t addressSpace, Route route) {
  if (route == Route::file) return runUnder(dir, addressSpace);
  PipedRun piped(dir, PipedRun::Limits{.fileSize = {}, .addressSpace = addressSpace});
  piped.write("mine.lst\rboard.lst\r");
  piped.closeInput();
  RedirectedRun run;
  run.status = piped.waitForExit();
  run.output = piped.output();
  run.errors = dir.read("errors.out");
  return run;
}

// Running out of memory while large listings are compared and the output is held back: the
// report comes out whichever buffer ran out, however far the run had come.
TEST(MemoryLimitsTest, LargeListingsOnAFileOrAPipeEndWithTheReportOfRunningOut) {
  if (kUnderAddressSanitizer) {
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
  }
  ScratchDirectory dir;
  const LargeListings listings;
  dir.write("mine.lst", listings.mine);
  dir.write("board.lst", listings.board);
  constexpr rlim_t kStep = 8 * 1024;
  const rlim_t loads = lowestWhere(kMiB, 1024 * kMiB, kStep, [&](rlim_t limit) {
    return runUnder(dir, limit, {"--version"}).status == 0;
  });
  const rlim_t runs = lowestWhere(loads, 1024 * kMiB, kStep, [&](rlim_t limit) {
    return runLargeUnder(dir, limit, Route::file).status == 0;
  });
  ASSERT_LT(loads, runs);
  for (const Route route : {Route::file, Route::pipe}) {
    SCOPED_TRACE(route == Route::file ? "output to a file" : "output to a pipe");
    int sevens = 0;
    for (rlim_t limit = loads; limit <= runs + kStep; limit += kStep) {
      SCOPED_TRACE("address space limit " + std::to_string(limit));
      const RedirectedRun run = runLargeUnder(dir, limit, route);
      ASSERT_TRUE(run.status.has_value()) << "still running at the deadline";
      if (*run.status == 1) {
        EXPECT_EQ(run.errors, "twolist: out of memory\n");
      } else if (*run.status == 7) {
        ++sevens;
        ASSERT_NE(run.output.rfind(kOutOfMemoryReport), std::string::npos) << run.errors;
      } else {
        ASSERT_EQ(*run.status, 0) << run.errors;
        EXPECT_TRUE(dir.read("UL.DAT") == listings.upload);
        EXPECT_TRUE(dir.read("DL.DAT") == listings.download);
        EXPECT_TRUE(dir.read("COMMON.DAT") == listings.common);
      }
    }
    EXPECT_GT(sevens, 0) << "no limit fell inside the run";
  }
}

}  // namespace
}  // namespace twolist
