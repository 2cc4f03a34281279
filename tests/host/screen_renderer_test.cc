/*
 * Checks the escape sequences that ScreenRenderer makes to turn a shown screen into a wanted one.
 * Fixed cases pin the exact bytes of small updates; a random run feeds the output to a
 * CellTerminal, which acts on it as a terminal would, and compares the result with the model. The
 * renderer is told what the terminal shows on every call, so the tests carry that state
 * themselves.
 */
#include "runtime/host/screen_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "runtime/host/cp437.h"
#include "tests/support/cell_terminal.h"

namespace twolist::host {
namespace {

using testing::CellTerminal;

ScreenCells blankCells() { return ScreenCells{}; }

// Stands for a terminal whose contents are known, at the default size. The cases render at that
// same size, so the renderer can send differences instead of erasing and drawing everything.
ShownScreen known(const ScreenCells& cells, CursorView cursor = {}) {
  return ShownScreen{cells, cursor, TerminalSize{}};
}

// Puts one byte in each cell, going right from the given place. The bytes are code page 437 codes,
// not UTF-8, and the text must fit in its row, as nothing here moves on to the next.
ScreenCells withText(int row, int column, std::string_view text) {
  ScreenCells cells;
  for (char c : text) cells.at(row, column++) = static_cast<std::uint8_t>(c);
  return cells;
}

// One update and the exact bytes it must give; shown without a value means that the terminal's
// contents are unknown.
struct RenderCase {
  const char* name;
  std::optional<ShownScreen> shown;
  ScreenCells cells;
  CursorView cursor;
  std::string expected;
};

TEST(ScreenRendererTest, BytesForTypicalUpdates) {
  const CursorView hidden{};
  const CursorView underline{3, 4, true, false};
  const CursorView block{3, 4, true, true};
  // The two gap cases fix the limit between redrawing and moving: in "A   B" the B is in column 5
  // and the three blanks are sent, in "A    B" it is in column 6 and a move to 1;6 replaces the
  // four. Drawing leaves the terminal's cursor after the last glyph, so even a hidden cursor is
  // moved back to its place at the end.
  const RenderCase cases[] = {
      {"unknown screen: hide, reset, home, erase; blanks not drawn", std::nullopt, blankCells(),
       hidden, "\x1b[?25l\x1b[0m\x1b[H\x1b[2J"},
      {"unknown screen draws its text", std::nullopt, withText(1, 1, "AB"), hidden,
       "\x1b[?25l\x1b[0m\x1b[H\x1b[2JAB\x1b[1;1H"},
      {"nothing changed: nothing sent", known(withText(2, 2, "x")), withText(2, 2, "x"), hidden,
       ""},
      {"byte 0 and a blank look alike", known(blankCells()), withText(1, 1, " "), hidden, ""},
      {"one changed cell, cursor put back", known(blankCells()), withText(5, 10, "A"), hidden,
       "\x1b[5;10HA\x1b[1;1H"},
      {"a gap of three unchanged cells is redrawn", known(blankCells()), withText(1, 1, "A   B"),
       hidden, "A   B\x1b[1;1H"},
      {"a gap of four is skipped by a cursor move", known(blankCells()), withText(1, 1, "A    B"),
       hidden, "A\x1b[1;6HB\x1b[1;1H"},
      {"cursor shown as underline", known(blankCells()), blankCells(), underline,
       "\x1b[3;4H\x1b[4 q\x1b[?25h"},
      {"cursor shown as block", known(blankCells()), blankCells(), block,
       "\x1b[3;4H\x1b[2 q\x1b[?25h"},
      {"shape change only", known(blankCells(), underline), blankCells(), block, "\x1b[2 q"},
      {"cursor hidden again", known(blankCells(), block), blankCells(), hidden,
       "\x1b[?25l\x1b[1;1H"},
      {"drawing hides a visible cursor, then shows it", known(blankCells(), underline),
       withText(2, 2, "X"), underline, "\x1b[?25l\x1b[2;2HX\x1b[3;4H\x1b[?25h"},
      {"code page 437 glyphs in UTF-8", known(blankCells()), withText(1, 1, "\xC9\xCD\x01"), hidden,
       "\xE2\x95\x94\xE2\x95\x90\xE2\x98\xBA\x1b[1;1H"},
  };
  const ScreenRenderer renderer(ScreenRenderer::Glyphs::utf8);
  for (const RenderCase& c : cases) {
    EXPECT_EQ(renderer.render(c.shown, c.cells, c.cursor, TerminalSize{}), c.expected) << c.name;
  }
}

TEST(ScreenRendererTest, AsciiStandInsAndSizeChange) {
  const ScreenRenderer ascii(ScreenRenderer::Glyphs::ascii);
  EXPECT_EQ(
      ascii.render(known(blankCells()), withText(1, 1, "\xC9\xCD\xBBx\x07"), {}, TerminalSize{}),
      "+=+x*\x1b[1;1H");
  // A shown screen of another size is no help: the terminal has reflowed it.
  const std::string bytes =
      ascii.render(known(withText(1, 1, "A")), withText(1, 1, "A"), {}, TerminalSize{30, 100});
  // The cells are equal, so at an unchanged size nothing would be sent; the new size alone forces
  // the full redraw.
  EXPECT_EQ(bytes, "\x1b[?25l\x1b[0m\x1b[H\x1b[2JA\x1b[1;1H");
}

// Renders a run of random changes on terminals of several sizes and checks that the terminal
// then shows the model's top-left part, never wraps and gets only known sequences.
TEST(ScreenRendererTest, TerminalShowsTheModelAfterEveryUpdate) {
  const TerminalSize sizes[] = {{25, 80}, {30, 120}, {24, 80}, {10, 40}, {1, 1}};
  for (const TerminalSize size : sizes) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    // A fixed seed, set anew for each size, gives every terminal the same changes and makes a
    // failure repeatable.
    std::mt19937 random(7);
    const ScreenRenderer renderer(ScreenRenderer::Glyphs::utf8);
    CellTerminal terminal(size.rows, size.columns);
    std::optional<ShownScreen> shown;
    ScreenCells cells;
    for (int step = 0; step < 60; ++step) {
      // Changes of every kind: single cells, whole rows, the bottom-right corner, all 256 bytes.
      const int changes = static_cast<int>(random() % 200);
      for (int k = 0; k < changes; ++k) {
        const int row = 1 + static_cast<int>(random() % kScreenRows);
        const int column = 1 + static_cast<int>(random() % kScreenColumns);
        cells.at(row, column) = static_cast<std::uint8_t>(random());
      }
      // Steps 0, 7, 14 and so on rewrite the whole bottom row. Its last column is where a terminal
      // could wrap and scroll, which the wraps() check below would catch.
      if (step % 7 == 0) {
        for (int column = 1; column <= kScreenColumns; ++column) {
          cells.at(kScreenRows, column) = static_cast<std::uint8_t>(step + column);
        }
      }
      const CursorView cursor{1 + static_cast<int>(random() % kScreenRows),
                              1 + static_cast<int>(random() % kScreenColumns), random() % 2 == 0,
                              random() % 2 == 0};
      terminal.apply(renderer.render(shown, cells, cursor, size));
      // Must follow each render with the same cells, cursor and size: the next step sends only
      // differences from this. As the terminal is never reset either, a cell once missed stays
      // wrong and is found by the full comparison.
      shown = ShownScreen{cells, cursor, size};

      ASSERT_EQ(terminal.faults(), 0) << "step " << step;
      ASSERT_EQ(terminal.wraps(), 0) << "step " << step;
      // A terminal smaller than the model shows its top-left part, and a larger one is compared
      // only where the model has cells. The cursor is held to the same bounds: in row 20 of the
      // model it stands in row 10 of a 10-row terminal.
      const int rows = std::min(size.rows, kScreenRows);
      const int columns = std::min(size.columns, kScreenColumns);
      for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
          ASSERT_EQ(terminal.at(row, column), glyphOf(cells.at(row, column)))
              << "step " << step << " at " << row << "," << column;
        }
      }
      ASSERT_EQ(terminal.cursorVisible(), cursor.visible) << "step " << step;
      ASSERT_EQ(terminal.row(), std::min(cursor.row, rows)) << "step " << step;
      ASSERT_EQ(terminal.column(), std::min(cursor.column, columns)) << "step " << step;
      // The shape is sent only with a visible cursor, so a hidden one may still have an older
      // shape; 2 is the block and 4 the underline.
      if (cursor.visible) {
        ASSERT_EQ(terminal.cursorShape(), cursor.block ? 2 : 4) << "step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace twolist::host
