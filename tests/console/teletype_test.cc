#include "runtime/console/teletype.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_terminal.h"
#include "tests/support/screen_text.h"

namespace twolist {
namespace {

TEST(TeletypeTest, GlyphPastColumnEightyGoesOnToTheNextRowAndScrollsFromRowTwentyFive) {
  TextScreen screen;
  fakes::FakeDisplay display;
  Teletype teletype(screen, display);
  screen.moveTo(24, 71);
  teletype.write(std::string(10, 'a') + std::string(80, 'b') + "cd");
  // 'a' fills row 24, the b's row 25; the wrap before 'c' scrolled all 25 rows.
  EXPECT_EQ(rowText(screen.cells(), 23), std::string(70, ' ') + std::string(10, 'a'));
  EXPECT_EQ(rowText(screen.cells(), 24), std::string(80, 'b'));
  EXPECT_EQ(rowText(screen.cells(), 25), "cd");
  EXPECT_EQ(screen.row(), 24);  // no CR LF: the cursor was left where it was
  EXPECT_EQ(screen.column(), 71);

  teletype.write("\r");
  teletype.write("\n");  // a CR and an LF in two writes are no CR LF
  EXPECT_EQ(screen.column(), 71);
  teletype.followCursor();
  teletype.write("e\a");
  EXPECT_EQ(screen.cells().at(24, 71), 'e');
  EXPECT_EQ(display.bells, 1);
}

}  // namespace
}  // namespace twolist
