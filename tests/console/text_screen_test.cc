/*
 * Checks scrollUp and lineEnd of TextScreen by giving each row its own letter in column 1 and
 * reading that column back as one string, so that a scroll shows as letters moved one place to the
 * left.
 */
#include "runtime/console/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace twolist {
namespace {

using host::kScreenRows;

// Column 1 of every row holds a letter of its own: 'a' on row 1 to 'y' on row 25.
TextScreen letteredScreen() {
  TextScreen screen;
  for (int r = 1; r <= kScreenRows; ++r) {
    screen.setCell(r, 1, static_cast<std::uint8_t>('a' + r - 1));
  }
  return screen;
}

std::string firstColumn(const TextScreen& screen) {
  std::string column;
  for (int r = 1; r <= kScreenRows; ++r) {
    column.push_back(static_cast<char>(screen.cells().at(r, 1)));
  }
  return column;
}

TEST(TextScreenTest, ScrollMovesTheRowsUpToItsBottomOnly) {
  TextScreen window = letteredScreen();
  window.scrollUp(TextScreen::kWindowBottom);
  // Rows 2 to 24 move up one and row 24 is left blank, which is the gap before 'y'; row 25 lies
  // below the window and keeps its letter.
  EXPECT_EQ(firstColumn(window), "bcdefghijklmnopqrstuvwx y");

  TextScreen whole = letteredScreen();
  whole.scrollUp(kScreenRows);
  EXPECT_EQ(firstColumn(whole), "bcdefghijklmnopqrstuvwxy ");
}

TEST(TextScreenTest, LineEndScrollsTheWindowFromItsLastRowAndFromRowTwentyFive) {
  struct Case {
    int row;
    int rowAfter;
    const char* firstColumn;
  };
  const Case cases[] = {
      {23, 24, "abcdefghijklmnopqrstuvwxy"},
      {24, 24, "bcdefghijklmnopqrstuvwx y"},
      {25, 24, "bcdefghijklmnopqrstuvwx y"},  // row 25 itself stays
  };
  for (const Case& c : cases) {
    TextScreen screen = letteredScreen();
    // The cursor starts one past column 80, and lineEnd has to bring it back to 1 from there.
    screen.moveTo(c.row, 81);
    screen.lineEnd();
    EXPECT_EQ(screen.row(), c.rowAfter) << "from row " << c.row;
    EXPECT_EQ(screen.column(), 1) << "from row " << c.row;
    EXPECT_EQ(firstColumn(screen), c.firstColumn) << "from row " << c.row;
  }
}

}  // namespace
}  // namespace twolist
