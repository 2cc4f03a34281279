#pragma once
// The line being entered, shown on the screen from where the entry began and over as many rows
// as it needs. When the text would pass row 24 the text window scrolls and the entry moves up
// with it. The view moves the screen's cursor; drawing is left to the owner.

#include <cstddef>
#include <string_view>

#include "runtime/console/text_screen.h"

namespace twolist {

class EntryView {
 public:
  explicit EntryView(TextScreen& screen) : screen_(screen) {}

  // The entry begins at the cursor, or, from the pending-wrap column, at the start of the next
  // line. Nothing is shown yet.
  void begin();
  // Shows the text, blanks the cells that a longer text shown before still holds, and puts the
  // cursor at the text cursor's offset.
  void show(std::string_view text, std::size_t cursor);
  // The display at the entry's end (Enter, a break or the end of input): the cursor after the
  // text of this length. A text that ends in column 80 leaves the cursor there in the
  // pending-wrap state, so that the line end after the entry advances one row only.
  void complete(std::size_t length);

 private:
  // The row of the text's offset; scrolls the window until that row is on it.
  int rowOf(std::size_t offset);
  int columnOf(std::size_t offset) const;
  void placeCursor(std::size_t offset);

  TextScreen& screen_;
  int row_ = 1;  // where the text begins
  int column_ = 1;
  std::size_t shown_ = 0;  // the length of the text shown last
};

}  // namespace twolist
