/*
 * Changes the cells and the cursor together: glyphs move the cursor on, a line end takes it down
 * or scrolls the window, and row 25 is redrawn from the key-line flag alone.
 */
#include "runtime/console/text_screen.h"

#include <cstring>
#include <string>

namespace twolist {

using host::kScreenColumns;
using host::kScreenRows;

void TextScreen::putGlyph(std::uint8_t byte) {
  // The wrap waits for the next glyph: one in column 80 leaves column_ at 81, so filling row 24
  // does not scroll by itself.
  if (column_ > kScreenColumns) lineEnd();
  cells_.at(row_, column_) = byte;
  ++column_;
}

void TextScreen::putGlyphsAcross(std::string_view bytes) {
  for (const char c : bytes) putGlyph(static_cast<std::uint8_t>(c));
}

void TextScreen::lineEnd() {
  column_ = 1;
  if (row_ >= kWindowBottom) {
    scrollUp(kWindowBottom);
    row_ = kWindowBottom;
  } else {
    ++row_;
  }
}

void TextScreen::scrollUp(int bottom) {
  // Source and destination overlap, hence memmove; bottom 24 moves 23 * 80 = 1840 bytes.
  std::memmove(&cells_.at(1, 1), &cells_.at(2, 1),
               static_cast<std::size_t>((bottom - 1) * kScreenColumns));
  blankRow(bottom);
}

void TextScreen::clearWindow() {
  for (int r = 1; r <= kWindowBottom; ++r) blankRow(r);
  drawBottomRow();
  row_ = 1;
  column_ = 1;
}

void TextScreen::setKeyLine(bool on) {
  keyLine_ = on;
  drawBottomRow();
}

void TextScreen::blankRow(int row) { std::memset(&cells_.at(row, 1), ' ', kScreenColumns); }

void TextScreen::drawBottomRow() {
  blankRow(kScreenRows);
  if (!keyLine_) return;
  // The function-key labels: each key's number, eight columns per key, the label texts empty.
  for (int key = 1; key <= 10; ++key) {
    // Key 10 starts at column 73, so its two digits end at 74.
    const int column = 1 + (key - 1) * 8;
    const std::string number = std::to_string(key);
    for (std::size_t i = 0; i < number.size(); ++i) {
      cells_.at(kScreenRows, column + static_cast<int>(i)) = static_cast<std::uint8_t>(number[i]);
    }
  }
}

}  // namespace twolist
