// The terminal is handed back to the shell exactly as it was found, whatever the ending: its
// mode, and its keys, which send the forms of keypad transmit mode only while the run has it.

#include <ostream>
#include <string>

#include "tests/screen/screen_test.h"

namespace twolist {
namespace {

struct EndingCase {
  const char* name;
  bool byBreak;        // Ctrl-C at the first prompt and a key; otherwise both names are typed
  const char* status;  // as the shell's $? prints it
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

const EndingCase kEndings[] = {
    {"NormalEnd", false, "0\n"},
    {"Break", true, "130\n"},
};

class TerminalModeTest : public ScreenTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(TerminalModeTest, ModeIsRestoredAtTheEnd) {
  writeExampleListings();
  startInShell("stty -g >before; \"$BIN\"; echo $? >status; stty -g >after");
  ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
  EXPECT_EQ(screen().keypadMode(), PtyScreen::KeypadMode::transmit);
  if (GetParam().byBreak) {
    screen().send("abc\x03");
    ASSERT_TRUE(rowShows(12, kKeyPrompt)) << screen().dump();
    ASSERT_TRUE(pressUntilClosed("x")) << screen().dump();
  } else {
    screen().send("mine.lst\r");
    ASSERT_TRUE(promptWaits(12, kPrompt2)) << screen().dump();
    screen().send("board.lst\r");
  }
  ASSERT_EQ(screen().waitForExit(), 0) << screen().dump();
  ASSERT_TRUE(dir_.holds("after")) << screen().dump();
  EXPECT_EQ(dir_.read("status"), GetParam().status);
  EXPECT_FALSE(dir_.read("before").empty());
  EXPECT_EQ(dir_.read("after"), dir_.read("before"));
  EXPECT_EQ(screen().keypadMode(), PtyScreen::KeypadMode::usual);
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalModeTest, ::testing::ValuesIn(kEndings),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace twolist
