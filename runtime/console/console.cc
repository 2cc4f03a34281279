#include "runtime/console/console.h"

#include <algorithm>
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
    : display_(display), keyboard_(keyboard), streams_(streams) {
  display_.updateBeforeDrawing([this] { printPendingRow(); });
}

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
  printPendingRow();
  teletype_.followCursor();
  screen_.clearWindow();
  changed();
}

void Console::checkPlace(int row, int column) const {
  const bool rowValid =
      (row >= 1 && row <= kWindowBottom) || (row == kScreenRows && !screen_.keyLineOn());
  if (!rowValid || column < 1 || column > kScreenColumns) raiseError(kIllegalFunctionCall);
}

void Console::locate(int row, int column) {
  const StepInUse step;
  checkPlace(row, column);
  printPendingRow();
  teletype_.followCursor();
  screen_.moveTo(row, column);
  changed();
}

// The print family runs on each route as the route's own type: the progress row shows two
// lines for every entry the passes report. The redirected route sends what the call wrote in one
// write; it leaves the cells and the cursor as they are, so only the screen's tells the display.
template <typename Print>
void Console::onRoute(const Print& print) {
  printPendingRow();
  teletype_.followCursor();
  if (outputIsScreen_) {
    print(screenRoute_);
    changed();
  } else {
    print(redirectedRoute_);
    redirectedRoute_.send();
  }
}

static_assert(kRowOfBlanks.size() == kScreenColumns);

bool Console::startsNewLine(int column, std::size_t length) {
  const long c = column - 1;
  return c > 0 && static_cast<long>(length) > kScreenColumns - c;
}

int Console::blanksToNextZone(int column) {
  const int c = column - 1;
  const int k = kZoneWidth - c % kZoneWidth;
  return kScreenColumns - c >= k + kZoneWidth ? k : 0;
}

template <typename Route>
void Console::fitOnRow(Route& route, std::size_t length) {
  if (startsNewLine(route.column(), length)) route.lineEnd();
}

template <typename Route>
void Console::printItem(Route& route, std::string_view text, bool zoned) {
  fitOnRow(route, text.size());
  route.write(text);
  if (zoned) moveToNextZone(route);
}

template <typename Route>
void Console::moveToNextZone(Route& route) {
  if (const int k = blanksToNextZone(route.column()); k > 0) {
    route.writeBlanks(static_cast<std::size_t>(k));
  } else {
    route.lineEnd();
  }
}

template <typename Route>
void Console::printBlanks(Route& route, std::size_t width) {
  fitOnRow(route, width);
  route.writeBlanks(width);
}

void Console::printed() {
  output().send();
  changed();
}

void Console::flushOutput() {
  printPendingRow();
  output().send();
  streams_.flushOutput();
}

void Console::printText(std::string_view text) {
  onRoute([&](auto& route) { printItem(route, text, false); });
}

void Console::printZoned(std::string_view text) {
  onRoute([&](auto& route) { printItem(route, text, true); });
}

void Console::printLine(std::string_view text) {
  onRoute([&](auto& route) {
    printItem(route, text, false);
    route.lineEnd();
  });
}

void Console::printZonedLine(std::string_view first, std::string_view second) {
  onRoute([&](auto& route) {
    printItem(route, first, true);
    printItem(route, second, false);
    route.lineEnd();
  });
}

void Console::printBlankLine(std::size_t width) {
  onRoute([&](auto& route) {
    printBlanks(route, width);
    route.lineEnd();
  });
}

void Console::printLatestRow(const RowOfFields& fields) {
  const StepInUse step;
  checkPlace(fields.row, fields.column);
  // No row is ever left pending on the redirected route.
  if (outputIsScreen_ ? holdRow(fields) : holdPlannedRow(fields)) return;
  printRowNow(fields);
}

// A copy of the fields: the caller's stay in registers on their way to holding the row.
void Console::printRowNow(RowOfFields fields) {
  printPendingRow();
  printRow(fields);
}

// What printRow does on the redirected route for a row that the route can hold as planned.
bool Console::holdPlannedRow(const RowOfFields& fields) {
  if (!redirectedRoute_.holdPlannedRow(planRow(fields))) return false;
  teletype_.followCursor();
  if (screen_.row() != fields.row || screen_.column() != fields.column) {
    screen_.moveTo(fields.row, fields.column);
    changed();
  }
  return true;
}

bool Console::holdRow(const RowOfFields& fields) {
  const std::size_t first = fields.first.size();
  const std::size_t second = fields.second.size();
  char* const texts = heldTexts_.data();
  if (first <= kShortPiece && second <= kShortPiece) {
    copyShortPiece(texts, fields.first);
    copyShortPiece(texts + first, fields.second);
  } else if (first + second <= kHeldTexts) {
    std::copy(fields.first.begin(), fields.first.end(), texts);
    std::copy(fields.second.begin(), fields.second.end(), texts + first);
  } else {
    return false;
  }
  heldRow_ = fields;
  heldRow_.first = {texts, first};
  heldRow_.second = {texts + first, second};
  if (!pendingRow_) {
    pendingRow_ = true;
    changed();  // the display updates the cells before it draws
  }
  return true;
}

void Console::printHeldRow() {
  pendingRow_ = false;
  printRow(heldRow_);
}

// The same calls as locate, printBlankLine, locate and printZonedLine (or printLine) make, in
// one. The redirected route holds the row whole, with the rows before it, until its room fills
// or another call sends; the display hears of the cursor only when it moved. A row that the
// redirected route holds as planned does not come here.
void Console::printRow(const RowOfFields& fields) {
  teletype_.followCursor();
  const bool moved = screen_.row() != fields.row || screen_.column() != fields.column;
  const auto print = [&](auto& route) {
    screen_.moveTo(fields.row, fields.column);
    printBlanks(route, fields.width);
    route.lineEnd();
    screen_.moveTo(fields.row, fields.column);
    if (fields.zoned) printItem(route, fields.first, true);
    printItem(route, fields.second, false);
    route.lineEnd();
  };
  if (outputIsScreen_) {
    print(screenRoute_);
    changed();
    return;
  }
  // The most bytes the row can take: every LF of a key becomes CR LF, and the fitting, the zone
  // and the line ends add a few.
  const std::size_t most = fields.width + 2 * (fields.first.size() + fields.second.size()) + 32;
  if (!redirectedRoute_.hasRoomFor(most)) redirectedRoute_.send();
  print(redirectedRoute_);
  if (moved) changed();
}

// The redirected row's line ends and blanks, worked out from the lengths alone by the rules the
// print family follows, as if no key held a byte that moves the column otherwise.
RedirectedRoute::PlannedRow Console::planRow(const RowOfFields& fields) const {
  RedirectedRoute::PlannedRow plan{};
  plan.endBeforeBlanks = startsNewLine(redirectedRoute_.column(), fields.width);
  plan.blanks = fields.width;
  int column = 1;  // after the blanks' line end
  plan.zoned = fields.zoned;
  if (fields.zoned) {
    plan.endBeforeFirst = startsNewLine(column, fields.first.size());
    plan.first = fields.first;
    column = 1 + static_cast<int>(fields.first.size());
    plan.zoneBlanks = blanksToNextZone(column);
    column = plan.zoneBlanks > 0 ? column + plan.zoneBlanks : 1;
  }
  plan.endBeforeSecond = startsNewLine(column, fields.second.size());
  plan.second = fields.second;
  return plan;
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
    flushOutput();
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
  printPendingRow();
  for (;;) {
    teletype_.followCursor();
    output().write(prompt);
    output().write("? ");
    printed();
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
        printed();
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
  printPendingRow();
  if (!outputIsScreen_) {
    redirectedRoute_.writeRaw(bytes);
    redirectedRoute_.send();
    return;
  }
  teletype_.write(bytes);
  changed();
}

void Console::beep() {
  printPendingRow();
  output().beep();
  output().send();
}

void Console::discardTypeAhead() {
  if (inputIsKeyboard_) keyboard_.discardTypeAhead();
}

void Console::waitForKey() {
  flushOutput();
  display_.flush(screen_.cells(), screen_.cursorView(false, false));
  keyboard_.readKey();
}

void Console::switchOffKeyLine() {
  printPendingRow();
  if (!screen_.keyLineOn()) return;
  screen_.setKeyLine(false);
  changed();
}

void Console::close() {
  printPendingRow();
  if (screen_.keyLineOn()) screen_.setKeyLine(false);
  flushOutput();
  display_.close(screen_.cells(), screen_.cursorView(true, false));
}

}  // namespace twolist
