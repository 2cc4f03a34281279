// One whole run on the terminal: the reports, the progress row blanked between pairs, the
// completion row and the closing message, exit status 0.

#include <string>

#include "tests/screen/screen_test.h"

namespace twolist {
namespace {

using WholeRunTest = ScreenTest;

TEST_F(WholeRunTest, ShortLastProgressRowLeavesNothingOfTheLongOnesBefore) {
  // Every pass reports long keys before the common pass shows the short key X last.
  dir_.write("mine.lst", "LONGNAM1.GIF\r\nX.GIF\r\nZZZZZZZZ.GIF\r\n");
  dir_.write("board.lst", "LONGNAM2.GIF\r\nX.GIF\r\nYYYYYYYY.GIF\r\n");
  start();
  typeBothNames("mine.lst", "board.lst");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(screen().waitForExit(), 0) << screen().dump();

  // The closing lines moved everything up by two rows: the progress row stands on row 18.
  EXPECT_EQ(screen().row(15), kAnnouncement3) << screen().dump();
  EXPECT_EQ(screen().row(16), "");
  EXPECT_EQ(screen().row(17), "");
  EXPECT_EQ(screen().row(18), " X") << screen().dump();
  EXPECT_EQ(screen().row(19), "");
  EXPECT_EQ(screen().row(20), "");
  EXPECT_EQ(screen().row(21),
            "Upload completed...      Download completed...     Common completed...");
  EXPECT_EQ(screen().row(22), "");
  EXPECT_EQ(screen().row(23), "Send money, the kids need new shoes!");
  EXPECT_EQ(screen().row(24), "");
  EXPECT_EQ(screen().row(25), "");
  EXPECT_EQ(screen().cursor().row, 24);
  EXPECT_EQ(screen().cursor().column, 1);

  EXPECT_EQ(dir_.read("UL.DAT"), "LONGNAM1.GIF\r\nZZZZZZZZ.GIF\r\n");
  EXPECT_EQ(dir_.read("DL.DAT"), "LONGNAM2.GIF\r\nYYYYYYYY.GIF\r\n");
  EXPECT_EQ(dir_.read("COMMON.DAT"), "X.GIF\r\n");
}

TEST_F(WholeRunTest, NamesGivenStandAtTheirPromptsAndAWarningFollowsTheScreen) {
  // The board's listing in directory form: its padded names match nothing.
  dir_.write("mine.lst", "BEACH.GIF\r\nSUNSET.GIF\r\n");
  dir_.write("board.lst", "BEACH    GIF\r\nSUNSET   GIF\r\n");
  start({}, {"mine.lst", "board.lst"});
  ASSERT_EQ(screen().waitForExit(), 0) << screen().dump();

  // The warning stands below the closing message, which stands 14 rows below the first prompt.
  int closing = 25;
  while (closing > 1 && screen().row(closing) != "Send money, the kids need new shoes!") --closing;
  ASSERT_GT(closing, 14) << "no closing message where it belongs\n" << screen().dump();
  EXPECT_EQ(screen().row(closing - 14), promptRow(kPrompt1, "mine.lst")) << screen().dump();
  EXPECT_EQ(screen().row(closing - 13), promptRow(kPrompt2, "board.lst")) << screen().dump();
  EXPECT_TRUE(screen().row(closing + 1).starts_with("twolist: board.lst: names padded with"))
      << screen().dump();
  EXPECT_EQ(dir_.read("COMMON.DAT"), "");
}

}  // namespace
}  // namespace twolist
