#include "runtime/terminal/screen_renderer.h"

#include <algorithm>
#include <tuple>
#include <utility>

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

namespace {

// One drawing: the bytes so far, and where the terminal's cursor is and whether it is hidden
// once they are shown. Rows and columns are the terminal's; the viewport maps them to the model.
class Drawing {
 public:
  Drawing(const std::optional<ShownScreen>& shown, const ScreenCells& cells, TerminalSize size,
          Viewport viewport)
      : shown_(shown),
        cells_(cells),
        viewport_(viewport),
        full_(!shown || shown->size != size || shown->viewport != viewport),
        rows_(std::min(shownRows(size), kScreenRows - viewport.top + 1)),
        columns_(std::min(shownColumns(size), kScreenColumns - viewport.left + 1)) {}

  // Unknown means a full repaint: cursor hidden, colours reset, home, erase.
  void begin();
  // Every span of changed cells, placed by CUP; gaps of a few unchanged cells are redrawn.
  void drawChanges(ScreenRenderer::Glyphs glyphs);
  // The cursor placed, shaped and shown, or hidden.
  void placeCursor(const CursorView& cursor, const CursorShapes& shapes);
  std::string take() { return std::move(out_); }

 private:
  std::uint8_t cellAt(const ScreenCells& cells, int row, int column) const {
    return cells.at(row + viewport_.top - 1, column + viewport_.left - 1);
  }
  std::pair<int, int> placed(const CursorView& cursor) const {
    return {std::clamp(cursor.row - viewport_.top + 1, 1, rows_),
            std::clamp(cursor.column - viewport_.left + 1, 1, columns_)};
  }
  bool changed(int row, int column) const {
    const std::uint8_t now = cellAt(cells_, row, column);
    return full_ ? !isBlank(now) : !drawnAlike(cellAt(shown_->cells, row, column), now);
  }
  // The last cell of the span of changes that begins at column.
  int spanEnd(int row, int column) const;
  void drawSpan(int row, int first, int last, ScreenRenderer::Glyphs glyphs);
  void hideCursor() {
    if (!cursorHidden_) out_ += "\x1b[?25l";
    cursorHidden_ = true;
  }
  void moveTo(int row, int column) {
    if (row != atRow_ || column != atColumn_) appendCursorMove(out_, row, column);
    atRow_ = row;
    atColumn_ = column;
  }

  const std::optional<ShownScreen>& shown_;
  const ScreenCells& cells_;
  Viewport viewport_;
  bool full_;
  int rows_;
  int columns_;
  std::string out_;
  // Where the terminal's cursor is; 0 when unknown (after a glyph in the last column).
  int atRow_ = 0;
  int atColumn_ = 0;
  bool cursorHidden_ = false;
};

void Drawing::begin() {
  if (full_) {
    out_ += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    cursorHidden_ = true;
    atRow_ = atColumn_ = 1;
  } else {
    cursorHidden_ = !shown_->cursor.visible;
    std::tie(atRow_, atColumn_) = placed(shown_->cursor);
  }
}

void Drawing::drawChanges(ScreenRenderer::Glyphs glyphs) {
  for (int row = 1; row <= rows_; ++row) {
    int column = 1;
    while (column <= columns_) {
      if (!changed(row, column)) {
        ++column;
        continue;
      }
      const int last = spanEnd(row, column);
      drawSpan(row, column, last, glyphs);
      column = last + 1;
    }
  }
}

int Drawing::spanEnd(int row, int column) const {
  int last = column;
  for (int next = column + 1; next <= columns_ && next - last - 1 <= kLongestRedrawnGap; ++next) {
    if (changed(row, next)) last = next;
  }
  return last;
}

void Drawing::drawSpan(int row, int first, int last, ScreenRenderer::Glyphs glyphs) {
  hideCursor();
  moveTo(row, first);
  for (int c = first; c <= last; ++c) {
    const std::uint8_t b = cellAt(cells_, row, c);
    if (glyphs == ScreenRenderer::Glyphs::utf8) {
      out_ += utf8GlyphOf(b);
    } else {
      out_ += asciiStandInOf(b);
    }
  }
  atColumn_ = last + 1;
  if (atColumn_ > columns_) atRow_ = atColumn_ = 0;  // the terminal's wrap is pending
}

void Drawing::placeCursor(const CursorView& cursor, const CursorShapes& shapes) {
  const auto [row, column] = placed(cursor);
  if (cursor.visible) {
    const bool shapeShown =
        !full_ && shown_->cursor.visible && shown_->cursor.block == cursor.block;
    moveTo(row, column);
    if (!shapeShown) out_ += cursor.block ? shapes.block : shapes.underline;
    if (cursorHidden_) out_ += "\x1b[?25h";
  } else {
    hideCursor();
    moveTo(row, column);
  }
}

}  // namespace

std::string ScreenRenderer::render(const std::optional<ShownScreen>& shown,
                                   const ScreenCells& cells, const CursorView& cursor,
                                   TerminalSize size, Viewport viewport) const {
  Drawing drawing(shown, cells, size, viewport);
  drawing.begin();
  drawing.drawChanges(glyphs_);
  drawing.placeCursor(cursor, shapes_);
  return drawing.take();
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
