/*
 * Carries out printed text that holds control codes, byte by byte, as glyphs, cursor moves, line
 * ends or the bell. The cursor lives in the screen, so each byte starts from where the one before
 * left it.
 */
#include "runtime/console/screen_route.h"

namespace twolist {

using host::kScreenColumns;
using host::kScreenRows;

void ScreenRoute::writeBytes(std::string_view bytes) {
  for (const char c : bytes) writeByte(static_cast<std::uint8_t>(c));
}

void ScreenRoute::writeByte(std::uint8_t byte) {
  const int row = screen_.row();
  const int column = screen_.column();
  constexpr int kWindowBottom = TextScreen::kWindowBottom;
  switch (byte) {
    case 7: beep(); return;
    case 9:  // blanks up to the next column 8k + 1, at least one
      // The first blank is unconditional, so a TAB at column 9 goes on to 17.
      screen_.putGlyph(' ');
      while ((screen_.column() - 1) % 8 != 0) screen_.putGlyph(' ');
      return;
    case 10:
    case 13: lineEnd(); return;
    case 11: screen_.moveTo(1, 1); return;
    case 12: screen_.clearWindow(); return;
    case 28:
      // Covers column 81 too, the pending wrap, which moves right as column 80 does.
      if (column >= kScreenColumns) {
        if (row < kWindowBottom) screen_.moveTo(row + 1, 1);
      } else {
        screen_.moveTo(row, column + 1);
      }
      return;
    case 29:
      // From the pending wrap, left goes back to column 80 of the same row.
      if (column > kScreenColumns) {
        screen_.moveTo(row, kScreenColumns);
      } else if (column == 1) {
        if (row != 1 && row != kScreenRows) screen_.moveTo(row - 1, kScreenColumns);
      } else {
        screen_.moveTo(row, column - 1);
      }
      return;
    case 30:
      if (row != 1 && row != kScreenRows) screen_.moveTo(row - 1, column);
      return;
    case 31:
      // One test stops the move on both row 24 and row 25.
      if (row < kWindowBottom) screen_.moveTo(row + 1, column);
      return;
    default: screen_.putGlyph(byte);
  }
}

}  // namespace twolist
