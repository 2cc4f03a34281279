#pragma once
// The program's text screen and keyboard as the program and the run-time frame use them: the
// print family, keyboard line entry and the run time's own messages. Printed text goes to the
// screen, or raw to standard output when that is not the terminal; typed lines come from the
// keyboard, or byte by byte from standard input when that is not the terminal. The Console
// joins its parts: the cells (TextScreen), the two output routes, the teletype of the run time's
// messages, and for entry the key reader, the LineEditor and the EntryView.
// Failures end the program through raiseError (locate: kIllegalFunctionCall; redirected input
// ended: kInputPastEnd) and the break keys through breakProgram.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/console/key_source.h"
#include "runtime/console/output_route.h"
#include "runtime/console/redirected_route.h"
#include "runtime/console/screen_route.h"
#include "runtime/console/short_piece.h"
#include "runtime/console/teletype.h"
#include "runtime/console/text_screen.h"
#include "runtime/host/display.h"
#include "runtime/host/keyboard.h"
#include "runtime/host/screen_cells.h"
#include "runtime/host/standard_streams.h"

namespace twolist {

class Console {
 public:
  static constexpr int kWindowBottom = TextScreen::kWindowBottom;
  static constexpr int kZoneWidth = 14;

  Console(host::Display& display, host::Keyboard& keyboard, host::StandardStreams& streams);
  ~Console() { display_.updateBeforeDrawing(nullptr); }  // the display calls back no more
  // The parts refer to one another.
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Asks, once at start, whether standard output and then standard input are the terminal.
  void decideRoutes();
  // Takes over the display, once the keyboard is in raw mode: the display learns what the
  // close gives back. Nothing is shown.
  void open() { display_.open(); }
  bool outputIsScreen() const { return outputIsScreen_; }
  bool inputIsKeyboard() const { return inputIsKeyboard_; }

  void clearScreen();
  void locate(int row, int column);
  // The print family. A text is written from the cursor on, on a new line first when it does
  // not fit what is left of a line already begun; printZoned then moves on to the next
  // 14-column print zone (to a new line when the zone after it would not fit), printLine ends
  // the line. Each call goes to the redirected output in one write, or to the screen's cells,
  // telling the display once.
  void printText(std::string_view text);
  void printZoned(std::string_view text);
  void printLine(std::string_view text);
  // printZoned(first), then printLine(second), in one call: the progress row's two keys.
  void printZonedLine(std::string_view first, std::string_view second);
  // printLine of a text of `width` blanks.
  void printBlankLine(std::size_t width);

  // A row that a fast series prints over and over (the progress row): at (row, column) a
  // printBlankLine of width, then at (row, column) again printZonedLine(first, second), or
  // printLine(second) when not zoned.
  struct RowOfFields {
    int row;
    int column;
    std::size_t width;
    bool zoned;
    std::string_view first;
    std::string_view second;
  };
  // Prints such a row; the place is checked as locate checks it. To the redirected output it
  // goes whole, with the rows before it once the route's room fills or with the next call's
  // text. On the screen only the latest can be seen: its texts are kept and it is printed once
  // it can be, before the display draws and before anything else the Console is asked to do.
  void printLatestRow(const RowOfFields& fields);
  // Shows the prompt and "? ", takes one line and returns its single item; asks again with
  // "Redo from start" while the line holds more than one item.
  std::string inputItem(std::string_view prompt);
  // The same, the first line typed by the keys of typed (a host text) and Enter, as if they
  // came from the keyboard; a line asked again is typed as before.
  std::string inputItem(std::string_view prompt, std::string_view typed);

  // The run time's own messages (error report, "*Break*", key prompt): raw to standard output, or,
  // when that is the screen, drawn as plain character output from the cursor (CR, LF, and an LF on
  // row 25 scrolls all 25 rows). After each CR LF the cursor is set to column 1 of the next row,
  // but never below row 24.
  void writeSystemText(std::string_view bytes);
  // Sends byte 7 to standard output: the terminal's bell when that is the screen.
  void beep();
  void discardTypeAhead();
  // Waits for any key, without echo. Only used when both routes are the terminal.
  void waitForKey();
  // Row 25 is blanked if the key line is on, so that the run time's ending texts never mix
  // with the labels.
  void switchOffKeyLine();
  // The end of the run: the key line is switched off, everything is drawn and the cursor is shown
  // with the shape it had at start, below the last row of text. The screen is not cleared.
  void close();

  // Storing the delivered item as a text may fail with a run-time error, which the entry answers
  // with the error's text and "Redo from start". The default store never fails.
  using ItemStore = std::function<std::string(std::string)>;
  void setItemStore(ItemStore store) { itemStore_ = std::move(store); }

  // The screen with the latest row printed.
  const host::ScreenCells& cells() {
    printPendingRow();
    return screen_.cells();
  }
  int row() {
    printPendingRow();
    return screen_.row();
  }
  int column() {  // 81: a byte was written in column 80
    printPendingRow();
    return screen_.column();
  }
  bool keyLineOn() const { return screen_.keyLineOn(); }

 private:
  OutputRoute& output();
  // Runs print on the route that printed text takes, then sends what it wrote or tells the
  // display.
  template <typename Print>
  void onRoute(const Print& print);
  // One item of a print call: the text where it fits, then, when zoned, the move to the next
  // print zone.
  template <typename Route>
  static void printItem(Route& route, std::string_view text, bool zoned);
  // The row edge: whether a text of length, to be printed from column, starts a new line first.
  static bool startsNewLine(int column, std::size_t length);
  // The print zones: the blanks from column to the next zone, or 0 when the move ends the line.
  static int blanksToNextZone(int column);
  template <typename Route>
  static void fitOnRow(Route& route, std::size_t length);
  template <typename Route>
  static void moveToNextZone(Route& route);
  template <typename Route>
  static void printBlanks(Route& route, std::size_t width);
  // Raises kIllegalFunctionCall for a place that locate refuses.
  void checkPlace(int row, int column) const;
  // printLatestRow's printing, on the route that printed text takes.
  void printRow(const RowOfFields& fields);
  // The redirected route's row, worked out from the lengths and held whole, with the cursor where
  // printRow leaves it; false, nothing held, when the print family must print it piece by piece.
  bool holdPlannedRow(const RowOfFields& fields);
  // The rest of printLatestRow: the row that neither route holds, printed now.
  [[gnu::noinline]] void printRowNow(RowOfFields fields);
  RedirectedRoute::PlannedRow planRow(const RowOfFields& fields) const;
  // The row that printLatestRow left for later, printed now.
  void printPendingRow() {
    if (pendingRow_) printHeldRow();
  }
  void printHeldRow();
  // Keeps the screen's row and its texts for later, the display told of the first; false when
  // the texts do not fit the room.
  bool holdRow(const RowOfFields& fields);
  // The end of a call that printed: the route hands what it holds to the host in one write,
  // and the display learns that the cells changed.
  void printed();
  void flushOutput();
  std::string inputItem(std::string_view prompt, KeySource* given);
  std::string editLine(KeySource* given);
  void changed();

  host::Display& display_;
  host::Keyboard& keyboard_;
  host::StandardStreams& streams_;
  TextScreen screen_;
  ScreenRoute screenRoute_{screen_, display_};
  RedirectedRoute redirectedRoute_{streams_};
  Teletype teletype_{screen_, display_};
  bool outputIsScreen_ = true;
  bool inputIsKeyboard_ = true;
  ItemStore itemStore_;
  // The row printLatestRow left for later, its texts in heldTexts_.
  bool pendingRow_ = false;
  RowOfFields heldRow_{};
  // Past kHeldTexts, the room that the zeros after a short piece take.
  static constexpr std::size_t kHeldTexts = 2 * host::kScreenColumns;
  std::array<char, kHeldTexts + kShortPiece> heldTexts_{};
};

}  // namespace twolist
