// Whole runs through pipes and under a file-size limit: printing never holds a driving program
// back and never fails, and a report that may not grow ends with "Disk full" at its step.

#include <gtest/gtest.h>

#include <string>

#include "compare/call_sites.h"
#include "runtime/errors/error_number.h"
#include "tests/redirected/piped_run.h"
#include "tests/support/report_address.h"

namespace twolist {
namespace {

constexpr std::string_view kPrompt1 = "       Enter YOUR directory file:? ";
constexpr std::string_view kPrompt2 = "Enter the BBS GIF directory file:? ";
constexpr std::string_view kClosing = "Send money, the kids need new shoes!\r\n";

class PipesAndLimitsTest : public ::testing::Test {
 protected:
  void writeExampleListings() {
    dir_.write("mine.lst", "AAA.GIF\r\nBBB.GIF\r\nDDD.GIF\r\nFFF.GIF\r\nHHH.GIF\r\nZZZ.GIF\r\n");
    dir_.write("board.lst", "BBB.GIF\r\nCCC.GIF\r\nDDD.GIF\r\nEEE.GIF\r\nHHH.GIF\r\nYYY.GIF\r\n");
  }
  void expectExampleReports() {
    EXPECT_EQ(dir_.read("UL.DAT"), "AAA.GIF\r\nFFF.GIF\r\nZZZ.GIF\r\n");
    EXPECT_EQ(dir_.read("DL.DAT"), "CCC.GIF\r\nEEE.GIF\r\nYYY.GIF\r\n");
    EXPECT_EQ(dir_.read("COMMON.DAT"), "BBB.GIF\r\nDDD.GIF\r\nHHH.GIF\r\n");
  }

  ScratchDirectory dir_;
};

TEST_F(PipesAndLimitsTest, AProgramAtTheOtherEndSeesEachPromptBeforeItMustAnswer) {
  writeExampleListings();
  PipedRun run(dir_);
  ASSERT_TRUE(run.readUntil(kPrompt1)) << run.output();
  run.write("mine.lst\r");
  ASSERT_TRUE(run.readUntil(kPrompt2)) << run.output();
  run.write("board.lst\r");
  run.closeInput();
  EXPECT_EQ(run.waitForExit(), 0) << run.output();
  EXPECT_TRUE(run.output().ends_with(kClosing)) << run.output();
  expectExampleReports();
}

// As with `twolist | head -c 100`: the reader takes the start of the output and goes away.
TEST_F(PipesAndLimitsTest, AReaderOfTheOutputThatGoesAwayCostsTheRunNothing) {
  writeExampleListings();
  PipedRun run(dir_);
  ASSERT_TRUE(run.readUntil(kPrompt1)) << run.output();
  run.closeOutput();
  run.write("mine.lst\rboard.lst\r");
  run.closeInput();
  EXPECT_EQ(run.waitForExit(), 0);
  expectExampleReports();
}

TEST_F(PipesAndLimitsTest, AFileSizeLimitEndsTheUploadReportWithDiskFullAtItsStep) {
  // 400 names that the board's listing lacks: 5,600 bytes of upload report.
  std::string mine;
  std::string report;
  for (int i = 0; i < 400; ++i) {
    const std::string line = "F" + std::to_string(1000000 + i) + ".GIF\r\n";
    mine += line;
    report += line;
  }
  dir_.write("mine.lst", mine);
  dir_.write("board.lst", "ZZZ.GIF\r\n");
  // The eighth block (bytes 3,584 to 4,095) is stored only up to the limit.
  PipedRun run(dir_, PipedRun::Limits{.fileSize = 4000});
  run.write("mine.lst\rboard.lst\r");
  run.closeInput();
  EXPECT_EQ(run.waitForExit(), kDiskFull) << run.output();
  EXPECT_TRUE(run.output().ends_with("\r\nDisk full in module TWOLIST  at address " +
                                     reportAddress(callsite::kUpload.writeReport) + "\r\n"))
      << run.output();
  EXPECT_EQ(dir_.read("UL.DAT"), report.substr(0, 4000));
}

}  // namespace
}  // namespace twolist
