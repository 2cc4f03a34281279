/*
 * Writes bytes into cells at a row and column of its own, taken from the screen's cursor when it
 * is not yet active, and scrolls all 25 rows.
 */
#include "runtime/console/teletype.h"

#include <algorithm>
#include <cstdint>

namespace twolist {

using host::kScreenColumns;
using host::kScreenRows;

void Teletype::lineFeed() {
  if (row_ == kScreenRows) {
    screen_.scrollUp(kScreenRows);
  } else {
    ++row_;
  }
}

void Teletype::write(std::string_view bytes) {
  if (!active_) {
    active_ = true;
    row_ = screen_.row();
    column_ = screen_.column();
  }
  char previous = 0;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == 13) {
      column_ = 1;
    } else if (b == 10) {
      lineFeed();
      // row_ may be 25, but the screen's cursor is kept to row 24 at most.
      if (previous == '\r') screen_.moveTo(std::min(row_, TextScreen::kWindowBottom), 1);
    } else if (b == 7) {
      display_.bell();
    } else {
      // Wrapping waits for the next glyph, so CR LF after column 80 advances one row only.
      if (column_ > kScreenColumns) {
        column_ = 1;
        lineFeed();
      }
      screen_.setCell(row_, column_, b);
      ++column_;
    }
    previous = c;
  }
}

}  // namespace twolist
