#pragma once
// The run time's own plain character output on the screen (error report, "*Break*", the key
// prompt). It writes from where it stopped last, or from the cursor once the program has printed
// or placed the cursor since (followCursor). CR goes to column 1; LF goes down a row, and on
// row 25 scrolls all 25 rows; BEL sounds the bell; every other byte is a glyph, and a glyph after
// column 80 first goes to column 1 of the next row, as an LF does. After each CR LF the screen's
// cursor is set to column 1 of the teletype's row, but never below row 24.

#include <string_view>

#include "runtime/console/text_screen.h"
#include "runtime/host/display.h"

namespace twolist {

class Teletype {
 public:
  Teletype(TextScreen& screen, host::Display& display) : screen_(screen), display_(display) {}

  // A CR and an LF count as CR LF only within one call.
  void write(std::string_view bytes);
  // The next write starts at the screen's cursor.
  void followCursor() { active_ = false; }

 private:
  void lineFeed();

  TextScreen& screen_;
  host::Display& display_;
  bool active_ = false;  // whether the next write continues at row_, column_
  int row_ = 1;
  int column_ = 1;
};

}  // namespace twolist
