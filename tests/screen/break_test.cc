// Ctrl-C at a prompt: "*Break*" after the typed text, the key prompt, exit status 130.

#include "tests/screen/screen_test.h"

namespace twolist {
namespace {

using BreakTest = ScreenTest;

TEST_F(BreakTest, CtrlCEndsWithBreakAfterTheTextAndTheKeyPrompt) {
  start();
  ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
  screen().send("abc");
  ASSERT_TRUE(promptWaits(11, kPrompt1, "abc")) << screen().dump();
  screen().send("\x03");

  ASSERT_TRUE(rowShows(12, kKeyPrompt)) << screen().dump();
  EXPECT_EQ(screen().row(11), promptRow(kPrompt1, "abc*Break*"));
  EXPECT_FALSE(screen().cursor().visible) << "the key prompt waits with the cursor hidden";

  ASSERT_TRUE(pressUntilClosed("q")) << screen().dump();
  EXPECT_EQ(screen().waitForExit(), 130);
  // The key is neither echoed nor taken as text; the cursor is back below the key prompt.
  EXPECT_EQ(screen().row(11), promptRow(kPrompt1, "abc*Break*"));
  EXPECT_EQ(screen().row(12), kKeyPrompt);
  EXPECT_EQ(screen().row(13), "");
  const CursorState cursor = screen().cursor();
  EXPECT_EQ(cursor.row, 13);
  EXPECT_EQ(cursor.column, 1);
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.shape, CursorShape::block);
}

TEST_F(BreakTest, CtrlCInInsertModeStillEndsTheRun) {
  // The break is taken with the cursor drawn as a block, after text typed in the middle.
  start();
  ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
  screen().send("ac");
  screen().press(VTERM_KEY_LEFT);
  screen().press(VTERM_KEY_INS);
  screen().send("b");
  ASSERT_TRUE(screen().waitFor([&] {
    return screen().row(11) == promptRow(kPrompt1, "abc") &&
           screen().cursor().shape == CursorShape::block && screen().cursor().column == 38;
  })) << screen().dump();
  screen().send("\x03");
  ASSERT_TRUE(rowShows(12, kKeyPrompt)) << screen().dump();
  // The cursor first moves to the end of the text, so "*Break*" follows the whole of it.
  EXPECT_EQ(screen().row(11), promptRow(kPrompt1, "abc*Break*"));
  ASSERT_TRUE(pressUntilClosed("q")) << screen().dump();
  EXPECT_EQ(screen().waitForExit(), 130);
  EXPECT_EQ(screen().cursor().shape, CursorShape::block);
  EXPECT_TRUE(screen().cursor().visible);
}

}  // namespace
}  // namespace twolist
