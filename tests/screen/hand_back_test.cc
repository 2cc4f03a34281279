// The terminal handed back to the shell: the shell's first output starts on a row of its own
// below everything the run wrote, and the cursor has the shape the user had before the run.

#include <ostream>
#include <string>

#include "runtime/errors/error_number.h"
#include "tests/screen/screen_test.h"

namespace twolist {
namespace {

class HandBackTest : public ScreenTest {
 protected:
  // The row where the cursor waits visibly after prompt and typed; 0 when it never does.
  int promptWaitsAnywhere(std::string_view prompt, std::string_view typed = "") {
    int row = 0;
    screen().waitFor([&] {
      const CursorState c = screen().cursor();
      if (!c.visible || screen().row(c.row) != promptRow(prompt, typed)) return false;
      row = c.row;
      return true;
    });
    return row;
  }
  // Entries refused with "Redo from start", each moving the prompt three rows down. Keys are
  // taken in the order sent, so a wait that ends on the prompt before is harmless.
  void refuse(int times) {
    for (int i = 0; i < times; ++i) {
      ASSERT_NE(promptWaitsAnywhere(kPrompt1), 0) << screen().dump();
      screen().send("a,b\r");
    }
  }
  // The row the shell printed "rc=<status>" on, 0 when it never did.
  int shellRow() {
    int row = 0;
    screen().waitFor([&] {
      for (int r = 1; r <= screen().rows() && row == 0; ++r) {
        if (screen().row(r).find("rc=") != std::string::npos) row = r;
      }
      return row != 0;
    });
    return row;
  }
};

struct EndingCase {
  const char* name;
  int refused;   // entries refused first, which bring the prompt to the bottom
  bool keyLine;  // Ctrl-T switches the key line on at the first prompt
  bool byBreak;  // "abc" and Ctrl-C at the first prompt; otherwise listing 1 is missing
  int status;    // the shell's $? after the run
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

const EndingCase kEndings[] = {
    {"ErrorAtTheBottom", 5, false, false, kFileNotFound},
    {"BreakAtTheBottom", 5, false, true, 130},
    {"ErrorWithTheKeyLineOn", 5, true, false, kFileNotFound},
    {"BreakWithTheKeyLineOn", 5, true, true, 130},
    {"ErrorHalfWayDown", 0, false, false, kFileNotFound},
};

class ShellRowTest : public HandBackTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(ShellRowTest, ShellStartsBelowTheKeyPromptAndCoversNothing) {
  const EndingCase& c = GetParam();
  // Standard error, which names the missing listing after the run, goes elsewhere: the rows
  // looked at are the program's own and the shell's.
  startInShell("\"$BIN\" 2>/dev/null; printf 'rc=%s' $?");
  refuse(c.refused);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(promptWaitsAnywhere(kPrompt1), 0) << screen().dump();
  if (c.keyLine) {
    screen().send("\x14");
    ASSERT_TRUE(rowShows(25,
                         "1       2       3       4       5       6       7       8       9"
                         "       10"))
        << screen().dump();
  }
  if (c.byBreak) {
    screen().send("abc\x03");
  } else {
    screen().send("missing.lst\r");
    ASSERT_NE(promptWaitsAnywhere(kPrompt2), 0) << screen().dump();
    screen().send("x\r");
  }
  ASSERT_TRUE(screen().waitFor([&] { return screen().rowShowing(kKeyPrompt) != 0; }))
      << screen().dump();
  ASSERT_TRUE(pressUntilClosed("q")) << screen().dump();
  ASSERT_EQ(screen().waitForExit(), 0) << screen().dump();

  const int keyPrompt = screen().rowShowing(kKeyPrompt);
  ASSERT_NE(keyPrompt, 0) << "the shell wrote over the key prompt\n" << screen().dump();
  EXPECT_EQ(shellRow(), keyPrompt + 1) << screen().dump();
  EXPECT_EQ(screen().row(keyPrompt + 1), "rc=" + std::to_string(c.status)) << screen().dump();
  // The key prompt follows "*Break*" on the next row, and the report after an empty row.
  if (c.byBreak) {
    EXPECT_EQ(screen().row(keyPrompt - 1), promptRow(kPrompt1, "abc*Break*")) << screen().dump();
  } else {
    EXPECT_EQ(screen().row(keyPrompt - 1), "");
    EXPECT_TRUE(
        screen().row(keyPrompt - 2).starts_with("File not found in module TWOLIST  at address "))
        << screen().dump();
  }
  for (int r = 1; r <= screen().rows(); ++r) {
    EXPECT_EQ(screen().row(r).find("8       9"), std::string::npos)
        << "the key labels mixed with the ending on row " << r << "\n"
        << screen().dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, ShellRowTest, ::testing::ValuesIn(kEndings),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(HandBackTest, WithOutputRedirectedTheShellStartsBelowTheTypedText) {
  startInShell("\"$BIN\" >out; printf 'rc=%s' $?");
  // The prompt goes to the file; the typed text shows on the terminal, where the entry waits
  // with its underline cursor.
  ASSERT_TRUE(screen().waitFor([&] {
    return screen().cursor().visible && screen().cursor().shape == CursorShape::underline;
  })) << screen().dump();
  const int row = screen().cursor().row;
  screen().send("abc");
  ASSERT_TRUE(rowShows(row, "abc")) << screen().dump();
  screen().send("\x03");
  ASSERT_EQ(screen().waitForExit(), 0) << screen().dump();
  EXPECT_EQ(screen().row(row), "abc");
  EXPECT_EQ(shellRow(), row + 1) << screen().dump();
  EXPECT_EQ(screen().row(row + 1), "rc=130");
  EXPECT_TRUE(dir_.read("out").ends_with(std::string(kPrompt1) + "? *Break*"));
}

// A terminal whose user had a steady bar, a shape the program never uses itself.
TerminalSetup withASteadyBar(bool answersStatusQueries) {
  TerminalSetup setup;
  setup.answersStatusQueries = answersStatusQueries;
  setup.before = "\x1b[6 q";
  return setup;
}

TEST_F(HandBackTest, TheCursorGetsBackTheShapeTheTerminalTold) {
  writeExampleListings();
  start(withASteadyBar(true));
  ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();  // the answers typed nothing
  EXPECT_EQ(screen().cursor().shape, CursorShape::underline);
  screen().send("mine.lst\r");
  ASSERT_TRUE(promptWaits(12, kPrompt2)) << screen().dump();
  screen().send("board.lst\r");
  ASSERT_EQ(screen().waitForExit(), 0) << screen().dump();
  const CursorState cursor = screen().cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.shape, CursorShape::bar);
  EXPECT_FALSE(cursor.blinking);
}

// With both names given no key is read before the error's key prompt: the answers still wait
// among the keys that the prompt discards, and still tell the shape.
TEST_F(HandBackTest, TheShapeToldIsGivenBackWhenNoKeyWasReadBeforeTheKeyPrompt) {
  start(withASteadyBar(true), {"missing.lst", "board.lst"});
  ASSERT_TRUE(screen().waitFor([&] { return screen().rowShowing(kKeyPrompt) != 0; }))
      << screen().dump();
  ASSERT_TRUE(pressUntilClosed("q")) << screen().dump();
  EXPECT_EQ(screen().waitForExit(), kFileNotFound);
  const CursorState cursor = screen().cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.shape, CursorShape::bar);
  EXPECT_FALSE(cursor.blinking);
}

// With standard output redirected the terminal on standard input is still the one asked, and
// its answer still gives the cursor its shape back.
TEST_F(HandBackTest, WithOutputRedirectedTheCursorGetsBackTheShapeTheTerminalTold) {
  TerminalSetup setup = withASteadyBar(true);
  startInShell("\"$BIN\" >out; printf 'rc=%s' $?", setup);
  ASSERT_TRUE(screen().waitFor([&] {
    return screen().cursor().visible && screen().cursor().shape == CursorShape::underline;
  })) << screen().dump();
  screen().send("abc\x03");
  ASSERT_EQ(screen().waitForExit(), 0) << screen().dump();
  EXPECT_NE(shellRow(), 0) << screen().dump();
  const CursorState cursor = screen().cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.shape, CursorShape::bar);
  EXPECT_FALSE(cursor.blinking);
}

// Started with standard output closed, the program's output goes nowhere: the terminal it opens
// must not take the closed descriptor's number and with it the redirected transcript.
TEST_F(HandBackTest, AClosedStandardOutputSendsNothingToTheTerminal) {
  writeExampleListings();
  startInShell("\"$BIN\" >&-; printf 'rc=%s' $?");
  ASSERT_TRUE(screen().waitFor([&] {
    return screen().cursor().visible && screen().cursor().shape == CursorShape::underline;
  })) << screen().dump();
  screen().send("mine.lst\rboard.lst\r");
  ASSERT_EQ(screen().waitForExit(), 0) << screen().dump();
  const int shell = shellRow();
  ASSERT_NE(shell, 0) << screen().dump();
  EXPECT_EQ(screen().row(shell), "rc=0") << screen().dump();
  EXPECT_EQ(screen().received().find(kAnnouncement1), std::string::npos) << screen().dump();
  WorkedExample::expectReports(dir_);
}

TEST_F(HandBackTest, ATerminalThatDoesNotTellGetsItsDefaultShape) {
  start(withASteadyBar(false));
  ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
  screen().send("abc\x03");
  ASSERT_TRUE(rowShows(12, kKeyPrompt)) << screen().dump();
  ASSERT_TRUE(pressUntilClosed("q")) << screen().dump();
  EXPECT_EQ(screen().waitForExit(), 130);
  // CSI 0 SP q: libvterm's default, a blinking block.
  const CursorState cursor = screen().cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.shape, CursorShape::block);
  EXPECT_TRUE(cursor.blinking);
}

}  // namespace
}  // namespace twolist
