#pragma once
// The text of the program's screen model for the tests: a row read back as text, and cells made
// with text in place. Cells hold code page 437 bytes; the text here is those bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/host/screen_cells.h"

namespace twolist {

// Row r as text, without the blanks at its end.
inline std::string rowText(const host::ScreenCells& cells, int r) {
  std::string text;
  for (int column = 1; column <= host::kScreenColumns; ++column) {
    text += static_cast<char>(cells.at(r, column));
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Puts text into row r from column c on, one byte a cell.
inline void putText(host::ScreenCells& cells, int r, int c, std::string_view text) {
  for (const char byte : text) cells.at(r, c++) = static_cast<std::uint8_t>(byte);
}

// Blank cells but for text at row r from column c.
inline host::ScreenCells withText(int r, int c, std::string_view text) {
  host::ScreenCells cells;
  putText(cells, r, c, text);
  return cells;
}

}  // namespace twolist
