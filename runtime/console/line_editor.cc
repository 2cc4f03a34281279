/*
 * Edits one line of text in memory, turning each key into a change or an outcome for the caller.
 * press() first maps the key to an Action, then switches insert mode off where that action calls
 * for it, and only then hands over to moveCursor(), erase() or type(). The text grows only in
 * type(), which therefore alone enforces the length limit. All of them keep the cursor between 0
 * and the text's length, which the string calls rely on.
 */
#include "runtime/console/line_editor.h"

#include <algorithm>

namespace twolist {
namespace {

using host::Key;
using host::KeyName;

// One value for each effect, so that a control byte and a named key with the same effect, such as
// byte 29 and KeyName::left, share one path through press().
enum class Action {
  typeByte,
  enter,
  backspace,
  del,
  left,
  right,
  wordLeft,
  wordRight,
  home,
  end,
  eraseToEnd,
  eraseAll,
  toggleInsert,
  tab,
  nothingInsertOff,
  nothingKept,
  toggleKeyLine,
  breakKey,
  beep,
  ignore,
};

bool isWordByte(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
}

// Control bytes that have no case here are typed into the text as characters, so a new editing key
// needs its own case.
Action actionForByte(std::uint8_t b) {
  switch (b) {
    case 13: return Action::enter;
    case 8: return Action::backspace;
    case 29: return Action::left;
    case 28: return Action::right;
    case 2: return Action::wordLeft;
    case 6: return Action::wordRight;
    case 11: return Action::home;
    case 14: return Action::end;
    case 5: return Action::eraseToEnd;
    case 27:
    case 21: return Action::eraseAll;
    case 18: return Action::toggleInsert;
    case 9: return Action::tab;
    case 10: return Action::nothingInsertOff;
    case 20: return Action::toggleKeyLine;
    case 3: return Action::breakKey;
    case 0:  // Ctrl-2
    case 7:
    case 12:
    case 30:
    case 31: return Action::beep;
    default: return Action::typeByte;  // 1, 4, 15 to 17, 19, 22 to 26, 32 to 255
  }
}

// key.byte is read only when the name is KeyName::byte; the other names stand for themselves.
// There is no default case, which lets a compiler warn when a new KeyName is not handled.
Action actionFor(const Key& key) {
  switch (key.name) {
    case KeyName::byte: return actionForByte(key.byte);
    case KeyName::left: return Action::left;
    case KeyName::right: return Action::right;
    case KeyName::home: return Action::home;
    case KeyName::end: return Action::end;
    case KeyName::insert: return Action::toggleInsert;
    case KeyName::del: return Action::del;
    case KeyName::ctrlLeft: return Action::wordLeft;
    case KeyName::ctrlRight: return Action::wordRight;
    case KeyName::ctrlEnd: return Action::eraseToEnd;
    case KeyName::function: return Action::nothingKept;
    case KeyName::ctrlBreak: return Action::breakKey;
    case KeyName::up:
    case KeyName::down:
    case KeyName::pageUp:
    case KeyName::pageDown:
    case KeyName::shiftTab:
    case KeyName::ctrlHome:
    case KeyName::ctrlPageUp:
    case KeyName::ctrlPageDown:
    case KeyName::alt:
    case KeyName::modifiedFunction:
    case KeyName::ctrl2:
    case KeyName::refused: return Action::beep;
    case KeyName::ctrlUp:
    case KeyName::ctrlDown:
    case KeyName::ignored: return Action::ignore;
  }
  return Action::ignore;
}

// Enter, the keys that move the text cursor, Ctrl-End, Esc and Ctrl-J (which does nothing else)
// switch insert mode off; typing, Backspace, Del and Tab keep it.
bool switchesInsertOff(Action action) {
  switch (action) {
    case Action::enter:
    case Action::left:
    case Action::right:
    case Action::wordLeft:
    case Action::wordRight:
    case Action::home:
    case Action::end:
    case Action::eraseToEnd:
    case Action::eraseAll:
    case Action::nothingInsertOff: return true;
    default: return false;
  }
}

// Left, Ctrl-Left, Ctrl-Right, Home and End: a word is a run of letters and digits.
void moveCursor(Action action, const std::string& text, std::size_t& cursor) {
  const auto wordByteAt = [&](std::size_t at) {
    return isWordByte(static_cast<unsigned char>(text[at]));
  };
  switch (action) {
    case Action::left:
      if (cursor > 0) --cursor;
      return;
    // Blanks and punctuation before the cursor are passed first, then the word: in "ab, cd" the
    // cursor goes from 6 to 4, and from 4 to 0.
    case Action::wordLeft:
      while (cursor > 0 && !wordByteAt(cursor - 1)) --cursor;
      while (cursor > 0 && wordByteAt(cursor - 1)) --cursor;
      return;
    case Action::wordRight:
      while (cursor < text.size() && wordByteAt(cursor)) ++cursor;
      while (cursor < text.size() && !wordByteAt(cursor)) ++cursor;
      return;
    case Action::home: cursor = 0; return;
    case Action::end: cursor = text.size(); return;
    default: return;
  }
}

// Backspace (at the start: the character under the cursor), Del, Ctrl-End and Esc.
void erase(Action action, std::string& text, std::size_t& cursor) {
  switch (action) {
    case Action::backspace:
      if (cursor > 0) {
        --cursor;
        text.erase(cursor, 1);
      } else if (!text.empty()) {
        text.erase(0, 1);
      }
      return;
    case Action::del:
      // At the end of the text there is nothing under the cursor, and Del leaves the text as it
      // is.
      if (cursor < text.size()) text.erase(cursor, 1);
      return;
    // The cursor may equal the length, where erase removes nothing; a greater one would make
    // std::string throw.
    case Action::eraseToEnd: text.erase(cursor); return;
    case Action::eraseAll:
      text.clear();
      cursor = 0;
      return;
    default: return;
  }
}

}  // namespace

// Tab, and Right at the end, also put blanks into the text but are not typed keys here, as their
// effect depends on the cursor; they must go through press().
bool LineEditor::isTyped(const Key& key) { return actionFor(key) == Action::typeByte; }

LineEditor::Outcome LineEditor::type(std::string_view bytes) {
  // The length after the change is worked out before anything is touched. When overwriting, only
  // bytes past the end add to it: with 255 bytes and the cursor at 250, five bytes fit and six
  // give 256 and are refused.
  const std::size_t grown =
      insertMode_ ? text_.size() + bytes.size() : std::max(text_.size(), cursor_ + bytes.size());
  if (grown > kMaxLength) return Outcome::beep;
  if (insertMode_) {
    text_.insert(cursor_, bytes);
  } else {
    // Overwrites what lies under the batch and appends the rest: "abc" with the cursor at 2 and
    // "xy" typed replaces one byte and becomes "abxy".
    text_.replace(cursor_, std::min(bytes.size(), text_.size() - cursor_), bytes);
  }
  cursor_ += bytes.size();
  return Outcome::edited;
}

LineEditor::Outcome LineEditor::press(const Key& key) {
  const Action action = actionFor(key);
  // Done before the action and whatever its outcome, so insert mode goes off even when Left finds
  // the cursor already at 0.
  if (switchesInsertOff(action)) insertMode_ = false;
  switch (action) {
    case Action::typeByte: {
      const char b = static_cast<char>(key.byte);
      // The view points at the local b, which is enough because type() copies the bytes into text_
      // before it returns.
      return type(std::string_view(&b, 1));
    }
    case Action::right:
      // Going through type() keeps the length limit: at 255 bytes Right beeps and the cursor
      // stays.
      if (cursor_ >= text_.size()) return type(" ");  // at the end Right types a blank
      ++cursor_;
      return Outcome::edited;
    case Action::tab: {
      // Blanks up to the next text cursor value that is a multiple of 8, placed as one batch.
      static constexpr std::string_view kTabOfBlanks = "        ";
      // With the cursor at 5 the view starts at 5 and holds three blanks, reaching 8; at 8 it
      // holds all eight. Outside insert mode the blanks overwrite the characters there.
      return type(kTabOfBlanks.substr(cursor_ % 8));
    }
    case Action::left:
    case Action::wordLeft:
    case Action::wordRight:
    case Action::home:
    case Action::end: moveCursor(action, text_, cursor_); return Outcome::edited;
    case Action::backspace:
    case Action::del:
    case Action::eraseToEnd:
    case Action::eraseAll: erase(action, text_, cursor_); return Outcome::edited;
    case Action::toggleInsert: insertMode_ = !insertMode_; return Outcome::edited;
    // The work was done above, where insert mode was switched off.
    case Action::nothingInsertOff: return Outcome::edited;
    case Action::enter: return Outcome::enter;
    case Action::toggleKeyLine: return Outcome::toggleKeyLine;
    case Action::breakKey: return Outcome::breakKey;
    case Action::beep: return Outcome::beep;
    // Both give the same outcome; neither touches the text, the cursor or insert mode.
    case Action::nothingKept:
    case Action::ignore: return Outcome::ignored;
  }
  return Outcome::ignored;
}

}  // namespace twolist
