#pragma once
// The 25x80 cells of the text screen, the cursor and the key line on row 25. Rows 1 to 24 are the
// text window, which scrolls when a line ends on its last row; row 25 never scrolls with it and
// holds the key line while that is on. Pure: nothing here draws; the owner hands the cells to the
// Display.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/host/screen_cells.h"

namespace twolist {

class TextScreen {
 public:
  static constexpr int kWindowBottom = 24;  // the last row of the scrolling text window

  const host::ScreenCells& cells() const { return cells_; }
  int row() const { return row_; }
  int column() const { return column_; }  // 81: a byte was written in column 80, wrap pending
  // Places the cursor without checks; column 81 is the pending-wrap state.
  void moveTo(int row, int column) {
    row_ = row;
    column_ = column;
  }

  // Writes a glyph at the cursor and moves it one column on. From the pending-wrap column the
  // line ends first.
  void putGlyph(std::uint8_t byte);
  // The same for every byte of a run; the bytes are glyphs, not control codes. Inline, for the
  // print family's short pieces: a run that fits in the rest of the row goes into the cells at
  // once.
  void putGlyphs(std::string_view bytes) {
    if (bytes.empty() || column_ - 1 + static_cast<long>(bytes.size()) > host::kScreenColumns) {
      putGlyphsAcross(bytes);
      return;
    }
    std::memcpy(&cells_.at(row_, column_), bytes.data(), bytes.size());
    column_ += static_cast<int>(bytes.size());
  }
  // Writes a cell without moving the cursor.
  void setCell(int row, int column, std::uint8_t byte) { cells_.at(row, column) = byte; }

  // The cursor goes to column 1 of the next row; from row 24 or 25 the window scrolls instead
  // and the cursor stays on (or comes to) row 24.
  void lineEnd();
  // Moves rows 2 to bottom up one row and blanks the bottom row; the rows below bottom stay.
  // The text window scrolls with bottom 24, the whole screen with bottom 25.
  void scrollUp(int bottom);
  // Blanks rows 1 to 24, redraws row 25 and puts the cursor at row 1, column 1.
  void clearWindow();

  bool keyLineOn() const { return keyLine_; }
  // Row 25 is blanked and, with the key line on, shows the function-key numbers.
  void setKeyLine(bool on);

  // The cursor as the Display shows it: the pending-wrap column is drawn in column 80. Inline,
  // so that the caller builds the view in place: it is made at every change of the screen.
  host::CursorView cursorView(bool visible, bool block) const {
    return host::CursorView{row_, column_ < host::kScreenColumns ? column_ : host::kScreenColumns,
                            visible, block};
  }

 private:
  // putGlyphs for a run that ends a row, one glyph at a time.
  void putGlyphsAcross(std::string_view bytes);
  void blankRow(int row);
  void drawBottomRow();

  host::ScreenCells cells_;
  int row_ = 1;
  int column_ = 1;
  bool keyLine_ = false;
};

}  // namespace twolist
