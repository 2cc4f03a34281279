/*
 * Feeds keys to a LineEditor and reads back its text, cursor, insert mode and the outcome of press
 * and type. Two parameterised suites cover what key sequences leave behind and where the word keys
 * land; the plain tests cover insert mode, the 255-byte limit and the outcomes. Table rows do not
 * share an editor, but within a row the order of keys matters, because some of them switch insert
 * mode off.
 */
#include "runtime/console/line_editor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace twolist {
namespace {

using host::Key;
using host::KeyName;
using Outcome = LineEditor::Outcome;

// The cast to uint8_t makes b(static_cast<char>(0xFF)) carry 255 even where plain char is signed
// and would hold -1.
Key b(char c) { return Key::ofByte(static_cast<std::uint8_t>(c)); }
Key k(KeyName name) { return Key::named(name); }

// The keys are pressed in order on an empty editor; the other fields are the state after the last
// one. The cursor counts from 0, so past the last byte it equals the text's length.
struct EditCase {
  const char* what;
  std::vector<Key> keys;
  std::string text;
  std::size_t cursor;
  bool insertMode;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the type's
// namespace; a failure then shows the case's name instead of raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.what; }

class LineEditorKeys : public testing::TestWithParam<EditCase> {};

TEST_P(LineEditorKeys, LeaveTextCursorAndInsertMode) {
  const EditCase& c = GetParam();
  LineEditor editor;
  for (const Key& key : c.keys) editor.press(key);
  EXPECT_EQ(editor.text(), c.text);
  EXPECT_EQ(editor.cursor(), c.cursor);
  EXPECT_EQ(editor.insertMode(), c.insertMode);
}

// In the insert row, Left takes the cursor from 2 to 1 and must come before Ins, since Left
// switches insert mode off; 'b' then goes in at 1 and leaves the cursor on 2. Tab fills with
// blanks up to the next multiple of 8: 5 of them from cursor 3, but a full 8 from cursor 8.
INSTANTIATE_TEST_SUITE_P(
    Table, LineEditorKeys,
    testing::Values(
        EditCase{"overwrite replaces",
                 {b('a'), b('b'), b('c'), k(KeyName::home), b('X')},
                 "Xbc",
                 1,
                 false},
        EditCase{"insert inserts, Ins kept by typing",
                 {b('a'), b('c'), k(KeyName::left), k(KeyName::insert), b('b')},
                 "abc",
                 2,
                 true},
        EditCase{"Ctrl-R toggles like Ins", {b('a'), b(18), b(18)}, "a", 1, false},
        EditCase{"Left switches insert off", {b('a'), b(18), k(KeyName::left)}, "a", 0, false},
        EditCase{"Ctrl-] is Left; nothing at start", {b('a'), b(29), b(29)}, "a", 0, false},
        EditCase{"Right at the end types a blank", {b('a'), k(KeyName::right)}, "a ", 2, false},
        EditCase{
            "Ctrl-\\ is Right inside the text", {b('a'), b('b'), b(11), b(28)}, "ab", 1, false},
        EditCase{"Backspace deletes before the cursor",
                 {b('a'), b('b'), b('c'), b(29), b(8)},
                 "ac",
                 1,
                 false},
        EditCase{"Backspace at the start deletes the first byte",
                 {b('a'), b('b'), b(11), b(8)},
                 "b",
                 0,
                 false},
        EditCase{"Backspace on nothing", {b(8)}, "", 0, false},
        EditCase{"Backspace keeps insert mode", {b('a'), b(18), b(8)}, "", 0, true},
        EditCase{"Del deletes under the cursor",
                 {b('a'), b('b'), b(11), k(KeyName::del)},
                 "b",
                 0,
                 false},
        EditCase{"Del at the end does nothing", {b('a'), k(KeyName::del)}, "a", 1, false},
        EditCase{"Home and End", {b('a'), b('b'), k(KeyName::home)}, "ab", 0, false},
        EditCase{"Ctrl-N is End", {b('a'), b('b'), b(11), b(14)}, "ab", 2, false},
        EditCase{"Ctrl-End erases to the end",
                 {b('a'), b('b'), b('c'), b(29), b(29), k(KeyName::ctrlEnd)},
                 "a",
                 1,
                 false},
        EditCase{"Ctrl-E erases to the end", {b('a'), b('b'), b(11), b(5)}, "", 0, false},
        EditCase{"Esc erases everything", {b('a'), b('b'), b(27)}, "", 0, false},
        EditCase{"Ctrl-U erases everything", {b('a'), b(18), b(21)}, "", 0, false},
        EditCase{"Tab at 3 types 5 blanks", {b('a'), b('b'), b('c'), b(9)}, "abc     ", 8, false},
        EditCase{"Tab at 8 types 8 blanks", {b(9), b(9)}, std::string(16, ' '), 16, false},
        EditCase{"Tab keeps insert mode", {b(18), b(9)}, std::string(8, ' '), 8, true},
        EditCase{"Ctrl-J does nothing but insert off", {b('a'), b(18), b(10)}, "a", 1, false},
        EditCase{"F-keys do nothing and keep insert",
                 {b(18), Key::named(KeyName::function, 5)},
                 "",
                 0,
                 true},
        EditCase{"typed control bytes stay in the text",
                 {b(1), b(4), b(127)},
                 "\x01\x04\x7f",
                 3,
                 false}));

struct WordCase {
  const char* text;
  std::size_t from;
  KeyName key;
  std::size_t to;
};
void PrintTo(const WordCase& c, std::ostream* os) {
  *os << (c.key == KeyName::ctrlLeft ? "back" : "forward") << " from " << c.from << " in "
      << c.text;
}

class LineEditorWords : public testing::TestWithParam<WordCase> {};

// Home and then Right bring the cursor to its starting place. This leaves the text alone only
// while from is at most its length, because Right at the end types a blank; the largest here, 12,
// is just that length.
TEST_P(LineEditorWords, MoveToWordStarts) {
  const WordCase& c = GetParam();
  LineEditor editor;
  editor.type(c.text);
  editor.press(k(KeyName::home));
  for (std::size_t i = 0; i < c.from; ++i) editor.press(k(KeyName::right));
  editor.press(k(c.key));
  EXPECT_EQ(editor.cursor(), c.to);
}

// Dots, underscores and blanks part the words. Back from 5 stops at 4, the start of the word
// around the cursor; back from 9, itself a start, goes on to 4. With no start left that way, the
// cursor goes to 0 or to the text's end.
INSTANTIATE_TEST_SUITE_P(Table, LineEditorWords,
                         testing::Values(WordCase{"foo.bar  baz", 12, KeyName::ctrlLeft, 9},
                                         WordCase{"foo.bar  baz", 9, KeyName::ctrlLeft, 4},
                                         WordCase{"foo.bar  baz", 5, KeyName::ctrlLeft, 4},
                                         WordCase{"  foo", 2, KeyName::ctrlLeft, 0},
                                         WordCase{"foo.bar  baz", 0, KeyName::ctrlRight, 4},
                                         WordCase{"foo.bar  baz", 5, KeyName::ctrlRight, 9},
                                         WordCase{"foo.bar  baz", 9, KeyName::ctrlRight, 12},
                                         WordCase{"a_b", 0, KeyName::ctrlRight, 2}));

// The insertMode column of the key table: with insertMode on, each key either switches it off
// before it acts or keeps it.
TEST(LineEditorTest, EachKeySwitchesInsertModeOffOrKeepsIt) {
  struct Group {
    bool kept;
    std::vector<Key> keys;  // a named key is followed by its control byte, where it has one
  };
  const Group groups[] = {
      {false,
       {b(13), k(KeyName::left), b(29), k(KeyName::right), b(28), k(KeyName::ctrlLeft), b(2),
        k(KeyName::ctrlRight), b(6), k(KeyName::home), b(11), k(KeyName::end), b(14),
        k(KeyName::ctrlEnd), b(5), b(27), b(21), b(10)}},
      {true,
       {b(8), k(KeyName::del), b(9), b(20), Key::named(KeyName::function, 12), k(KeyName::up),
        k(KeyName::alt), b(7), b(12), b(30), b(31), k(KeyName::ctrlUp), k(KeyName::ignored), b(1),
        b('z')}},
  };
  for (const Group& group : groups) {
    for (const Key& key : group.keys) {
      LineEditor editor;
      editor.type("abc");
      // Left comes before Ins because it would switch insert mode off again. It also puts the
      // cursor on 2, inside "abc", so that the Right key under test moves instead of typing a
      // blank.
      editor.press(k(KeyName::left));
      editor.press(k(KeyName::insert));
      // Without this check, an Ins that did nothing would let the whole first group pass.
      ASSERT_TRUE(editor.insertMode());
      editor.press(key);
      EXPECT_EQ(editor.insertMode(), group.kept)
          << "key " << static_cast<int>(key.name) << "/" << static_cast<int>(key.byte);
    }
  }
}

TEST(LineEditorTest, RefusesWhatWouldPassTheLimit) {
  LineEditor editor;
  EXPECT_EQ(editor.type(std::string(255, 'x')), Outcome::edited);
  EXPECT_EQ(editor.press(b('y')), Outcome::beep);
  // Right at the end would type a 256th byte, so it is refused as a typed one is.
  EXPECT_EQ(editor.press(k(KeyName::right)), Outcome::beep);
  EXPECT_EQ(editor.text(), std::string(255, 'x'));
  // Overwriting inside a full text is fine.
  editor.press(k(KeyName::home));
  EXPECT_EQ(editor.press(b('y')), Outcome::edited);
  EXPECT_EQ(editor.text()[0], 'y');
}

TEST(LineEditorTest, RefusesABatchThatDoesNotFitAsAWhole) {
  LineEditor editor;
  editor.type(std::string(250, 'x'));
  // 250 + 6 is 256, one too many: none of the six goes in, not even the five that would fit. The
  // five typed next reach 255 exactly.
  EXPECT_EQ(editor.type("123456"), Outcome::beep);
  EXPECT_EQ(editor.text().size(), 250u);
  EXPECT_EQ(editor.type("12345"), Outcome::edited);
  EXPECT_EQ(editor.text().size(), 255u);
}

TEST(LineEditorTest, SortsKeysIntoOutcomes) {
  struct Group {
    Outcome outcome;
    std::vector<Key> keys;
  };
  const Group groups[] = {
      {Outcome::enter, {b(13)}},
      {Outcome::breakKey, {b(3), k(KeyName::ctrlBreak)}},
      {Outcome::toggleKeyLine, {b(20)}},
      {Outcome::beep,
       {b(7), b(12), b(30), b(31), k(KeyName::up), k(KeyName::pageDown), k(KeyName::shiftTab),
        k(KeyName::ctrlHome), k(KeyName::alt), k(KeyName::modifiedFunction), k(KeyName::ctrl2),
        k(KeyName::refused)}},
      {Outcome::ignored, {k(KeyName::ctrlUp), k(KeyName::ignored)}},
  };
  for (const Group& group : groups) {
    for (const Key& key : group.keys) {
      LineEditor editor;
      EXPECT_EQ(editor.press(key), group.outcome)
          << "key " << static_cast<int>(key.name) << "/" << static_cast<int>(key.byte);
      EXPECT_EQ(editor.text(), "");
    }
  }
  // Tab does not count as typed, though it puts blanks in the text, and neither does a named key;
  // a byte as high as 0xFF does.
  EXPECT_TRUE(LineEditor::isTyped(b(' ')));
  EXPECT_TRUE(LineEditor::isTyped(b(static_cast<char>(0xFF))));
  EXPECT_FALSE(LineEditor::isTyped(b(9)));
  EXPECT_FALSE(LineEditor::isTyped(k(KeyName::left)));
}

}  // namespace
}  // namespace twolist
