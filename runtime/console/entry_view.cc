/*
 * Shows a typed entry on the screen, mapping an offset in the text to a cell from the row and
 * column that begin() records. show() and complete() go through rowOf(), which may scroll the
 * window and then moves row_ up to match. begin() must run before them for each entry.
 */
#include "runtime/console/entry_view.h"

#include <algorithm>

namespace twolist {

using host::kScreenColumns;

void EntryView::begin() {
  if (screen_.column() > kScreenColumns) screen_.lineEnd();
  row_ = screen_.row();
  column_ = screen_.column();
  shown_ = 0;
}

int EntryView::rowOf(std::size_t offset) {
  const std::size_t linear = static_cast<std::size_t>(column_ - 1) + offset;
  // With column_ 75, offset 6 gives linear 80: one row down, column 1.
  int row = row_ + static_cast<int>(linear / kScreenColumns);
  while (row > TextScreen::kWindowBottom) {
    screen_.scrollUp(TextScreen::kWindowBottom);
    // The stored start row moves up with the scrolled text, so later offsets still find their
    // cells; it can fall below 1 for a long entry.
    --row_;
    --row;
  }
  return row;
}

int EntryView::columnOf(std::size_t offset) const {
  return static_cast<int>((static_cast<std::size_t>(column_ - 1) + offset) % kScreenColumns) + 1;
}

void EntryView::placeCursor(std::size_t offset) {
  const int row = rowOf(offset);
  screen_.moveTo(row, columnOf(offset));
}

void EntryView::show(std::string_view text, std::size_t cursor) {
  const std::size_t extent = std::max(text.size(), shown_);
  for (std::size_t i = 0; i < extent; ++i) {
    const int row = rowOf(i);
    screen_.setCell(row, columnOf(i), i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
  }
  shown_ = text.size();
  placeCursor(cursor);
}

void EntryView::complete(std::size_t length) {
  const std::size_t end = static_cast<std::size_t>(column_ - 1) + length;
  if (length > 0 && end % kScreenColumns == 0) {
    placeCursor(length - 1);
    // With column_ 1 and length 80, placeCursor(80) would go to the next row, and the line end
    // would then advance a second one.
    screen_.moveTo(screen_.row(), kScreenColumns + 1);
  } else {
    placeCursor(length);
  }
}

}  // namespace twolist
