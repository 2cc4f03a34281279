#pragma once
// A tiny terminal for the host tests: applies the few sequences the renderer may send (CUP,
// erase display, SGR 0, cursor visibility, DECSCUSR), CR and LF and UTF-8 glyphs to a grid of
// cells, and counts everything it does not know and every wrap past a row's last column as a
// fault.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace twolist::host::testing {

class CellTerminal {
 public:
  CellTerminal(int rows, int columns)
      // '.' marks a cell never drawn, unlike an erased blank.
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns), U'.') {}

  void apply(std::string_view bytes) {
    pending_ += bytes;
    std::size_t i = 0;
    while (i < pending_.size()) {
      const std::size_t used = step(std::string_view(pending_).substr(i));
      if (used == 0) break;  // an incomplete sequence at the end: wait for more
      i += used;
    }
    pending_.erase(0, i);
  }

  char32_t at(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursorVisible() const { return visible_; }
  int cursorShape() const { return shape_; }  // the DECSCUSR parameter last set, -1 none
  int faults() const { return faults_; }
  int wraps() const { return wraps_; }
  int scrolls() const { return scrolls_; }

 private:
  std::size_t step(std::string_view s) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b == 0x1B) return escape(s);
    if (b == '\r') {
      column_ = 1;
      return 1;
    }
    if (b == '\n') {
      if (row_ == rows_) {
        ++scrolls_;  // the cells are not moved: a test only counts it
      } else {
        ++row_;
      }
      return 1;
    }
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xC0)) {
      ++faults_;
      return 1;
    }
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (s.size() < length) return 0;
    char32_t c = length == 1 ? char32_t{b} : char32_t{b} & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(s[k]) & 0x3Fu);
    }
    put(c);
    return length;
  }

  void put(char32_t c) {
    if (column_ > columns_) {  // a glyph after the last column wraps, maybe scrolls
      ++wraps_;
      column_ = 1;
      row_ = row_ == rows_ ? rows_ : row_ + 1;
    }
    cells_[static_cast<std::size_t>((row_ - 1) * columns_ + (column_ - 1))] = c;
    ++column_;
  }

  std::size_t escape(std::string_view s) {
    if (s.size() < 2) return 0;
    if (s[1] != '[') {
      ++faults_;
      return 2;
    }
    std::size_t i = 2;
    bool privateMarker = false;
    if (i < s.size() && s[i] == '?') privateMarker = true, ++i;
    std::vector<int> params{0};
    for (; i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';'); ++i) {
      if (s[i] == ';') {
        params.push_back(0);
      } else {
        params.back() = params.back() * 10 + (s[i] - '0');
      }
    }
    const bool space = i < s.size() && s[i] == ' ';
    if (space) ++i;
    if (i >= s.size()) return 0;
    const char final = s[i];
    const std::string key = std::string(privateMarker ? "?" : "") + (space ? " " : "") + final;
    if (key == "H") {
      row_ = params[0] == 0 ? 1 : params[0];
      column_ = params.size() < 2 || params[1] == 0 ? 1 : params[1];
      if (row_ > rows_ || column_ > columns_) ++faults_;
    } else if (key == "J" && params[0] == 2) {
      cells_.assign(cells_.size(), U' ');
    } else if (key == "m" && params[0] == 0) {
    } else if ((key == "?l" || key == "?h") && params[0] == 25) {
      visible_ = final == 'h';
    } else if (key == " q") {
      shape_ = params[0];
    } else {
      ++faults_;
    }
    return i + 1;
  }

  int rows_;
  int columns_;
  std::vector<char32_t> cells_;
  std::string pending_;
  int row_ = 1;
  int column_ = 1;
  bool visible_ = true;
  int shape_ = -1;
  int faults_ = 0;
  int wraps_ = 0;
  int scrolls_ = 0;
};

}  // namespace twolist::host::testing
