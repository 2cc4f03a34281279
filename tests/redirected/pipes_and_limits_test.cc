// Whole runs through pipes and under a file-size limit: printing never holds a driving program
// back and never fails, and a report that may not grow ends with "Disk full" at its step.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>

#include "compare/call_sites.h"
#include "runtime/errors/error_number.h"
#include "tests/redirected/piped_run.h"
#include "tests/support/child_signals.h"
#include "tests/support/report_address.h"
#include "tests/support/worked_example.h"

namespace twolist {
namespace {

constexpr std::string_view kPrompt1 = "       Enter YOUR directory file:? ";
constexpr std::string_view kPrompt2 = "Enter the BBS GIF directory file:? ";
constexpr std::string_view kClosing = "Send money, the kids need new shoes!\r\n";

class PipesAndLimitsTest : public ::testing::Test {
 protected:
  ScratchDirectory dir_;
};

TEST_F(PipesAndLimitsTest, AProgramAtTheOtherEndSeesEachPromptBeforeItMustAnswer) {
  WorkedExample::writeListings(dir_);
  PipedRun run(dir_);
  ASSERT_TRUE(run.readUntil(kPrompt1)) << run.output();
  run.write("mine.lst\r");
  ASSERT_TRUE(run.readUntil(kPrompt2)) << run.output();
  run.write("board.lst\r");
  run.closeInput();
  EXPECT_EQ(run.waitForExit(), 0) << run.output();
  EXPECT_TRUE(run.output().ends_with(kClosing)) << run.output();
  WorkedExample::expectReports(dir_);
}

// A test started under nohup or as a background job ignores SIGHUP, SIGINT and SIGQUIT; the
// program it drives does not inherit that, and ends by the signal as it would from a shell.
TEST_F(PipesAndLimitsTest, AnEndingSignalEndsTheRunWhateverTheTestIgnores) {
  const SignalsOfABackgroundJob background;
  for (const int signal : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    PipedRun run(dir_);
    ASSERT_TRUE(run.readUntil(kPrompt1)) << run.output();
    ASSERT_EQ(::kill(run.pid(), signal), 0);
    EXPECT_EQ(run.waitForExit(), -signal) << run.output();
  }
}

// As with `twolist | head -c 100`: the reader takes the start of the output and goes away.
TEST_F(PipesAndLimitsTest, AReaderOfTheOutputThatGoesAwayCostsTheRunNothing) {
  WorkedExample::writeListings(dir_);
  PipedRun run(dir_);
  ASSERT_TRUE(run.readUntil(kPrompt1)) << run.output();
  run.closeOutput();
  run.write("mine.lst\rboard.lst\r");
  run.closeInput();
  EXPECT_EQ(run.waitForExit(), 0);
  WorkedExample::expectReports(dir_);
}

// Output to a pipe goes out as its buffer fills, not at the end of the run: a driving program
// follows the progress rows of a pass that waits on a slow listing. Listing 1 is a FIFO that
// holds 2,000 names the board's listing lacks (more rows than the buffer holds) and whose
// writer then stays silent; the run is killed at the end.
TEST_F(PipesAndLimitsTest, OutputGoesOutAsItFillsWhileTheRunWaits) {
  const std::string fifo = (dir_.path() / "mine.lst").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // a writer that stays
  ASSERT_GE(writer, 0);
  std::string names;
  for (int i = 1; i <= 2000; ++i) names += "F" + std::to_string(10000 + i).substr(1) + ".GIF\r\n";
  ASSERT_EQ(::write(writer, names.data(), names.size()), static_cast<ssize_t>(names.size()));
  dir_.write("board.lst", "ZZZ.GIF\r\n");
  PipedRun run(dir_);
  run.write("mine.lst\rboard.lst\r");
  // The 500th row: its key padded to the next zone of 14 columns, then the board's key.
  EXPECT_TRUE(run.readUntil("F0500" + std::string(9, ' ') + "ZZZ\r\n"))
      << run.output().substr(run.output().size() - std::min<std::size_t>(300, run.output().size()));
  ::close(writer);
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
  PipedRun run(dir_, PipedRun::Limits{.fileSize = 4000, .addressSpace = {}});
  run.write("mine.lst\rboard.lst\r");
  run.closeInput();
  EXPECT_EQ(run.waitForExit(), kDiskFull) << run.output();
  EXPECT_TRUE(run.output().ends_with("\r\nDisk full in module TWOLIST  at address " +
                                     reportAddress(callsite::kUpload.writeReport) + "\r\n"))
      << run.output();
  EXPECT_EQ(dir_.read("UL.DAT"), report.substr(0, 4000));
}

// The file system gathers a report's write-outs into large host writes; a refused write-out must
// still stop the run at its own step with the report holding exactly the bytes up to the limit.
// Listing 1's lines are 500 bytes (502 with the line end) and listing 2 holds none of them.
TEST_F(PipesAndLimitsTest, AFileSizeLimitStopsTheRunAtTheStepOfTheRefusedWriteOut) {
  struct Case {
    const char* name;
    int lines;
    rlim_t limit;
    std::uint16_t failingStep;
  };
  const Case cases[] = {
      // The block past 200,000 bytes, after several host writes, is written out by a writeLine.
      {"far past the first host write", 450, 200'000, callsite::kUpload.writeReport},
      // 5,020 bytes: the block past 4,700 is the last one, written out by the closing.
      {"the last block, at the closing", 10, 4'700, callsite::kUpload.closePass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string mine;
    for (int i = 0; i < c.lines; ++i) {
      const std::string name = "A" + std::to_string(1000 + i) + ".GIF";
      mine += name + std::string(500 - name.size(), '-') + "\r\n";
    }
    dir_.write("mine.lst", mine);
    dir_.write("board.lst", "ZZZ.GIF\r\n");
    PipedRun run(dir_, PipedRun::Limits{.fileSize = c.limit, .addressSpace = {}});
    run.write("mine.lst\rboard.lst\r");
    run.closeInput();
    EXPECT_EQ(run.waitForExit(), kDiskFull) << run.output();
    EXPECT_TRUE(run.output().ends_with("\r\nDisk full in module TWOLIST  at address " +
                                       reportAddress(c.failingStep) + "\r\n"))
        << run.output().substr(run.output().size() -
                               std::min<std::size_t>(200, run.output().size()));
    EXPECT_EQ(dir_.read("UL.DAT"), mine.substr(0, c.limit));
    EXPECT_FALSE(dir_.holds("DL.DAT"));
  }
}

// A report that is a link to /dev/full: the device says it is full, as a full disk does.
TEST_F(PipesAndLimitsTest, AReportOnAFullDeviceEndsWithDiskFull) {
  WorkedExample::writeListings(dir_);
  std::filesystem::create_symlink("/dev/full", dir_.path() / "UL.DAT");
  PipedRun run(dir_);
  run.write("mine.lst\rboard.lst\r");
  run.closeInput();
  EXPECT_EQ(run.waitForExit(), kDiskFull) << run.output();
  EXPECT_TRUE(run.output().ends_with("\r\nDisk full in module TWOLIST  at address " +
                                     reportAddress(callsite::kUpload.writeReport) + "\r\n"))
      << run.output();
}

}  // namespace
}  // namespace twolist
