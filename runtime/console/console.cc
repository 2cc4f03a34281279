#include "runtime/console/console.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "runtime/console/batching_key_reader.h"
#include "runtime/console/entry_view.h"
#include "runtime/console/given_keys.h"
#include "runtime/console/item_reader.h"
#include "runtime/console/keyboard_keys.h"
#include "runtime/console/line_editor.h"
#include "runtime/console/standard_input_keys.h"
#include "runtime/errors/message_catalogue.h"
#include "runtime/errors/run_time_error.h"

namespace twolist {

using host::kScreenColumns;
using host::kScreenRows;

Console::Console(host::Display& display, host::Keyboard& keyboard, host::StandardStreams& streams)
    : display_(display), keyboard_(keyboard), streams_(streams) {}

void Console::decideRoutes() {
  outputIsScreen_ = streams_.outputIsConsole();
  inputIsKeyboard_ = streams_.inputIsConsole();
}

OutputRoute& Console::output() {
  if (outputIsScreen_) return screenRoute_;
  return redirectedRoute_;
}

void Console::changed() { display_.changed(screen_.cells(), screen_.cursorView(false, false)); }

// ---- the print family ----

void Console::clearScreen() {
  teletype_.followCursor();
  screen_.clearWindow();
  changed();
}

void Console::place(int row, int column) {
  const bool rowValid =
      (row >= 1 && row <= kWindowBottom) || (row == kScreenRows && !screen_.keyLineOn());
  if (!rowValid || column < 1 || column > kScreenColumns) raiseError(kIllegalFunctionCall);
  teletype_.followCursor();
  screen_.moveTo(row, column);
}

void Console::locate(int row, int column) {
  const StepInUse step;
  place(row, column);
  changed();
}

void Console::fitCheck(std::size_t length) {
  const long c = output().column() - 1;
  if (c > 0 && static_cast<long>(length) > kScreenColumns - c) output().lineEnd();
}

void Console::writeFitted(std::string_view text) {
  teletype_.followCursor();
  fitCheck(text.size());
  output().write(text);
}

void Console::printText(std::string_view text) {
  writeFitted(text);
  changed();
}

void Console::printLine(std::string_view text) {
  writeFitted(text);
  output().lineEnd();
  changed();
}

void Console::printZoned(std::string_view text) {
  writeFitted(text);
  const int c = output().column() - 1;
  const int k = kZoneWidth - c % kZoneWidth;
  if (kScreenColumns - c >= k + kZoneWidth) {
    output().write(std::string(static_cast<std::size_t>(k), ' '));
  } else {
    output().lineEnd();
  }
  changed();
}

namespace {

// Whether the first `size` bytes of the line hold a control code (a byte below 32), taken eight
// at a time: the fields are a few bytes long, too short for the byte search to pay.
bool holdsControlCode(std::array<char, host::kScreenColumns + 8>& line, std::size_t size) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101;
  std::memset(line.data() + size, ' ', 8);  // the rest of the last word: glyphs
  for (std::size_t at = 0; at < size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + at, sizeof word);
    // The high bit of a byte below 32 is set in word - 32 and clear in word; a byte at or above
    // 32 that a borrow reaches lies above a byte below 32, which decides it already.
    if (((word - 32 * kEachByte) & ~word & (0x80 * kEachByte)) != 0) return true;
  }
  return false;
}

}  // namespace

// A line of the progress row's kind is a few short fields that fit the row and hold glyphs only,
// one for each entry the passes report: composed here, it goes to the route in one write.
bool Console::printFieldsDirectly(std::string_view first, std::string_view second, bool zoned) {
  // The columns before the fields (0 to 80), as fitCheck and printZoned count them.
  const long start = (outputIsScreen_ ? screen_.column() : redirectedRoute_.column()) - 1;
  long padding = 0;
  if (zoned) {
    // printZoned: the first field, then blanks to the next zone, which must not end the line.
    const long afterFirst = start + static_cast<long>(first.size());
    if (afterFirst > kScreenColumns) return false;
    padding = kZoneWidth - afterFirst % kZoneWidth;
    if (kScreenColumns - afterFirst < padding + kZoneWidth) return false;
  }
  const long before = zoned ? start + static_cast<long>(first.size()) + padding : start;
  if (before + static_cast<long>(second.size()) > kScreenColumns) return false;

  ComposedLine line;
  char* at = line.data();
  if (zoned) {
    std::memcpy(at, first.data(), first.size());
    at += first.size();
    std::memset(at, ' ', static_cast<std::size_t>(padding));
    at += padding;
  }
  std::memcpy(at, second.data(), second.size());
  at += second.size();
  if (holdsControlCode(line, static_cast<std::size_t>(at - line.data()))) return false;
  putComposedLine(line, static_cast<std::size_t>(at - line.data()));
  return true;
}

void Console::putComposedLine(ComposedLine& line, std::size_t glyphs) {
  teletype_.followCursor();
  if (outputIsScreen_) {
    screen_.putGlyphs({line.data(), glyphs});
    screen_.lineEnd();
  } else {
    line[glyphs] = '\r';
    line[glyphs + 1] = '\n';
    redirectedRoute_.writeEndedLine({line.data(), glyphs + 2});
  }
}

void Console::printBlankLineAt(int row, int column, std::size_t width) {
  const StepInUse step;  // a call at the progress row's step
  place(row, column);
  const long start = (outputIsScreen_ ? screen_.column() : redirectedRoute_.column()) - 1;
  if (start + static_cast<long>(width) > kScreenColumns) {
    printLine(std::string(width, ' '));
    return;
  }
  ComposedLine line;
  std::memset(line.data(), ' ', width);
  putComposedLine(line, width);
  changed();
}

void Console::printLineAt(int row, int column, std::string_view text) {
  const StepInUse step;  // a call at the progress row's step
  place(row, column);
  if (printFieldsDirectly({}, text, false)) {
    changed();
    return;
  }
  printLine(text);
}

void Console::printZonedLineAt(int row, int column, std::string_view first,
                               std::string_view second) {
  const StepInUse step;  // a call at the progress row's step
  place(row, column);
  if (printFieldsDirectly(first, second, true)) {
    changed();
    return;
  }
  printZoned(first);
  printLine(second);
}

// ---- keyboard entry ----

std::string Console::editLine(KeySource* given) {
  KeyboardKeys keyboardKeys(keyboard_);
  StandardInputKeys inputKeys(streams_);
  KeySource& typed = inputIsKeyboard_ ? static_cast<KeySource&>(keyboardKeys) : inputKeys;
  BatchingKeyReader reader(given != nullptr ? *given : typed);

  // The entry is edited on the screen, whichever way printed text goes.
  EntryView view(screen_);
  view.begin();
  LineEditor editor;
  const auto beforeWaiting = [&] {
    if (!inputIsKeyboard_) return;
    streams_.flushOutput();
    display_.flush(screen_.cells(), screen_.cursorView(true, editor.insertMode()));
  };
  for (;;) {
    const BatchingKeyReader::Step step = reader.next(beforeWaiting);
    LineEditor::Outcome outcome = LineEditor::Outcome::ignored;
    if (!step.typed.empty()) {
      outcome = editor.type(step.typed);
    } else if (step.key) {
      outcome = editor.press(*step.key);
    }

    switch (outcome) {
      case LineEditor::Outcome::edited: view.show(editor.text(), editor.cursor()); break;
      case LineEditor::Outcome::beep: beep(); break;
      case LineEditor::Outcome::ignored: break;
      case LineEditor::Outcome::toggleKeyLine: screen_.setKeyLine(!screen_.keyLineOn()); break;
      case LineEditor::Outcome::enter:
        view.complete(editor.text().size());
        changed();
        return editor.text();
      case LineEditor::Outcome::breakKey:
        view.complete(editor.text().size());
        changed();
        breakProgram();
    }
    if (step.ended) {
      view.complete(editor.text().size());
      changed();
      raiseError(kInputPastEnd);
    }
    changed();
  }
}

std::string Console::inputItem(std::string_view prompt) { return inputItem(prompt, nullptr); }

std::string Console::inputItem(std::string_view prompt, std::string_view typed) {
  GivenKeys given(typed);
  return inputItem(prompt, &given);
}

std::string Console::inputItem(std::string_view prompt, KeySource* given) {
  const StepInUse step;
  for (;;) {
    teletype_.followCursor();
    output().write(prompt);
    output().write("? ");
    changed();
    const std::string line = editLine(given);
    given = nullptr;  // a line asked again is typed
    if (!outputIsScreen_) {
      // The finished text goes to the redirected output; the line end to both.
      output().write(line);
      screen_.lineEnd();
    }
    output().lineEnd();
    if (const std::optional<std::string> item = readItem(line)) {
      try {
        std::string stored = itemStore_ ? itemStore_(*item) : *item;
        changed();
        return stored;
      } catch (const RunTimeError& error) {
        // The entry's catcher: the error is shown and the entry asked again.
        output().lineEnd();
        output().write(MessageCatalogue::errorText(error.number));
      }
    }
    output().lineEnd();
    output().write(MessageCatalogue::text(MessageCatalogue::kRedoFromStart));
    output().lineEnd();
  }
}

// ---- the run time's own output ----

void Console::writeSystemText(std::string_view bytes) {
  if (!outputIsScreen_) {
    redirectedRoute_.writeRaw(bytes);
    return;
  }
  teletype_.write(bytes);
  changed();
}

void Console::beep() { output().beep(); }

void Console::discardTypeAhead() {
  if (inputIsKeyboard_) keyboard_.discardTypeAhead();
}

void Console::waitForKey() {
  streams_.flushOutput();
  display_.flush(screen_.cells(), screen_.cursorView(false, false));
  keyboard_.readKey();
}

void Console::switchOffKeyLine() {
  if (!screen_.keyLineOn()) return;
  screen_.setKeyLine(false);
  changed();
}

void Console::close() {
  if (screen_.keyLineOn()) screen_.setKeyLine(false);
  streams_.flushOutput();
  display_.close(screen_.cells(), screen_.cursorView(true, false));
}

}  // namespace twolist
