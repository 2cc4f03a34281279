// Terminals that never answer the start-up queries, and terminals that answer oddly: the keys the
// user types reach the prompt as typed, and no byte of an answer does.

#include <chrono>
#include <string>
#include <thread>

#include "tests/screen/screen_test.h"

namespace twolist {
namespace {

using namespace std::chrono_literals;

class TerminalAnswersTest : public ScreenTest {
 protected:
  static TerminalSetup answeringNothing() {
    TerminalSetup setup;
    setup.answersQueries = false;
    return setup;
  }
  // A pause longer than an answer may fall silent, after which the bytes of an answer cut
  // short are dropped and the next ones are keys. Only a lower bound: a longer one changes
  // nothing.
  static void pauseLongerThanAnAnswersSilence() { std::this_thread::sleep_for(250ms); }
  bool firstPromptShows(std::string_view typed) { return promptWaits(11, kPrompt1, typed); }
};

// While the answers are awaited in vain (five seconds), Esc and a key typed after it, or
// quickly with it (Alt-P), are Esc and that key; an answer string that never ends is dropped;
// Ctrl-C breaks whatever came before it.
TEST_F(TerminalAnswersTest, ATerminalThatNeverAnswers) {
  writeExampleListings();
  dir_.write("PICS.LST", std::string(WorkedExample::kMine));
  start(answeringNothing());
  ASSERT_TRUE(firstPromptShows("")) << screen().dump();
  screen().send("x");
  ASSERT_TRUE(firstPromptShows("x")) << screen().dump();
  screen().send("\x1b");
  ASSERT_TRUE(firstPromptShows("")) << "a lone Esc erases the line\n" << screen().dump();
  screen().send("P");
  ASSERT_TRUE(firstPromptShows("P")) << screen().dump();
  screen().send("ICS");
  ASSERT_TRUE(firstPromptShows("PICS")) << screen().dump();
  screen().send("\x1bP");  // Alt-P, or Esc and P typed quickly
  ASSERT_TRUE(firstPromptShows("P")) << screen().dump();
  screen().send("\x1bP1$r2 q");  // an answer string that never ends
  pauseLongerThanAnAnswersSilence();
  screen().send("ICS.LST\r");
  ASSERT_TRUE(promptWaits(12, kPrompt2)) << screen().dump();
  EXPECT_EQ(screen().row(11), promptRow(kPrompt1, "PICS.LST"));
  screen().send("board.lst\r");
  EXPECT_EQ(screen().waitForExit(), 0) << screen().dump();
  WorkedExample::expectReports(dir_);
  EXPECT_EQ(screen().bells(), 0) << "no byte was refused as a key";

  start(answeringNothing());
  ASSERT_TRUE(firstPromptShows("")) << screen().dump();
  screen().send("ab");
  ASSERT_TRUE(firstPromptShows("ab")) << screen().dump();
  screen().send("\x1bP");
  screen().send("\x03");
  ASSERT_TRUE(rowShows(12, kKeyPrompt)) << screen().dump();
  EXPECT_EQ(screen().row(11), promptRow(kPrompt1, "P*Break*"));
  ASSERT_TRUE(pressUntilClosed("q")) << screen().dump();
  EXPECT_EQ(screen().waitForExit(), 130);
}

// Answers in the forms terminals send besides the asked ones, some cut short, some late and in
// pieces: none of their bytes is typed or refused, and the cursor's shape they tell (in 8-bit
// form) is given back at the end.
TEST_F(TerminalAnswersTest, ATerminalThatAnswersOddly) {
  writeExampleListings();
  start(answeringNothing());
  ASSERT_TRUE(screen().waitFor([&] {
    return screen().received().find("\x1bP$q q\x1b\\\x1b[c") != std::string::npos;
  })) << "the program never asked";
  screen().send("\x1b]11;rgb:0000/0000/0000\x07");  // an OSC answer before the others
  screen().send(
      "\x90"
      "1$r6 q\x9c");          // the cursor's style, a steady bar, in 8-bit form
  screen().send("\x1b[?62");  // a control sequence cut short before its final byte
  screen().send("\x9b?6");    // the device attributes in 8-bit form, in two pieces
  screen().send("2;22c");
  ASSERT_TRUE(firstPromptShows("")) << screen().dump();
  screen().send("mine.lst\r");
  ASSERT_TRUE(promptWaits(12, kPrompt2)) << screen().dump();
  EXPECT_EQ(screen().row(11), promptRow(kPrompt1, "mine.lst"));
  screen().send("board.lst\r");
  EXPECT_EQ(screen().waitForExit(), 0) << screen().dump();
  WorkedExample::expectReports(dir_);
  EXPECT_EQ(screen().bells(), 0) << "a byte of an answer was refused as a key";
  const CursorState cursor = screen().cursor();
  EXPECT_EQ(cursor.shape, CursorShape::bar);
  EXPECT_FALSE(cursor.blinking);
}

}  // namespace
}  // namespace twolist
