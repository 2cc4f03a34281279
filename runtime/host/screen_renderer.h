#pragma once
// Builds the bytes that bring a terminal from what it shows to what the cell model holds.
// Pure: the caller writes the bytes (in one write) and remembers what the terminal now shows.

#include <optional>
#include <string>

#include "runtime/host/screen_cells.h"

namespace twolist::host {

struct TerminalSize {
  int rows = kScreenRows;
  int columns = kScreenColumns;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// What a terminal shows after an earlier drawing.
struct ShownScreen {
  ScreenCells cells;
  CursorView cursor;
  TerminalSize size;
};

class ScreenRenderer {
 public:
  enum class Glyphs { utf8, ascii };

  explicit ScreenRenderer(Glyphs glyphs) : glyphs_(glyphs) {}

  // The bytes that make a terminal of the given size, showing shown (nothing: unknown, or of
  // another size), show cells and cursor. Unknown means a full repaint: cursor hidden, colours
  // reset, home, erase, then every cell that is not blank. Otherwise only the changed spans are
  // drawn, placed by CUP; nothing at all when nothing changed. Only the top-left part that fits
  // the terminal is drawn, and no glyph is ever written after a row's last column, so the
  // terminal never wraps or scrolls. The cursor is hidden (CSI ? 25 l) unless cursor.visible;
  // a visible one is placed (clamped to the terminal) and given its shape by DECSCUSR,
  // underline (CSI 4 SP q) or block (CSI 2 SP q), then shown (CSI ? 25 h).
  std::string render(const std::optional<ShownScreen>& shown, const ScreenCells& cells,
                     const CursorView& cursor, TerminalSize size) const;

 private:
  Glyphs glyphs_;
};

}  // namespace twolist::host
