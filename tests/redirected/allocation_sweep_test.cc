// Failing each single allocation of a whole run in turn (the k-th call of the malloc family, for
// k = 1, 2, ... until a run meets no k-th call), with the output to a file: every run ends by
// itself, with status 0 and the reports whole, with status 1 and "twolist: out of memory" before
// the run could begin, or with status 7 and its report, every report a prefix of the whole one.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "tests/redirected/redirected_run.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/worked_example.h"

namespace twolist {
namespace {

constexpr std::string_view kReport = "\r\nOut of memory in module TWOLIST  at address 0F5E:";

void expectReportPrefixes(const ScratchDirectory& dir) {
  for (const auto& [name, whole] :
       {std::pair{"UL.DAT", WorkedExample::kUpload}, std::pair{"DL.DAT", WorkedExample::kDownload},
        std::pair{"COMMON.DAT", WorkedExample::kCommon}}) {
    EXPECT_TRUE(whole.starts_with(dir.read(name))) << name << ": " << dir.read(name);
  }
}

TEST(AllocationSweepTest, EachFailedAllocationEndsTheRunWithItsStatusAndReport) {
  if (!FailingAllocation::kAvailable) GTEST_SKIP() << "the sanitizers bring their own allocator";
  ScratchDirectory dir;
  WorkedExample::writeListings(dir);
  std::map<int, int> runsEndedWith;  // by status
  for (long k = 1;; ++k) {
    ASSERT_LT(k, FailingAllocation::kMostCalls) << "every run met a k-th call";
    SCOPED_TRACE("allocation " + std::to_string(k) + " failed");
    for (const char* name : {"UL.DAT", "DL.DAT", "COMMON.DAT", "failed"}) {
      std::filesystem::remove(dir.path() / name);
    }
    const RedirectedRun run =
        RedirectedRun::of(dir, "mine.lst\rboard.lst\r", {}, {},
                          FailingAllocation::environment(k, dir.path() / "failed"));
    ASSERT_TRUE(run.status.has_value()) << "still running at the deadline";
    if (!dir.holds("failed")) {  // the run made fewer calls: the sweep is through
      EXPECT_EQ(*run.status, 0);
      break;
    }
    ++runsEndedWith[*run.status];
    switch (*run.status) {
      case 0: WorkedExample::expectReports(dir); break;
      case 1: EXPECT_EQ(run.errors, "twolist: out of memory\n"); break;
      case 7:
        EXPECT_NE(run.output.rfind(kReport), std::string::npos) << run.output << run.errors;
        expectReportPrefixes(dir);
        break;
      default: ADD_FAILURE() << "status " << *run.status << "\n" << run.output << run.errors;
    }
  }
  EXPECT_GT(runsEndedWith[1], 0) << "no failure fell before the run";
  EXPECT_GT(runsEndedWith[7], 0) << "no failure fell inside the run";
}

}  // namespace
}  // namespace twolist
