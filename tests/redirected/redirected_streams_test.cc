// Whole runs with both standard streams redirected: the typed lines come from a file (each ended
// by CR, the byte that ends an entry), and everything the run prints is compared byte for byte.
// Printed lines end with CR LF; the typed text is written once Enter ends the entry.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "compare/call_sites.h"
#include "runtime/errors/error_number.h"
#include "tests/redirected/redirected_run.h"
#include "tests/support/report_address.h"
#include "tests/support/worked_example.h"

namespace twolist {
namespace {

// The start screen's texts as code page 437 bytes, each printed as a line.
const std::string kBanner =
    "          \xD5" + std::string(55, '\xCD') +
    "\xB8\r\n"
    "          \xB3    This program compares your given directory file    \xB3\r\n"
    "          \xB3   against another BBS's directory listing and tells   \xB3\r\n"
    "          \xB3        you upload and download opportunities.         \xB3\r\n"
    "          \xD4" +
    std::string(55, '\xCD') + "\xBE\r\n";
const std::string kStart = kBanner +
                           "No validity checks are done on the file names!\r\n"
                           "\r\n";
const std::string kPrompt1 = "       Enter YOUR directory file:? ";
const std::string kPrompt2 = "Enter the BBS GIF directory file:? ";
const std::string kAnnouncements =
    "\r\n"
    "\r\n"
    "Output file for upload opportunities will be UL.DAT\r\n"
    "Output file for download opportunities will be DL.DAT\r\n"
    "Output file for common files will be COMMON.DAT\r\n";

// The report that ends a run whose input has no line left for the second prompt.
const std::string kInputEndsAtPrompt2 =
    "\r\n"
    "Input past end of file in module TWOLIST  at address " +
    reportAddress(callsite::kAskListing2) + "\r\n";

std::string describe(const RedirectedRun& run) {
  return "exit status " + (run.status ? std::to_string(*run.status) : std::string("none")) +
         "\nstandard error:\n" + run.errors;
}

class RedirectedStreamsTest : public ::testing::Test {
 protected:
  ScratchDirectory dir_;
};

TEST_F(RedirectedStreamsTest, OneLineOfInputEndsWithInputPastEndOfFileAtTheSecondPrompt) {
  const RedirectedRun run = RedirectedRun::of(dir_, "mine.lst\r");
  // No key prompt: the report is the last thing written.
  EXPECT_EQ(run.output, kStart + kPrompt1 + "mine.lst\r\n" + kPrompt2 + kInputEndsAtPrompt2)
      << describe(run);
  EXPECT_EQ(run.status, kInputPastEnd) << describe(run);
}

TEST_F(RedirectedStreamsTest, EmptyInputEndsAtTheFirstPrompt) {
  const RedirectedRun run = RedirectedRun::of(dir_, "");
  EXPECT_EQ(run.output, kStart + kPrompt1 +
                            "\r\n"
                            "Input past end of file in module TWOLIST  at address " +
                            reportAddress(callsite::kAskListing1) + "\r\n")
      << describe(run);
  EXPECT_EQ(run.status, kInputPastEnd) << describe(run);
}

TEST_F(RedirectedStreamsTest, TwoItemsAreRefusedWithRedoFromStart) {
  const RedirectedRun run = RedirectedRun::of(dir_, "a,b\rmine.lst\r");
  EXPECT_EQ(run.output, kStart + kPrompt1 + "a,b\r\n" +
                            "\r\n"
                            "Redo from start\r\n" +
                            kPrompt1 + "mine.lst\r\n" + kPrompt2 + kInputEndsAtPrompt2)
      << describe(run);
  EXPECT_EQ(run.status, kInputPastEnd) << describe(run);
}

// Input bytes are keys of the key table; what Enter finishes is written after the prompt.
struct EditCase {
  const char* name;
  std::string input;    // the first line, up to and with its CR
  std::string written;  // what stands after the first prompt
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

const EditCase kEditCases[] = {
    {"PlainName", "mine.lst\r", "mine.lst"},
    {"BackspaceDeletesBeforeTheCursor",
     "minx\x08"
     "e.lst\r",
     "mine.lst"},
    {"LineFeedDoesNothing", "mine\n.lst\r", "mine.lst"},
    {"EscErasesEverythingBefore", "wrong\x1bmine.lst\r", "mine.lst"},
    {"TabTypesBlanksToTheNextMultipleOfEight", "ab\tc\r", "ab      c"},
    {"LeftThenInsertModeInserts",
     "ac\x1d\x12"
     "b\r",
     "abc"},
    {"HomeThenOvertype", "xine.lst\x0bm\r", "mine.lst"},
    {"CtrlEErasesToTheEnd", "mine.lstXYZ\x1d\x1d\x1d\x05\r", "mine.lst"},
    {"CtrlBBacksOverAWord", "one two\x02\x02X\r", "Xne two"},
    {"QuotedItemKeepsItsComma", "\"a,b\"\r", "\"a,b\""},
};

class RedirectedEditTest : public RedirectedStreamsTest,
                           public ::testing::WithParamInterface<EditCase> {};

TEST_P(RedirectedEditTest, FinishedLineIsWrittenAfterThePrompt) {
  // The input then ends at the second prompt, which ends the run the same way every time.
  const RedirectedRun run = RedirectedRun::of(dir_, GetParam().input);
  EXPECT_EQ(run.output,
            kStart + kPrompt1 + GetParam().written + "\r\n" + kPrompt2 + kInputEndsAtPrompt2)
      << describe(run);
  EXPECT_EQ(run.status, kInputPastEnd) << describe(run);
}

INSTANTIATE_TEST_SUITE_P(Keys, RedirectedEditTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(RedirectedStreamsTest, CtrlCEndsWithBreakAndNoKeyPrompt) {
  // The unfinished text is not written: only Enter sends the typed line to the output.
  const RedirectedRun run = RedirectedRun::of(dir_,
                                              "abc\x03"
                                              "more\r");
  EXPECT_EQ(run.output, kStart + kPrompt1 + "*Break*") << describe(run);
  EXPECT_EQ(run.status, 130) << describe(run);
}

TEST_F(RedirectedStreamsTest, MissingListingEndsWithFileNotFoundAndNoKeyPrompt) {
  const RedirectedRun run = RedirectedRun::of(dir_, "missing.lst\rboard.lst\r");
  EXPECT_EQ(run.output, kStart + kPrompt1 + "missing.lst\r\n" + kPrompt2 + "board.lst\r\n" +
                            kAnnouncements +
                            "\r\n"
                            "File not found in module TWOLIST  at address " +
                            reportAddress(callsite::kUpload.openListing1) + "\r\n")
      << describe(run);
  EXPECT_EQ(run.status, kFileNotFound) << describe(run);
}

TEST_F(RedirectedStreamsTest, WholeJobOnTheWorkedExample) {
  WorkedExample::writeListings(dir_);
  const RedirectedRun run = RedirectedRun::of(dir_, "mine.lst\rboard.lst\r");

  // Each progress row: 61 blanks to clear it, then key1 padded to the next 14-column zone and
  // key2 (upload, download) or key2 alone (common). Positioning does not reach the output.
  const std::string blanks = std::string(61, ' ') + "\r\n";
  const std::string pad(11, ' ');  // after a 3-byte key1 standing in column 1
  EXPECT_EQ(run.output,
            kStart + kPrompt1 + "mine.lst\r\n" + kPrompt2 + "board.lst\r\n" + kAnnouncements +
                blanks + "AAA" + pad + "BBB\r\n" + blanks + "FFF" + pad + "HHH\r\n" + blanks +
                "ZZZ" + pad + "\r\n" +  // left when the board's listing ended
                "Upload completed...\r\n" + blanks + "DDD" + pad + "CCC\r\n" + blanks + "FFF" +
                pad + "EEE\r\n" + blanks + "ZZZ" + pad +
                "YYY\r\n" +  // the last lines take part too
                "Download completed...\r\n" + blanks + "BBB\r\n" + blanks + "DDD\r\n" + blanks +
                "HHH\r\n" +
                "Common completed...\r\n"
                "\r\n"
                "Send money, the kids need new shoes!\r\n")
      << describe(run);
  EXPECT_EQ(run.status, 0) << describe(run);
  WorkedExample::expectReports(dir_);
}

// A shell's `>> run.log`: the output follows what the file held, as it would from any program
// that writes to the description it was given.
TEST_F(RedirectedStreamsTest, OutputToAFileOpenedForAppendingFollowsWhatItHeld) {
  WorkedExample::writeListings(dir_);
  const RedirectedRun plain = RedirectedRun::of(dir_, "mine.lst\rboard.lst\r");
  const std::string earlier = "the log of an earlier run\r\n";
  const RedirectedRun appended = RedirectedRun::of(dir_, "mine.lst\rboard.lst\r", {}, [&earlier] {
    const int log = open("shown.out", O_WRONLY | O_APPEND);
    if (log < 0 || write(log, earlier.data(), earlier.size()) < 0 || dup2(log, 1) != 1) {
      return false;
    }
    close(log);
    return true;
  });
  EXPECT_EQ(plain.status, 0) << describe(plain);
  EXPECT_EQ(appended.status, 0) << describe(appended);
  EXPECT_TRUE(appended.output.starts_with(earlier)) << appended.output.substr(0, 80);
  EXPECT_TRUE(appended.output == earlier + plain.output) << "not the plain run's output after it";
}

}  // namespace
}  // namespace twolist
