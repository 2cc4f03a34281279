// Failing each single allocation of a whole run in turn (the k-th call of the malloc family, for
// k = 1, 2, ... until a run meets no k-th call), on a terminal that answers the program's queries
// and a user who types the names and answers the key prompt: every run ends by itself, with the
// terminal given back and status 0 and the reports whole, status 1 and "twolist: out of memory"
// before the run could begin, or status 7 with the report on the screen.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/screen/screen_test.h"
#include "tests/support/failing_allocation.h"

namespace twolist {
namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a loaded machine: a run that has not ended by then waits for ever.
constexpr std::chrono::seconds kRunDeadline{15};
// Runs at once, each on a terminal of its own.
constexpr unsigned kRunsAtOnce = 4;

struct SweptRun {
  long failing = 0;
  bool metFailingCall = false;
  std::optional<int> status;  // nothing: still running at the deadline
  bool reportsWhole = false;
  bool reportShown = false;
  bool shortMessageShown = false;
  bool terminalGivenBack = false;
  std::string screen;
};

class AllocationSweepTest : public ScreenTest {
 protected:
  static bool promptWaitsOn(PtyScreen& screen, int row, std::string_view prompt) {
    const CursorState c = screen.cursor();
    return screen.row(row) == promptRow(prompt, "") && c.visible && c.row == row;
  }

  // One run with allocation `failing` failing: the names typed at their prompts, a key pressed
  // at the key prompt (again and again: keys in its first moments are discarded).
  static SweptRun runFailing(long failing) {
    SweptRun run;
    run.failing = failing;
    ScratchDirectory dir;
    WorkedExample::writeListings(dir);
    std::vector<std::string> env = programEnvironment();
    for (std::string& entry : FailingAllocation::environment(failing, dir.path() / "failed")) {
      env.push_back(std::move(entry));
    }
    PtyScreen screen({TWOLIST_BINARY}, dir.path(), env);
    const auto until = Clock::now() + kRunDeadline;
    int typed = 0;
    while (!screen.closed() && Clock::now() < until) {
      screen.waitFor([] { return false; }, std::chrono::milliseconds(30));
      if (typed == 0 && promptWaitsOn(screen, 11, kPrompt1)) {
        screen.send("mine.lst\r");
        typed = 1;
      } else if (typed == 1 && promptWaitsOn(screen, 12, kPrompt2)) {
        screen.send("board.lst\r");
        typed = 2;
      } else if (screen.rowShowing(kKeyPrompt) != 0) {
        screen.send("x");
      }
    }
    run.status = screen.waitForExit(std::chrono::milliseconds(500));
    run.metFailingCall = std::filesystem::exists(dir.path() / "failed");
    run.reportsWhole = dir.read("UL.DAT") == WorkedExample::kUpload &&
                       dir.read("DL.DAT") == WorkedExample::kDownload &&
                       dir.read("COMMON.DAT") == WorkedExample::kCommon;
    for (int row = 1; row <= PtyScreen::kRows; ++row) {
      const std::string text = screen.row(row);
      run.reportShown |= text.starts_with("Out of memory in module TWOLIST  at address 0F5E:");
      run.shortMessageShown |= text == "twolist: out of memory";
    }
    run.terminalGivenBack =
        screen.cursor().visible && screen.keypadMode() == PtyScreen::KeypadMode::usual;
    run.screen = screen.dump();
    return run;
  }
};

TEST_F(AllocationSweepTest, EachFailedAllocationEndsTheRunWithItsStatusAndReport) {
  if (!FailingAllocation::kAvailable) GTEST_SKIP() << "the sanitizers bring their own allocator";
  // Workers take the next k until a run has met no k-th call; the runs past it are left out.
  std::atomic<long> next{1};
  std::atomic<long> through{FailingAllocation::kMostCalls};
  std::mutex lock;
  std::map<long, SweptRun> runs;
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < kRunsAtOnce; ++w) {
    workers.emplace_back([&] {
      for (long k = next++; k < through.load(); k = next++) {
        SweptRun run = runFailing(k);
        const std::scoped_lock held(lock);
        if (!run.metFailingCall && k < through.load()) through.store(k);
        runs.emplace(k, std::move(run));
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  ASSERT_LT(through.load(), FailingAllocation::kMostCalls) << "every run met a k-th call";

  std::map<int, int> runsEndedWith;  // by status
  for (const auto& [k, run] : runs) {
    if (k > through.load()) continue;
    SCOPED_TRACE("allocation " + std::to_string(k) + " failed\n" + run.screen);
    if (!run.status) {
      ADD_FAILURE() << "still running at the deadline";
      continue;
    }
    ++runsEndedWith[*run.status];
    EXPECT_TRUE(run.terminalGivenBack);
    switch (*run.status) {
      case 0: EXPECT_TRUE(run.reportsWhole); break;
      case 1: EXPECT_TRUE(run.shortMessageShown); break;
      case 7: EXPECT_TRUE(run.reportShown); break;
      default: ADD_FAILURE() << "status " << *run.status;
    }
  }
  EXPECT_GT(runsEndedWith[1], 0) << "no failure fell before the run";
  EXPECT_GT(runsEndedWith[7], 0) << "no failure fell inside the run";
}

}  // namespace
}  // namespace twolist
