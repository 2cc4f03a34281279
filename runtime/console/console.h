#pragma once
// The program's text screen and keyboard: a 25x80 cell model with a cursor, the scrolling text
// window of rows 1 to 24 (row 25 never scrolls), the print family and keyboard line entry.
// Printed text goes to the screen, or raw to standard output when that is not the terminal; typed
// lines come from the keyboard, or byte by byte from standard input when that is not the terminal.
// Failures end the program through raiseError (locate: 5; redirected input ended: 62) and the
// break keys through breakProgram.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/console/line_editor.h"
#include "runtime/host/display.h"
#include "runtime/host/keyboard.h"
#include "runtime/host/screen_cells.h"
#include "runtime/host/standard_streams.h"

namespace twolist {

class Console {
 public:
  static constexpr int kWindowBottom = 24;  // the last row of the scrolling text window
  static constexpr int kZoneWidth = 14;

  Console(host::Display& display, host::Keyboard& keyboard, host::StandardStreams& streams);

  // Asks, once at start, whether standard output and then standard input are the terminal.
  void decideRoutes();
  bool outputIsScreen() const { return outputIsScreen_; }
  bool inputIsKeyboard() const { return inputIsKeyboard_; }

  void clearScreen();
  void locate(int row, int column);
  void printText(std::string_view text);
  void printZoned(std::string_view text);  // then moves to the next 14-column print zone
  void printLine(std::string_view text);   // then ends the line
  // Shows the prompt and "? ", takes one line and returns its single item; asks again with
  // "Redo from start" while the line holds more than one item.
  std::string inputItem(std::string_view prompt);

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
  // The end of the run: the key line is switched off, everything is drawn and the cursor is shown
  // with its default shape at the cursor's place. The screen is not cleared.
  void close();

  // Storing the delivered item as a text may fail with a run-time error, which the entry answers
  // with the error's text and "Redo from start". The default store never fails.
  using ItemStore = std::function<std::string(std::string)>;
  void setItemStore(ItemStore store) { itemStore_ = std::move(store); }

  const host::ScreenCells& cells() const { return cells_; }
  int row() const { return row_; }
  int column() const { return column_; }  // 81: a byte was written in column 80, wrap pending
  bool keyLineOn() const { return keyLine_; }

 private:
  class KeySource;
  class KeyboardKeys;
  class InputBytes;

  void writeChar(std::uint8_t byte);
  void writeText(std::string_view text);
  void putGlyph(std::uint8_t byte);
  void lineEnd();        // on the output route
  void screenLineEnd();  // on the screen, whatever the route
  void scrollWindow();
  void fitCheck(std::size_t length);
  void printed(std::string_view text);
  int outputColumn() const;
  void writeOut(std::string_view bytes);
  void blankRow(int row);
  void drawBottomRow();
  void toggleKeyLine();

  std::string editLine();
  void showEntry(const LineEditor& editor, std::size_t shownLength);
  void placeCursorInEntry(std::size_t offset);
  int ensureEntryRow(std::size_t offset);
  void completeEntry(const LineEditor& editor);

  host::CursorView cursorView(bool visible, bool block) const;
  void changed();

  host::Display& display_;
  host::Keyboard& keyboard_;
  host::StandardStreams& streams_;
  host::ScreenCells cells_;
  int row_ = 1;
  int column_ = 1;
  bool keyLine_ = false;
  bool outputIsScreen_ = true;
  bool inputIsKeyboard_ = true;
  int redirectedColumn_ = 1;  // the column counted on a redirected standard output
  // Plain character output of the run time continues where it stopped, not at the cursor.
  bool teletypeActive_ = false;
  int teletypeRow_ = 1;
  int teletypeColumn_ = 1;
  // The entry being edited: where its text begins (the row moves up when the window scrolls).
  int entryRow_ = 1;
  int entryColumn_ = 1;
  ItemStore itemStore_;
};

}  // namespace twolist
