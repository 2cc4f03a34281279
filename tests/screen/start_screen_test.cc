// The start screen, the two names and the ends of a run, as a terminal shows them.

#include <regex>
#include <string>

#include "compare/call_sites.h"
#include "runtime/errors/error_number.h"
#include "tests/screen/screen_test.h"
#include "tests/support/report_address.h"

namespace twolist {
namespace {

using StartScreenTest = ScreenTest;

TEST_F(StartScreenTest, ShowsBannerWarningAndFirstPromptOnACleanScreen) {
  start();
  ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();

  std::string expected[PtyScreen::kRows + 1];
  for (int line = 1; line <= 5; ++line) expected[2 + line] = bannerLine(line);
  expected[9] = kWarning;
  expected[11] = promptRow(kPrompt1, "");
  for (int row = 1; row <= PtyScreen::kRows; ++row) {
    EXPECT_EQ(screen().row(row), expected[row]) << "row " << row << "\n" << screen().dump();
  }
  EXPECT_EQ(screen().cell(3, 11), U'╒');
  EXPECT_EQ(screen().cell(3, 67), U'╕');
  EXPECT_EQ(screen().cell(11, 33), U':');
  EXPECT_EQ(screen().cell(11, 34), U'?');
  EXPECT_EQ(screen().cell(11, 35), U' ');
  const CursorState cursor = screen().cursor();
  EXPECT_EQ(cursor.row, 11);
  EXPECT_EQ(cursor.column, 36);
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.shape, CursorShape::underline);
}

TEST_F(StartScreenTest, TakesBothNamesAndAnnouncesTheReportFiles) {
  // Names of files that do not exist: nothing is checked before the report files are announced.
  start();
  ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
  screen().send("my files.lst\r");
  ASSERT_TRUE(promptWaits(12, kPrompt2)) << screen().dump();
  EXPECT_EQ(screen().cursor().column, 36);
  screen().send("BBS.LST\r");
  ASSERT_TRUE(rowShows(17, kAnnouncement3)) << screen().dump();

  std::string expected[18];
  for (int line = 1; line <= 5; ++line) expected[2 + line] = bannerLine(line);
  expected[9] = kWarning;
  expected[11] = promptRow(kPrompt1, "my files.lst");
  expected[12] = promptRow(kPrompt2, "BBS.LST");
  expected[15] = kAnnouncement1;
  expected[16] = kAnnouncement2;
  expected[17] = kAnnouncement3;
  for (int row = 1; row <= 17; ++row) {
    EXPECT_EQ(screen().row(row), expected[row]) << "row " << row << "\n" << screen().dump();
  }
}

// The screen text below the start screen differs once the passes run (they add their own
// lines), so the checks here hold for any normal end: exit status 0, and the cursor shown again
// with the shape the terminal told at column 1 of the row under the last text.
TEST_F(StartScreenTest, NormalEndExitsZeroWithTheCursorShownBelowTheLastText) {
  writeExampleListings();
  start();
  typeBothNames("mine.lst", "board.lst");
  ASSERT_FALSE(HasFatalFailure());

  EXPECT_EQ(screen().waitForExit(), 0) << screen().dump();
  int lastText = PtyScreen::kRows;
  while (lastText > 0 && screen().row(lastText).empty()) --lastText;
  const CursorState cursor = screen().cursor();
  EXPECT_EQ(cursor.row, lastText + 1) << screen().dump();
  EXPECT_EQ(cursor.column, 1);
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.shape, CursorShape::block);
}

TEST_F(StartScreenTest, WholeJobLeavesCompletionRowAndClosingMessage) {
  writeExampleListings();
  start();
  typeBothNames("mine.lst", "board.lst");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(screen().waitForExit(), 0) << screen().dump();

  // Two line ends on row 24 have moved everything up by two rows.
  std::string expected[PtyScreen::kRows + 1];
  for (int line = 1; line <= 5; ++line) expected[line] = bannerLine(line);
  expected[7] = kWarning;
  expected[9] = promptRow(kPrompt1, "mine.lst");
  expected[10] = promptRow(kPrompt2, "board.lst");
  expected[13] = kAnnouncement1;
  expected[14] = kAnnouncement2;
  expected[15] = kAnnouncement3;
  expected[18] = " HHH";  // the last progress row, of the common pass
  expected[21] = "Upload completed...      Download completed...     Common completed...";
  expected[23] = "Send money, the kids need new shoes!";
  for (int row = 1; row <= PtyScreen::kRows; ++row) {
    EXPECT_EQ(screen().row(row), expected[row]) << "row " << row << "\n" << screen().dump();
  }
  EXPECT_EQ(screen().cursor().row, 24);
  EXPECT_EQ(screen().cursor().column, 1);
}

// The error report's address: the code base, then the number of the failing step.
struct ReportAddress {
  std::string codeBase;
  std::string callSite;
};

class ErrorReportTest : public ScreenTest {
 protected:
  static constexpr std::string_view kFileNotFoundText =
      "File not found in module TWOLIST  at address ";

  // Types the two names, waits for the key prompt, checks the rows of the ending and returns the
  // address that the report line shows.
  ReportAddress runToTheReport(std::string_view name1, std::string_view name2) {
    start();
    EXPECT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
    screen().send(std::string(name1) + "\r");
    EXPECT_TRUE(promptWaits(12, kPrompt2)) << screen().dump();
    screen().send(std::string(name2) + "\r");
    EXPECT_TRUE(rowShows(21, kKeyPrompt)) << screen().dump();

    // The report's leading line end leaves row 18 empty; the key prompt's leaves row 20 empty.
    EXPECT_EQ(screen().row(17), kAnnouncement3) << screen().dump();
    EXPECT_EQ(screen().row(18), "");
    EXPECT_EQ(screen().row(20), "");
    EXPECT_FALSE(screen().cursor().visible) << "the key prompt waits with the cursor hidden";

    const std::string report = screen().row(19);
    std::smatch parts;
    static const std::regex address("([0-9A-F]{4}):([0-9A-F]{4})");
    const bool textMatches = report.starts_with(kFileNotFoundText);
    const std::string rest = textMatches ? report.substr(kFileNotFoundText.size()) : "";
    if (!textMatches || !std::regex_match(rest, parts, address)) {
      ADD_FAILURE() << "report line: \"" << report << "\"\n" << screen().dump();
      return {};
    }
    return {parts[1], parts[2]};
  }
};

TEST_F(ErrorReportTest, MissingListingEndsWithReportKeyPromptAndItsNumberAsStatus) {
  const ReportAddress first = runToTheReport("missing.lst", "board.lst");
  EXPECT_EQ(first.codeBase + ":" + first.callSite, reportAddress(callsite::kUpload.openListing1));
  EXPECT_TRUE(pressUntilClosed("x")) << screen().dump();
  EXPECT_EQ(screen().waitForExit(), kFileNotFound);
  EXPECT_TRUE(screen().cursor().visible);
  EXPECT_EQ(screen().cursor().shape, CursorShape::block);

  // Listing 2 missing: the same code base, a different step.
  dir_.write("mine.lst", "AAA.GIF\r\nBBB.GIF\r\n");
  const ReportAddress second = runToTheReport("mine.lst", "missing.lst");
  EXPECT_EQ(second.codeBase, first.codeBase);
  EXPECT_NE(second.callSite, first.callSite);
  EXPECT_EQ(second.codeBase + ":" + second.callSite, reportAddress(callsite::kUpload.openListing2));
}

}  // namespace
}  // namespace twolist
