#include "runtime/console/console.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "runtime/console/item_reader.h"
#include "runtime/errors/message_catalogue.h"
#include "runtime/errors/run_time_error.h"

namespace twolist {

using host::kScreenColumns;
using host::kScreenRows;
using host::Key;

namespace {

bool isControlCode(std::uint8_t b) {
  return b == 7 || (b >= 9 && b <= 13) || (b >= 28 && b <= 31);
}

}  // namespace

// Where the line editor's keys come from: the keyboard, or the bytes of standard input.
class Console::KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key; nullopt when standard input has ended.
  virtual std::optional<Key> next() = 0;
  // Whether another key is already there, so that typed bytes can be placed together.
  virtual bool waiting() = 0;
};

class Console::KeyboardKeys final : public Console::KeySource {
 public:
  explicit KeyboardKeys(host::Keyboard& keyboard) : keyboard_(keyboard) {}
  std::optional<Key> next() override { return keyboard_.readKey(); }
  bool waiting() override { return keyboard_.keyWaiting(); }

 private:
  host::Keyboard& keyboard_;
};

class Console::InputBytes final : public Console::KeySource {
 public:
  explicit InputBytes(host::StandardStreams& streams) : streams_(streams) {}
  std::optional<Key> next() override {
    const int b = streams_.readInputByte();
    if (b < 0) return std::nullopt;
    return Key::ofByte(static_cast<std::uint8_t>(b));
  }
  // A redirected input fills a batch until it holds 16 bytes or a byte that is not typed comes.
  bool waiting() override { return true; }

 private:
  host::StandardStreams& streams_;
};

Console::Console(host::Display& display, host::Keyboard& keyboard, host::StandardStreams& streams)
    : display_(display), keyboard_(keyboard), streams_(streams) {}

void Console::decideRoutes() {
  outputIsScreen_ = streams_.outputIsConsole();
  inputIsKeyboard_ = streams_.inputIsConsole();
}

// ---- the screen model ----

void Console::blankRow(int row) {
  std::uint8_t* first = &cells_.at(row, 1);
  std::memset(first, ' ', kScreenColumns);
}

void Console::drawBottomRow() {
  blankRow(kScreenRows);
  if (!keyLine_) return;
  // The function-key labels: each key's number, eight columns per key, the label texts empty.
  for (int key = 1; key <= 10; ++key) {
    const int column = 1 + (key - 1) * 8;
    const std::string number = std::to_string(key);
    for (std::size_t i = 0; i < number.size(); ++i) {
      cells_.at(kScreenRows, column + static_cast<int>(i)) = static_cast<std::uint8_t>(number[i]);
    }
  }
}

void Console::toggleKeyLine() {
  keyLine_ = !keyLine_;
  drawBottomRow();
}

void Console::scrollWindow() {
  std::memmove(&cells_.at(1, 1), &cells_.at(2, 1),
               static_cast<std::size_t>((kWindowBottom - 1) * kScreenColumns));
  blankRow(kWindowBottom);
}

void Console::putGlyph(std::uint8_t byte) {
  if (column_ > kScreenColumns) screenLineEnd();
  cells_.at(row_, column_) = byte;
  ++column_;
}

void Console::lineEnd() {
  if (outputIsScreen_) {
    screenLineEnd();
  } else {
    writeOut("\r\n");
  }
}

void Console::screenLineEnd() {
  column_ = 1;
  if (row_ >= kWindowBottom) {
    scrollWindow();
    row_ = kWindowBottom;
  } else {
    ++row_;
  }
}

void Console::writeOut(std::string_view bytes) {
  streams_.writeOutput(bytes);
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == 9) {
      redirectedColumn_ = (redirectedColumn_ - 1) / 8 * 8 + 9;
    } else if (b >= 10 && b <= 13) {
      redirectedColumn_ = 1;
    } else {
      ++redirectedColumn_;
    }
  }
}

int Console::outputColumn() const { return outputIsScreen_ ? column_ : redirectedColumn_; }

void Console::writeChar(std::uint8_t byte) {
  if (!outputIsScreen_) {
    // On a redirected output only LF becomes a line end (CR LF); every other byte, CR and the
    // bell included, is written as it is.
    if (byte == 10) {
      lineEnd();
    } else {
      const char c = static_cast<char>(byte);
      writeOut(std::string_view(&c, 1));
    }
    return;
  }
  switch (byte) {
    case 7:
      beep();
      return;
    case 9:
      do {
        putGlyph(' ');
      } while ((column_ - 1) % 8 != 0);
      return;
    case 10:
    case 13:
      lineEnd();
      return;
    case 11:
      row_ = 1;
      column_ = 1;
      return;
    case 12:
      for (int r = 1; r <= kWindowBottom; ++r) blankRow(r);
      drawBottomRow();
      row_ = 1;
      column_ = 1;
      return;
    case 28:
      if (column_ >= kScreenColumns) {
        if (row_ < kWindowBottom) {
          ++row_;
          column_ = 1;
        }
      } else {
        ++column_;
      }
      return;
    case 29:
      if (column_ > kScreenColumns) {
        column_ = kScreenColumns;
      } else if (column_ == 1) {
        if (row_ != 1 && row_ != kScreenRows) {
          --row_;
          column_ = kScreenColumns;
        }
      } else {
        --column_;
      }
      return;
    case 30:
      if (row_ != 1 && row_ != kScreenRows) --row_;
      return;
    case 31:
      if (row_ < kWindowBottom) ++row_;
      return;
    default:
      putGlyph(byte);
  }
}

void Console::writeText(std::string_view text) {
  // A text without control codes that fits in the rest of the row goes into the cells at once.
  if (outputIsScreen_ && !text.empty() && column_ - 1 + static_cast<long>(text.size()) <= kScreenColumns &&
      std::none_of(text.begin(), text.end(),
                   [](char c) { return isControlCode(static_cast<std::uint8_t>(c)); })) {
    std::memcpy(&cells_.at(row_, column_), text.data(), text.size());
    column_ += static_cast<int>(text.size());
    return;
  }
  for (const char c : text) writeChar(static_cast<std::uint8_t>(c));
}

void Console::fitCheck(std::size_t length) {
  const long c = outputColumn() - 1;
  if (c > 0 && static_cast<long>(length) > kScreenColumns - c) lineEnd();
}

host::CursorView Console::cursorView(bool visible, bool block) const {
  return host::CursorView{row_, std::min(column_, kScreenColumns), visible, block};
}

void Console::changed() { display_.changed(cells_, cursorView(false, false)); }

// ---- the print family ----

void Console::clearScreen() {
  teletypeActive_ = false;
  for (int r = 1; r <= kWindowBottom; ++r) blankRow(r);
  drawBottomRow();
  row_ = 1;
  column_ = 1;
  changed();
}

void Console::locate(int row, int column) {
  const bool rowValid = (row >= 1 && row <= kWindowBottom) || (row == kScreenRows && !keyLine_);
  if (!rowValid || column < 1 || column > kScreenColumns) raiseError(kIllegalFunctionCall);
  teletypeActive_ = false;
  row_ = row;
  column_ = column;
  changed();
}

void Console::printed(std::string_view text) {
  teletypeActive_ = false;
  fitCheck(text.size());
  writeText(text);
}

void Console::printText(std::string_view text) {
  printed(text);
  changed();
}

void Console::printLine(std::string_view text) {
  printed(text);
  lineEnd();
  changed();
}

void Console::printZoned(std::string_view text) {
  printed(text);
  const int c = outputColumn() - 1;
  const int k = kZoneWidth - c % kZoneWidth;
  if (kScreenColumns - c >= k + kZoneWidth) {
    for (int i = 0; i < k; ++i) writeChar(' ');
  } else {
    lineEnd();
  }
  changed();
}

// ---- keyboard entry ----

int Console::ensureEntryRow(std::size_t offset) {
  const std::size_t linear = static_cast<std::size_t>(entryColumn_ - 1) + offset;
  int row = entryRow_ + static_cast<int>(linear / kScreenColumns);
  while (row > kWindowBottom) {
    scrollWindow();
    --entryRow_;
    --row;
  }
  return row;
}

void Console::placeCursorInEntry(std::size_t offset) {
  row_ = ensureEntryRow(offset);
  column_ = static_cast<int>((static_cast<std::size_t>(entryColumn_ - 1) + offset) % kScreenColumns) + 1;
}

void Console::showEntry(const LineEditor& editor, std::size_t shownLength) {
  const std::string& text = editor.text();
  const std::size_t extent = std::max(text.size(), shownLength);
  for (std::size_t i = 0; i < extent; ++i) {
    const int row = ensureEntryRow(i);
    const int column =
        static_cast<int>((static_cast<std::size_t>(entryColumn_ - 1) + i) % kScreenColumns) + 1;
    cells_.at(row, column) = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
  }
  placeCursorInEntry(editor.cursor());
}

void Console::completeEntry(const LineEditor& editor) {
  const std::size_t length = editor.text().size();
  const std::size_t end = static_cast<std::size_t>(entryColumn_ - 1) + length;
  if (length > 0 && end % kScreenColumns == 0) {
    // The text ends in column 80: the cursor waits there in the pending-wrap state, so the line
    // end that follows the entry advances one row only.
    placeCursorInEntry(length - 1);
    column_ = kScreenColumns + 1;
  } else {
    placeCursorInEntry(length);
  }
}

std::string Console::editLine() {
  KeyboardKeys keyboardKeys(keyboard_);
  InputBytes inputBytes(streams_);
  KeySource& keys = inputIsKeyboard_ ? static_cast<KeySource&>(keyboardKeys) : inputBytes;

  // The entry is edited on the screen, whichever way printed text goes.
  if (column_ > kScreenColumns) screenLineEnd();
  entryRow_ = row_;
  entryColumn_ = column_;

  LineEditor editor;
  std::size_t shown = 0;
  std::optional<Key> pending;
  for (;;) {
    std::optional<Key> key = pending;
    pending.reset();
    if (!key) {
      if (inputIsKeyboard_) {
        streams_.flushOutput();
        display_.flush(cells_, cursorView(true, editor.insertMode()));
      }
      key = keys.next();
    }
    bool inputEnded = !key.has_value();
    LineEditor::Outcome outcome = LineEditor::Outcome::ignored;
    if (key && LineEditor::isTyped(*key)) {
      std::string batch(1, static_cast<char>(key->byte));
      while (batch.size() < LineEditor::kMaxBatch && keys.waiting()) {
        std::optional<Key> more = keys.next();
        if (!more) {
          inputEnded = true;
          break;
        }
        if (!LineEditor::isTyped(*more)) {
          pending = more;
          break;
        }
        batch.push_back(static_cast<char>(more->byte));
      }
      outcome = editor.type(batch);
    } else if (key) {
      outcome = editor.press(*key);
    }

    switch (outcome) {
      case LineEditor::Outcome::edited:
        showEntry(editor, shown);
        shown = editor.text().size();
        break;
      case LineEditor::Outcome::beep:
        beep();
        break;
      case LineEditor::Outcome::ignored:
        break;
      case LineEditor::Outcome::toggleKeyLine:
        toggleKeyLine();
        break;
      case LineEditor::Outcome::enter:
        completeEntry(editor);
        changed();
        return editor.text();
      case LineEditor::Outcome::breakKey:
        completeEntry(editor);
        changed();
        breakProgram();
    }
    if (inputEnded) {
      completeEntry(editor);
      changed();
      raiseError(kInputPastEnd);
    }
    changed();
  }
}

std::string Console::inputItem(std::string_view prompt) {
  for (;;) {
    teletypeActive_ = false;
    writeText(prompt);
    writeChar('?');
    writeChar(' ');
    changed();
    const std::string line = editLine();
    if (outputIsScreen_) {
      lineEnd();
    } else {
      // The finished text goes to the redirected output; the line end to both.
      writeText(line);
      lineEnd();
      screenLineEnd();
    }
    if (const std::optional<std::string> item = readItem(line)) {
      try {
        std::string stored = itemStore_ ? itemStore_(*item) : *item;
        changed();
        return stored;
      } catch (const RunTimeError& error) {
        // The entry's catcher: the error is shown and the entry asked again.
        lineEnd();
        writeText(MessageCatalogue::errorText(error.number));
      }
    }
    lineEnd();
    writeText(MessageCatalogue::text(MessageCatalogue::kRedoFromStart));
    lineEnd();
  }
}

// ---- the run time's own output ----

void Console::writeSystemText(std::string_view bytes) {
  if (!outputIsScreen_) {
    writeOut(bytes);
    return;
  }
  if (!teletypeActive_) {
    teletypeActive_ = true;
    teletypeRow_ = row_;
    teletypeColumn_ = column_;
  }
  const auto lineFeed = [this] {
    if (teletypeRow_ == kScreenRows) {
      std::memmove(&cells_.at(1, 1), &cells_.at(2, 1),
                   static_cast<std::size_t>((kScreenRows - 1) * kScreenColumns));
      blankRow(kScreenRows);
    } else {
      ++teletypeRow_;
    }
  };
  char previous = 0;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == 13) {
      teletypeColumn_ = 1;
    } else if (b == 10) {
      lineFeed();
      if (previous == '\r') {
        row_ = std::min(teletypeRow_, kWindowBottom);
        column_ = 1;
      }
    } else if (b == 7) {
      display_.bell();
    } else {
      if (teletypeColumn_ > kScreenColumns) {
        teletypeColumn_ = 1;
        lineFeed();
      }
      cells_.at(teletypeRow_, teletypeColumn_) = b;
      ++teletypeColumn_;
    }
    previous = c;
  }
  changed();
}

void Console::beep() {
  if (outputIsScreen_) {
    display_.bell();
  } else {
    writeOut("\a");
  }
}

void Console::discardTypeAhead() {
  if (inputIsKeyboard_) keyboard_.discardTypeAhead();
}

void Console::waitForKey() {
  streams_.flushOutput();
  display_.flush(cells_, cursorView(false, false));
  keyboard_.readKey();
}

void Console::close() {
  if (keyLine_) {
    keyLine_ = false;
    drawBottomRow();
  }
  streams_.flushOutput();
  display_.close(cells_, cursorView(true, false));
}

}  // namespace twolist
