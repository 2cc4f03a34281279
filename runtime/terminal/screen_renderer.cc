#include "runtime/terminal/screen_renderer.h"

#include <algorithm>
#include <tuple>

#include "runtime/codecs/cp437.h"

namespace twolist::terminal {

using codecs::asciiStandInOf;
using codecs::utf8GlyphOf;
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

// The rows and columns of the model that a terminal of this size shows.
int shownRows(TerminalSize size) { return std::clamp(size.rows, 1, kScreenRows); }
int shownColumns(TerminalSize size) { return std::clamp(size.columns, 1, kScreenColumns); }

// The lowest of rows first to last whose columns first to last hold something that is drawn;
// 0 when none does.
int lowestTextRow(const ScreenCells& cells, int firstRow, int lastRow, int firstColumn,
                  int lastColumn) {
  for (int row = lastRow; row >= firstRow; --row) {
    for (int column = firstColumn; column <= lastColumn; ++column) {
      if (!isBlank(cells.at(row, column))) return row;
    }
  }
  return 0;
}

// The first cell of a span of `shown` cells that holds position, moved as little as it must
// from start; toward `wanted` (a position beyond it to show as well) when that fits too.
int follow(int start, int position, int wanted, int shown, int whole) {
  int first = start;
  if (wanted > position && wanted - position < shown) first = std::max(first, wanted - shown + 1);
  first = std::clamp(first, position - shown + 1, position);
  return std::clamp(first, 1, whole - shown + 1);
}

}  // namespace

Viewport ScreenRenderer::viewportFor(const std::optional<Viewport>& shown, const ScreenCells& cells,
                                     const CursorView& cursor, TerminalSize size) {
  const Viewport start = shown.value_or(Viewport{});
  const int rows = shownRows(size);
  const int columns = shownColumns(size);
  Viewport next;
  if (rows < kScreenRows) {
    const int lowest = lowestTextRow(cells, cursor.row + 1, kScreenRows, 1, kScreenColumns);
    next.top = follow(start.top, cursor.row, lowest, rows, kScreenRows);
  }
  if (columns < kScreenColumns) {
    next.left = follow(start.left, cursor.column, 0, columns, kScreenColumns);
  }
  return next;
}

std::string ScreenRenderer::render(const std::optional<ShownScreen>& shown,
                                   const ScreenCells& cells, const CursorView& cursor,
                                   TerminalSize size, Viewport viewport) const {
  const bool full = !shown || shown->size != size || shown->viewport != viewport;
  const int rows = std::min(shownRows(size), kScreenRows - viewport.top + 1);
  const int columns = std::min(shownColumns(size), kScreenColumns - viewport.left + 1);
  // Model cells by the terminal's rows and columns.
  const auto cellAt = [&](const ScreenCells& c, int row, int column) {
    return c.at(row + viewport.top - 1, column + viewport.left - 1);
  };
  const auto placedCursor = [&](const CursorView& c) {
    return std::pair{std::clamp(c.row - viewport.top + 1, 1, rows),
                     std::clamp(c.column - viewport.left + 1, 1, columns)};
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
    std::tie(atRow, atColumn) = placedCursor(shown->cursor);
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
    const std::uint8_t now = cellAt(cells, row, column);
    return full ? !isBlank(now) : !drawnAlike(cellAt(shown->cells, row, column), now);
  };

  for (int row = 1; row <= rows; ++row) {
    int column = 1;
    while (column <= columns) {
      if (!changed(row, column)) {
        ++column;
        continue;
      }
      int last = column;  // the span's last cell
      for (int next = column + 1; next <= columns && next - last - 1 <= kLongestRedrawnGap;
           ++next) {
        if (changed(row, next)) last = next;
      }
      hideCursor();
      moveTo(row, column);
      for (int c = column; c <= last; ++c) {
        const std::uint8_t b = cellAt(cells, row, c);
        if (glyphs_ == Glyphs::utf8) {
          out += utf8GlyphOf(b);
        } else {
          out += asciiStandInOf(b);
        }
      }
      atColumn = last + 1;
      if (atColumn > columns) atRow = atColumn = 0;  // the terminal's wrap is pending
      column = last + 1;
    }
  }

  const auto [row, column] = placedCursor(cursor);
  if (cursor.visible) {
    const bool shapeShown = !full && shown->cursor.visible && shown->cursor.block == cursor.block;
    moveTo(row, column);
    if (!shapeShown) out += cursor.block ? shapes_.block : shapes_.underline;
    if (cursorHidden) out += "\x1b[?25h";
  } else {
    hideCursor();
    moveTo(row, column);
  }
  return out;
}

std::string ScreenRenderer::handBack(const ShownScreen& shown) {
  const Viewport& v = shown.viewport;
  const int rows = std::min(shownRows(shown.size), kScreenRows - v.top + 1);
  const int columns = std::min(shownColumns(shown.size), kScreenColumns - v.left + 1);
  const int lowest =
      lowestTextRow(shown.cells, v.top, v.top + rows - 1, v.left, v.left + columns - 1);
  const int terminalRow = lowest == 0 ? 0 : lowest - v.top + 1;

  std::string out;
  if (terminalRow < shown.size.rows) {
    appendCursorMove(out, terminalRow + 1, 1);
  } else {
    appendCursorMove(out, terminalRow, 1);
    out += '\n';  // from the bottom row: the terminal scrolls, the cursor stays in column 1
  }
  return out;
}

}  // namespace twolist::terminal
