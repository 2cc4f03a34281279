#pragma once
// The text screen as the program sees it: 25 rows of 80 cells, each holding one code page 437
// byte. Every cell is drawn light grey on black (attribute 7), so no attribute is stored.

#include <array>
#include <cstdint>

namespace twolist::host {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

struct ScreenCells {
  std::array<std::uint8_t, kScreenRows * kScreenColumns> bytes;

  ScreenCells() { bytes.fill(' '); }

  // Rows and columns count from 1.
  std::uint8_t& at(int row, int column) {
    return bytes[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
  }
  std::uint8_t at(int row, int column) const {
    return bytes[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
  }
};

// Where and how the terminal shows the cursor. column is 1 to 80: the program's pending-wrap
// column 81 is drawn in column 80.
struct CursorView {
  int row = 1;
  int column = 1;
  bool visible = false;
  bool block = false;  // underline when false
};

}  // namespace twolist::host
