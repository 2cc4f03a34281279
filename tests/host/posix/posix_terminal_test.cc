#include "runtime/host/posix/posix_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/host/posix/pseudo_terminal.h"
#include "tests/support/cell_terminal.h"

namespace twolist::host {
namespace {

using testing::Pty;

ScreenCells withText(int row, int column, std::string_view text) {
  ScreenCells cells;
  for (char c : text) cells.at(row, column++) = static_cast<std::uint8_t>(c);
  return cells;
}

TEST(PosixTerminalTest, DrawsTheModelAndShowsTheCursorAtTheEnd) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.slave(), pty.slave(), ScreenRenderer::Glyphs::utf8, {});
  testing::CellTerminal screen(25, 80);

  // Many changes in a burst, then the flush before a key is read: the terminal ends up
  // showing the last of them.
  ScreenCells cells = withText(3, 5, "\xC9\xCD\xBB listing");
  for (int i = 0; i < 1000; ++i) {
    cells.at(20, 2) = static_cast<std::uint8_t>('0' + i % 10);
    terminal.changed(cells, CursorView{});
  }
  const CursorView waiting{11, 14, true, true};
  terminal.flush(cells, waiting);
  screen.apply(pty.readUntil("\x1b[?25h"));
  EXPECT_EQ(screen.faults(), 0);
  EXPECT_EQ(screen.at(3, 5), U'╔');
  EXPECT_EQ(screen.at(3, 8), U' ');
  EXPECT_EQ(screen.at(3, 9), U'l');
  EXPECT_EQ(screen.at(20, 2), U'9');
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorShape(), 2);
  EXPECT_EQ(screen.row(), 11);
  EXPECT_EQ(screen.column(), 14);

  terminal.bell();
  EXPECT_EQ(pty.readUntil("\a"), "\a");

  // The end: cursor hidden while the program works, then shown with the default shape.
  cells.at(24, 1) = 'x';
  terminal.close(cells, CursorView{24, 2, false, false});
  const std::string end = pty.readUntil("\x1b[0 q\x1b[?25h");
  screen.apply(end);
  EXPECT_EQ(screen.faults(), 0);
  EXPECT_EQ(screen.at(24, 1), U'x');
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorShape(), 0);
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 2);
  EXPECT_EQ(end.find("\x1b[?1049"), std::string::npos);  // never the alternate screen
}

// The passes may change the model a million times; the terminal gets a drawing now and then,
// not one per change, and the flush still leaves it showing the last change.
TEST(PosixTerminalTest, ABurstOfChangesIsDrawnAFewTimesNotOncePerChange) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.slave(), -1, ScreenRenderer::Glyphs::utf8, {});
  std::string received;
  std::thread reader([&] { received = pty.readUntil("\x1b[?25h"); });

  constexpr int kChanges = 20000;
  ScreenCells cells;
  for (int i = 0; i < kChanges; ++i) {
    cells.at(20, 2 + i % 8) = static_cast<std::uint8_t>('0' + i % 10);
    terminal.changed(cells, CursorView{});
  }
  terminal.flush(cells, CursorView{21, 1, true, false});
  reader.join();

  // Drawn one by one, every change would cost a glyph and a cursor move: several bytes each.
  EXPECT_LT(received.size(), static_cast<std::size_t>(kChanges));
  testing::CellTerminal screen(25, 80);
  screen.apply(received);
  EXPECT_EQ(screen.faults(), 0);
  for (int column = 2; column <= 9; ++column) {
    EXPECT_EQ(screen.at(20, column), static_cast<char32_t>(cells.at(20, column))) << column;
  }
}

// Job control: stopped, the terminal shows the cursor below the program's text as a shell
// expects it; continued, the whole screen comes back, whatever was drawn over it meanwhile.
TEST(PosixTerminalTest, SuspendLeavesTheCursorBelowTheTextAndResumeRepaintsAll) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.slave(), pty.slave(), ScreenRenderer::Glyphs::utf8, {});
  testing::CellTerminal screen(25, 80);
  ScreenCells cells = withText(3, 5, "banner");
  const std::string_view prompt = "prompt? abc";
  for (std::size_t i = 0; i < prompt.size(); ++i) {
    cells.at(11, static_cast<int>(i) + 1) = static_cast<std::uint8_t>(prompt[i]);
  }
  const CursorView atPrompt{11, 12, true, false};
  terminal.flush(cells, atPrompt);
  screen.apply(pty.readUntil("\x1b[?25h"));

  terminal.suspend();
  screen.apply(pty.readUntil("\x1b[?25h"));
  EXPECT_EQ(screen.faults(), 0);
  EXPECT_EQ(screen.row(), 12);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorShape(), 0);

  screen.apply("\x1b[2J\x1b[1;1H$ fg");  // the shell's own output while the program was stopped
  terminal.resume();
  screen.apply(pty.readUntil("\x1b[?25h"));
  EXPECT_EQ(screen.faults(), 0);
  EXPECT_EQ(screen.at(1, 1), U' ');
  EXPECT_EQ(screen.at(3, 5), U'b');
  EXPECT_EQ(screen.at(11, 11), U'c');
  EXPECT_EQ(screen.row(), 11);
  EXPECT_EQ(screen.column(), 12);
  EXPECT_EQ(screen.cursorShape(), 4);
}

TEST(PosixTerminalTest, ReadsKeysAsTheyArrive) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.slave(), pty.slave(), ScreenRenderer::Glyphs::utf8, {});
  EXPECT_FALSE(terminal.keyWaiting());

  pty.type("\x1b[A");
  EXPECT_EQ(terminal.readKey(), Key::named(KeyName::up));
  pty.type("\x1b");  // nothing follows: Esc once the short wait has run out
  EXPECT_EQ(terminal.readKey(), Key::ofByte(27));
  pty.type("\x7f\xc3\xa9");
  EXPECT_EQ(terminal.readKey(), Key::ofByte(8));
  EXPECT_EQ(terminal.readKey(), Key::ofByte(0x82));

  pty.type("ab");
  ASSERT_TRUE(pty.waitForTypeAhead(2));
  EXPECT_TRUE(terminal.keyWaiting());
  EXPECT_EQ(terminal.readKey(), Key::ofByte('a'));
  EXPECT_TRUE(terminal.keyWaiting());
  EXPECT_EQ(terminal.readKey(), Key::ofByte('b'));
  EXPECT_FALSE(terminal.keyWaiting());

  pty.type("xyz");
  ASSERT_TRUE(pty.waitForTypeAhead(3));
  EXPECT_TRUE(terminal.keyWaiting());  // takes some of them into the terminal's own buffer
  terminal.discardTypeAhead();
  EXPECT_FALSE(terminal.keyWaiting());
}

TEST(PosixTerminalTest, WithoutAKeyboardEveryKeyIsABreak) {
  PosixTerminal none(-1, -1, ScreenRenderer::Glyphs::ascii, {});
  EXPECT_FALSE(none.keyWaiting());
  EXPECT_EQ(none.readKey(), Key::ofByte(3));
  none.flush(ScreenCells{}, CursorView{});  // nothing to draw on, and no harm

  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal hungUp(-1, pty.slave(), ScreenRenderer::Glyphs::utf8, {});
  pty.closeMaster();
  EXPECT_EQ(hungUp.readKey(), Key::ofByte(3));
}

}  // namespace
}  // namespace twolist::host
