/*
 * Turns the difference between the remembered screen and the wanted one into a single string of
 * escape sequences and glyphs. While appending, it tracks the terminal's cursor position and
 * visibility, so a move or a hide is sent only when needed. That tracking starts from the
 * remembered cursor, or from the state the full-repaint prefix sets up. The cursor is settled
 * last, because drawing glyphs moves it.
 */
#include "runtime/host/screen_renderer.h"

#include <algorithm>
#include <tuple>

#include "runtime/host/cp437.h"

namespace twolist::host {
namespace {

// Unchanged cells between two changed ones are redrawn when they cost less than a cursor move.
constexpr int kLongestRedrawnGap = 3;

bool isBlank(std::uint8_t b) { return b == 0x00 || b == 0x20 || b == 0xFF; }
bool drawnAlike(std::uint8_t a, std::uint8_t b) { return a == b || (isBlank(a) && isBlank(b)); }

void appendCursorMove(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

}  // namespace

std::string ScreenRenderer::render(const std::optional<ShownScreen>& shown,
                                   const ScreenCells& cells, const CursorView& cursor,
                                   TerminalSize size) const {
  const bool full = !shown || shown->size != size;
  const int rows = std::clamp(size.rows, 0, kScreenRows);
  const int columns = std::clamp(size.columns, 0, kScreenColumns);
  // The inner max keeps the upper bound at 1 or more, since std::clamp needs low <= high even for
  // a size of 0.
  const auto clampedCursor = [&](const CursorView& c) {
    return std::pair{std::clamp(c.row, 1, std::max(rows, 1)),
                     std::clamp(c.column, 1, std::max(columns, 1))};
  };

  std::string out;
  // Where the terminal's cursor is; 0 when unknown (after a glyph in the last column).
  int atRow = 0;
  int atColumn = 0;
  bool cursorHidden = false;
  if (full) {
    out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    cursorHidden = true;
    atRow = atColumn = 1;
  } else {
    cursorHidden = !shown->cursor.visible;
    std::tie(atRow, atColumn) = clampedCursor(shown->cursor);
  }
  const auto hideCursor = [&] {
    if (!cursorHidden) out += "\x1b[?25l";
    cursorHidden = true;
  };
  const auto moveTo = [&](int row, int column) {
    if (row != atRow || column != atColumn) appendCursorMove(out, row, column);
    atRow = row;
    atColumn = column;
  };
  const auto changed = [&](int row, int column) {
    const std::uint8_t now = cells.at(row, column);
    // After the erase a blank cell already looks right, so a full repaint skips it.
    return full ? !isBlank(now) : !drawnAlike(shown->cells.at(row, column), now);
  };

  for (int row = 1; row <= rows; ++row) {
    int column = 1;
    while (column <= columns) {
      if (!changed(row, column)) {
        ++column;
        continue;
      }
      // Changes in columns 5 and 9 leave a gap of 3 and form one span; 5 and 10 leave 4 and form
      // two.
      int last = column;  // the span's last cell
      for (int next = column + 1; next <= columns && next - last - 1 <= kLongestRedrawnGap;
           ++next) {
        if (changed(row, next)) last = next;
      }
      hideCursor();
      moveTo(row, column);
      for (int c = column; c <= last; ++c) {
        const std::uint8_t b = cells.at(row, c);
        if (glyphs_ == Glyphs::utf8) {
          out += utf8GlyphOf(b);
        } else {
          out += asciiStandInOf(b);
        }
      }
      atColumn = last + 1;
      // No real cell has row 0, so the next moveTo is sure to send a position.
      if (atColumn > columns) atRow = atColumn = 0;  // the terminal's wrap is pending
      column = last + 1;
    }
  }

  const auto [row, column] = clampedCursor(cursor);
  if (cursor.visible) {
    // The shape is sent again after a hidden cursor, even if block is unchanged.
    const bool shapeShown = !full && shown->cursor.visible && shown->cursor.block == cursor.block;
    moveTo(row, column);
    if (!shapeShown) out += cursor.block ? "\x1b[2 q" : "\x1b[4 q";
    if (cursorHidden) out += "\x1b[?25h";
  } else {
    hideCursor();
    moveTo(row, column);
  }
  return out;
}

}  // namespace twolist::host
