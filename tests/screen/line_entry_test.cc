// Typing and editing a name at the first prompt with the keys a terminal really sends.

#include <ostream>
#include <string>
#include <vector>

#include "tests/screen/screen_test.h"

namespace twolist {
namespace {

// One key press or typed text, then what the prompt row shows once the program waits again.
struct EditStep {
  std::string bytes;              // sent as they are, when key is VTERM_KEY_NONE
  VTermKey key = VTERM_KEY_NONE;  // otherwise what the terminal sends for this key
  VTermModifier modifiers = VTERM_MOD_NONE;
  std::string text;  // the text after "? "
  int column = 0;    // the cursor's column on row 11
  CursorShape shape = CursorShape::underline;
};

EditStep typed(std::string bytes, std::string text, int column,
               CursorShape shape = CursorShape::underline) {
  return {std::move(bytes), VTERM_KEY_NONE, VTERM_MOD_NONE, std::move(text), column, shape};
}
EditStep pressed(VTermKey key, std::string text, int column,
                 CursorShape shape = CursorShape::underline) {
  return {"", key, VTERM_MOD_NONE, std::move(text), column, shape};
}
EditStep ctrl(VTermKey key, std::string text, int column) {
  return {"", key, VTERM_MOD_CTRL, std::move(text), column, CursorShape::underline};
}

struct EditCase {
  const char* name;
  std::vector<EditStep> steps;
  const char* stty = nullptr;  // the terminal's settings, changed by stty before the run
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// The text starts in column 36, right after "? ".
const EditCase kEditCases[] = {
    {"InsertModeInsertsUnderABlockCursor",
     {typed("abcd", "abcd", 40), pressed(VTERM_KEY_LEFT, "abcd", 39),
      pressed(VTERM_KEY_LEFT, "abcd", 38), typed("X", "abXd", 39),
      pressed(VTERM_KEY_INS, "abXd", 39, CursorShape::block),
      typed("YZ", "abXYZd", 41, CursorShape::block),
      // Left switches insert mode off again: the next byte replaces.
      pressed(VTERM_KEY_LEFT, "abXYZd", 40), typed("Q", "abXYQd", 41)}},
    {"HomeEndDelAndBackspace",
     {typed("hello", "hello", 41), pressed(VTERM_KEY_HOME, "hello", 36),
      pressed(VTERM_KEY_DEL, "ello", 36), pressed(VTERM_KEY_END, "ello", 40),
      pressed(VTERM_KEY_BACKSPACE, "ell", 39), pressed(VTERM_KEY_HOME, "ell", 36),
      // At the start of a text Backspace deletes the byte under the cursor.
      pressed(VTERM_KEY_BACKSPACE, "ll", 36)}},
    {"CtrlArrowsMoveByWords",
     {typed("one two.three", "one two.three", 49), ctrl(VTERM_KEY_LEFT, "one two.three", 44),
      ctrl(VTERM_KEY_LEFT, "one two.three", 40), ctrl(VTERM_KEY_LEFT, "one two.three", 36),
      ctrl(VTERM_KEY_RIGHT, "one two.three", 40), ctrl(VTERM_KEY_RIGHT, "one two.three", 44),
      ctrl(VTERM_KEY_RIGHT, "one two.three", 49)}},
    {"EscErasesTheWholeText",
     {typed("abc", "abc", 39), typed("\x1b", "", 36), typed("d", "d", 37),
      pressed(VTERM_KEY_INS, "d", 37, CursorShape::block),
      // Esc also switches insert mode off.
      pressed(VTERM_KEY_ESCAPE, "", 36)}},
    {"EscAndALetterInOneRead",
     // As tmux and screen send Esc and a key typed within their escape time.
     {typed("QQ", "QQ", 38), typed("\x1bM", "M", 37), typed("YFILES.LST", "MYFILES.LST", 47)}},
    {"BackspaceWithNoEraseCharacterSet",
     {typed("abc", "abc", 39), pressed(VTERM_KEY_BACKSPACE, "ab", 38), typed("\x7f", "a", 37),
      typed("\x08", "", 36)},
     "erase undef"},
    {"SequencesOfOtherTerminals",
     {typed("abc", "abc", 39), typed("\x1b[1~", "abc", 36), typed("\x1b[4~", "abc", 39),
      typed("\x1bOD", "abc", 38), typed("\x1b[7~", "abc", 36), typed("\x1b[8~", "abc", 39),
      typed("\x1b[D", "abc", 38), typed("\x1b[H", "abc", 36), typed("\x1b[F", "abc", 39),
      typed("\x1b[1;5D", "abc", 36), typed("\x1b[3~", "bc", 36)}},
};

class LineEntryTest : public ScreenTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEntryTest, EachKeyShowsItsEffect) {
  if (GetParam().stty != nullptr) {
    startInShell(std::string("stty ") + GetParam().stty + " && exec \"$BIN\"");
  } else {
    start();
  }
  ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
  int stepNumber = 0;
  for (const EditStep& step : GetParam().steps) {
    ++stepNumber;
    if (step.key == VTERM_KEY_NONE) {
      screen().send(step.bytes);
    } else {
      screen().press(step.key, step.modifiers);
    }
    const bool shown = screen().waitFor([&] {
      const CursorState c = screen().cursor();
      return screen().row(11) == promptRow(kPrompt1, step.text) && c.visible && c.row == 11 &&
             c.column == step.column && c.shape == step.shape;
    });
    ASSERT_TRUE(shown) << "step " << stepNumber << ": expected \"" << step.text
                       << "\" with the cursor in column " << step.column
                       << (step.shape == CursorShape::block ? " (block)" : " (underline)") << "\n"
                       << screen().dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, LineEntryTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& param) { return std::string(param.param.name); });

using LineLimitTest = ScreenTest;

TEST_F(LineLimitTest, The256thByteIsRefusedWithABeep) {
  start();
  ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
  std::string text;
  for (int i = 0; i < 255; ++i) text += static_cast<char>('0' + i % 10);
  screen().send(text);  // arrives as one paste
  // 45 bytes after the prompt on row 11, 80 on rows 12 and 13, the last 50 on row 14.
  const auto fullTextShown = [&] {
    const CursorState c = screen().cursor();
    return screen().row(14) == text.substr(205) && c.row == 14 && c.column == 51 && c.visible;
  };
  ASSERT_TRUE(screen().waitFor(fullTextShown)) << screen().dump();
  EXPECT_EQ(screen().row(11), promptRow(kPrompt1, text.substr(0, 45)));
  EXPECT_EQ(screen().row(12), text.substr(45, 80));
  EXPECT_EQ(screen().row(13), text.substr(125, 80));

  const int bellsBefore = screen().bells();
  screen().send("Z");
  ASSERT_TRUE(screen().waitFor([&] { return screen().bells() > bellsBefore; }))
      << "no beep for the 256th byte\n"
      << screen().dump();
  EXPECT_TRUE(fullTextShown()) << screen().dump();

  // Room for one byte again: the refused Z did not linger, the new one is taken.
  screen().press(VTERM_KEY_BACKSPACE);
  ASSERT_TRUE(screen().waitFor([&] {
    return screen().row(14) == text.substr(205, 49) && screen().cursor().column == 50;
  })) << screen().dump();
  screen().send("Z");
  ASSERT_TRUE(screen().waitFor([&] {
    return screen().row(14) == text.substr(205, 49) + "Z" && screen().cursor().column == 51;
  })) << screen().dump();
}

using RedoFromStartTest = ScreenTest;

TEST_F(RedoFromStartTest, TwoItemsAreRefusedAndThePromptComesAgain) {
  start();
  ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
  screen().send("a,b\r");
  ASSERT_TRUE(promptWaits(14, kPrompt1)) << screen().dump();
  EXPECT_EQ(screen().row(11), promptRow(kPrompt1, "a,b"));
  EXPECT_EQ(screen().row(12), "");
  EXPECT_EQ(screen().row(13), "Redo from start");
  EXPECT_EQ(screen().cursor().column, 36);

  screen().send("x\r");
  ASSERT_TRUE(promptWaits(15, kPrompt2)) << screen().dump();
  EXPECT_EQ(screen().row(14), promptRow(kPrompt1, "x"));
}

}  // namespace
}  // namespace twolist
