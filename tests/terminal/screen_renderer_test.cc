/*
 * Pins down the escape bytes with which a screen model of code page 437 cells is brought onto a
 * terminal. A shown screen, the model, a cursor and a terminal size go into the renderer, and
 * tables compare the resulting string byte for byte, so the order of sequences matters as much as
 * their presence. Separate tables cover which part of the model a small terminal shows and where
 * the cursor is left at the end. The last test feeds the bytes to an emulated terminal, passing
 * each frame back as the shown screen for the next, so the incremental updates build on one
 * another.
 */
#include "runtime/terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/codecs/cp437.h"
#include "tests/support/cell_terminal.h"
#include "tests/support/screen_text.h"

namespace twolist::terminal {
namespace {

using codecs::glyphOf;
using host::testing::CellTerminal;

ScreenCells blankCells() { return ScreenCells{}; }

// The size matches the TerminalSize{} that the callers pass to render, which selects the
// incremental path; another size would force a full redraw.
ShownScreen known(const ScreenCells& cells, CursorView cursor = {}) {
  return ShownScreen{cells, cursor, TerminalSize{}, Viewport{}};
}

struct RenderCase {
  const char* name;
  // Empty means that nothing is known about the terminal, so the output starts with the hide,
  // reset, home and erase sequences.
  std::optional<ShownScreen> shown;
  ScreenCells cells;
  CursorView cursor;
  std::string expected;
};

TEST(ScreenRendererTest, BytesForTypicalUpdates) {
  const CursorView hidden{};
  const CursorView underline{3, 4, true, false};
  const CursorView block{3, 4, true, true};
  // A cursor move is expected only where the position differs. After home or on a known screen the
  // cursor is already at 1,1, so "AB" there needs no move before it, but afterwards the cursor
  // stands in column 3 and has to be put back. In "A    B" the four unchanged cells fill columns 2
  // to 5, hence the move to 1;6.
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
  // The cells are equal, so the incremental path would send nothing; the differing size alone
  // brings the full sequence.
  EXPECT_EQ(bytes, "\x1b[?25l\x1b[0m\x1b[H\x1b[2JA\x1b[1;1H");
}

TEST(ScreenRendererTest, ShapesTheCursorWithTheTerminalsOwnSequences) {
  // As the Linux console's description gives them (cnorm, cvvis).
  const ScreenRenderer renderer(ScreenRenderer::Glyphs::utf8,
                                CursorShapes{"\x1b[?25h\x1b[?0c", "\x1b[?25h\x1b[?8c"});
  // The block cursor takes the second string. The show sequence still follows, although the string
  // already contains one, because the cursor was hidden before.
  EXPECT_EQ(renderer.render(known(blankCells()), blankCells(), {3, 4, true, true}, {}),
            "\x1b[3;4H\x1b[?25h\x1b[?8c\x1b[?25h");
  // Position and visibility stay the same, so the first string goes out alone, with no move and no
  // separate show.
  EXPECT_EQ(renderer.render(known(blankCells(), {3, 4, true, true}), blankCells(),
                            {3, 4, true, false}, {}),
            "\x1b[?25h\x1b[?0c");
}

// A terminal smaller than the model shows the part around the cursor.
TEST(ScreenRendererTest, ViewportFollowsTheCursorOnASmallTerminal) {
  struct Case {
    const char* name;
    TerminalSize size;
    std::optional<Viewport> shown;
    CursorView cursor;
    int textRow;  // a row of text besides the cursor's, 0: none
    // Top row and left column of the model, counted from 1, that land in the terminal's top-left
    // corner.
    Viewport expected;
  };
  // The viewport moves just far enough to hold the cursor. With 10 rows and top 2 it covers rows 2
  // to 11, so a cursor on row 21 gives top 21 - 9 = 12. Text below pulls it further only if the
  // cursor stays inside: for text on row 25 the top must be 16, which still holds a cursor on row
  // 24 but not one on row 11.
  const Case cases[] = {
      {"80x25 shows it all", {25, 80}, std::nullopt, {25, 80, true, false}, 0, {1, 1}},
      {"larger too", {50, 132}, Viewport{1, 1}, {24, 70, false, false}, 25, {1, 1}},
      {"the prompt's row at the bottom", {10, 60}, std::nullopt, {11, 36, true, false}, 0, {2, 1}},
      {"no move while the cursor stays inside", {10, 60}, Viewport{2, 1}, {5, 1}, 0, {2, 1}},
      {"up as far as the cursor", {10, 60}, Viewport{2, 1}, {1, 1}, 0, {1, 1}},
      {"down as far as the cursor", {10, 60}, Viewport{2, 1}, {21, 1}, 0, {12, 1}},
      {"and to the text below it that fits", {10, 60}, Viewport{12, 1}, {24, 1}, 25, {16, 1}},
      {"not to text too far below", {10, 60}, std::nullopt, {11, 36}, 25, {2, 1}},
      {"80x24 shows row 25 under the cursor", {24, 80}, std::nullopt, {24, 1}, 25, {2, 1}},
      {"right as far as the cursor", {10, 60}, Viewport{2, 1}, {11, 75}, 0, {2, 16}},
      {"back left at a line's start", {10, 60}, Viewport{2, 16}, {12, 1}, 0, {3, 1}},
      {"one cell", {1, 1}, std::nullopt, {7, 9}, 0, {7, 9}},
  };
  for (const Case& c : cases) {
    ScreenCells cells;
    if (c.textRow != 0) cells.at(c.textRow, 1) = 'H';
    EXPECT_EQ(ScreenRenderer::viewportFor(c.shown, cells, c.cursor, c.size), c.expected) << c.name;
  }
}

// The shell starts on a row of its own below everything the terminal shows.
TEST(ScreenRendererTest, HandsTheTerminalBackBelowTheLastRowOfText) {
  struct Case {
    const char* name;
    TerminalSize size;
    Viewport viewport;
    std::vector<std::pair<int, int>> text;  // cells that hold a glyph
    std::string expected;
  };
  // Model rows become terminal rows before the step down. With top 16, text on row 23 is on
  // terminal row 8, so the cursor goes to row 9. Below the bottom row there is no line to move to,
  // so the cursor goes to that row and a newline scrolls the screen.
  const Case cases[] = {
      {"below the closing lines", {25, 80}, {}, {{21, 1}, {23, 36}}, "\x1b[24;1H"},
      {"text on row 24", {25, 80}, {}, {{24, 80}}, "\x1b[25;1H"},
      {"text on the bottom row: scroll one", {25, 80}, {}, {{25, 1}}, "\x1b[25;1H\n"},
      {"nothing shown", {25, 80}, {}, {}, "\x1b[1;1H"},
      {"a taller terminal has room", {40, 100}, {}, {{25, 1}}, "\x1b[26;1H"},
      {"within the viewport", {10, 60}, {16, 1}, {{21, 1}, {23, 1}}, "\x1b[9;1H"},
      {"its bottom row", {10, 60}, {16, 1}, {{25, 60}}, "\x1b[10;1H\n"},
      {"text outside the viewport does not count",
       {10, 60},
       {16, 1},
       {{20, 1}, {24, 61}},
       "\x1b[6;1H"},
  };
  for (const Case& c : cases) {
    ScreenCells cells;
    for (const auto& [row, column] : c.text) cells.at(row, column) = 'x';
    EXPECT_EQ(ScreenRenderer::handBack(ShownScreen{cells, {}, c.size, c.viewport}), c.expected)
        << c.name;
  }
}

// Renders a run of random changes on terminals of several sizes and checks that the terminal
// then shows the viewport's part of the model with the cursor in it, never wraps and gets only
// known sequences.
TEST(ScreenRendererTest, TerminalShowsTheModelAfterEveryUpdate) {
  const TerminalSize sizes[] = {{25, 80}, {30, 120}, {24, 80}, {10, 40}, {1, 1}};
  for (const TerminalSize size : sizes) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    // The fixed seed is set anew for each size, so all sizes get the same models and cursors, and
    // a step named in a failure can be reproduced.
    std::mt19937 random(7);
    const ScreenRenderer renderer(ScreenRenderer::Glyphs::utf8);
    CellTerminal terminal(size.rows, size.columns);
    // Empty for the first step, which therefore draws in full; later steps send only differences,
    // so a wrong cell would stay on the terminal until it is redrawn.
    std::optional<ShownScreen> shown;
    ScreenCells cells;
    for (int step = 0; step < 60; ++step) {
      // Changes of every kind: single cells, whole rows, the bottom-right corner, all 256 bytes.
      const int changes = static_cast<int>(random() % 200);
      // The count may be 0, which leaves some steps with little more than a cursor change.
      for (int k = 0; k < changes; ++k) {
        const int row = 1 + static_cast<int>(random() % kScreenRows);
        const int column = 1 + static_cast<int>(random() % kScreenColumns);
        cells.at(row, column) = static_cast<std::uint8_t>(random());
      }
      // Rewrites the bottom row on steps 0, 7, 14 and so on. Its last cell is the one where a
      // terminal could wrap or scroll.
      if (step % 7 == 0) {
        for (int column = 1; column <= kScreenColumns; ++column) {
          cells.at(kScreenRows, column) = static_cast<std::uint8_t>(step + column);
        }
      }
      // Braces evaluate their elements from left to right, so the random numbers are drawn in a
      // fixed order.
      const CursorView cursor{1 + static_cast<int>(random() % kScreenRows),
                              1 + static_cast<int>(random() % kScreenColumns), random() % 2 == 0,
                              random() % 2 == 0};
      // Needs the previous frame's viewport, since the view moves only when it has to.
      const Viewport viewport = ScreenRenderer::viewportFor(
          shown ? std::optional(shown->viewport) : std::nullopt, cells, cursor, size);
      terminal.apply(renderer.render(shown, cells, cursor, size, viewport));
      // Must come after render, which compares the new cells with the old frame.
      shown = ShownScreen{cells, cursor, size, viewport};

      // A fatal check, because later steps build on this terminal state; it ends the whole test,
      // including the remaining sizes.
      ASSERT_EQ(terminal.faults(), 0) << "step " << step;
      ASSERT_EQ(terminal.wraps(), 0) << "step " << step;
      // On a terminal larger than the model, only the area that the model covers is compared.
      const int rows = std::min(size.rows, kScreenRows);
      const int columns = std::min(size.columns, kScreenColumns);
      for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
          // Both coordinates count from 1, hence the - 1: with top 16, terminal row 1 shows model
          // row 16.
          ASSERT_EQ(terminal.at(row, column),
                    glyphOf(cells.at(row + viewport.top - 1, column + viewport.left - 1)))
              << "step " << step << " at " << row << "," << column;
        }
      }
      // The cursor's cell is always on the terminal.
      ASSERT_EQ(terminal.cursorVisible(), cursor.visible) << "step " << step;
      // Checked for a hidden cursor too, since the renderer positions it regardless of visibility.
      ASSERT_EQ(terminal.row(), cursor.row - viewport.top + 1) << "step " << step;
      ASSERT_EQ(terminal.column(), cursor.column - viewport.left + 1) << "step " << step;
      // A hidden cursor is sent no shape, so the terminal may still hold an older one.
      if (cursor.visible) {
        ASSERT_EQ(terminal.cursorShape(), cursor.block ? 2 : 4) << "step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace twolist::terminal
