#pragma once
// Builds the bytes that bring a terminal from what it shows to what the cell model holds.
// Pure: the caller writes the bytes (in one write) and remembers what the terminal now shows.

#include <optional>
#include <string>
#include <utility>

#include "runtime/host/screen_cells.h"

namespace twolist::terminal {

// The renderer draws the host's cell model.
using host::CursorView;
using host::kScreenColumns;
using host::kScreenRows;
using host::ScreenCells;

struct TerminalSize {
  int rows = kScreenRows;
  int columns = kScreenColumns;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The part of the model that a terminal shows: the model's cell in the terminal's top-left
// cell. Always row 1, column 1 on a terminal of 80x25 or more.
struct Viewport {
  int top = 1;
  int left = 1;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

// What a terminal shows after an earlier drawing.
struct ShownScreen {
  ScreenCells cells;
  CursorView cursor;
  TerminalSize size;
  Viewport viewport;
};

// What makes the terminal draw the cursor in the program's two shapes. The default is DECSCUSR;
// a terminal that lacks it gives its own (the Linux console: terminfo's cnorm and cvvis), or
// nothing.
struct CursorShapes {
  std::string underline = "\x1b[4 q";
  std::string block = "\x1b[2 q";
};

class ScreenRenderer {
 public:
  enum class Glyphs { utf8, ascii };

  explicit ScreenRenderer(Glyphs glyphs, CursorShapes shapes = {})
      : glyphs_(glyphs), shapes_(std::move(shapes)) {}

  // The part of the model a terminal of the given size shows next, given the part it showed
  // (nothing: none yet). On a terminal smaller than the model it follows the cursor: it moves
  // only as far as needed to hold the cursor's cell, and as far down as it may while holding
  // it to show the lowest row of text too (the run time writes below the cursor).
  static Viewport viewportFor(const std::optional<Viewport>& shown, const ScreenCells& cells,
                              const CursorView& cursor, TerminalSize size);

  // The bytes that make a terminal of the given size, showing shown (nothing: unknown, or of
  // another size or part), show the viewport's part of cells and the cursor. Unknown means a
  // full repaint: cursor hidden, colours reset, home, erase, then every cell that is not blank.
  // Otherwise only the changed spans are drawn, placed by CUP; nothing at all when nothing
  // changed. No glyph is ever written after a row's last column, so the terminal never wraps or
  // scrolls. The cursor is hidden (CSI ? 25 l) unless cursor.visible; a visible one is placed
  // (kept inside the terminal) and given its shape, then shown (CSI ? 25 h).
  std::string render(const std::optional<ShownScreen>& shown, const ScreenCells& cells,
                     const CursorView& cursor, TerminalSize size, Viewport viewport = {}) const;

  // The bytes that hand the terminal, showing shown, back to the shell: the cursor to column 1
  // of the row below the lowest row that shows text (row 1 when none does); where that row is
  // the terminal's bottom row, a line feed there scrolls the terminal by one row first. The
  // cursor's visibility and shape are left to the caller.
  static std::string handBack(const ShownScreen& shown);

 private:
  Glyphs glyphs_;
  CursorShapes shapes_;
};

}  // namespace twolist::terminal
