// What the terminal shows while the program works: the last change even when nothing follows it,
// bells merged, the whole screen again after a resize, and on a terminal smaller than 80x25 the
// part where the program is.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/screen/screen_test.h"

namespace twolist {
namespace {

using DrawingTest = ScreenTest;

std::string numberedNames(int count, std::string_view prefix) {
  std::string lines;
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%04d.GIF\r\n", std::string(prefix).c_str(), i);
    lines += name;
  }
  return lines;
}

// A pass that waits on a slow listing shows what it has reported so far.
TEST_F(DrawingTest, AStalledPassShowsItsLastProgressRow) {
  const std::string fifo = (dir_.path() / "slow.lst").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Open for reading and writing, so that neither side waits for the other to open it.
  const int writer = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  dir_.write("board.lst", "ZZZZ.GIF\r\n");
  start();
  typeBothNames("slow.lst", "board.lst");
  ASSERT_FALSE(HasFatalFailure());

  // A hundred entries at once, then nothing: the pass waits for more in the middle of a line.
  const std::string entries = numberedNames(100, "F") + "F0101";
  ASSERT_EQ(::write(writer, entries.data(), entries.size()), static_cast<ssize_t>(entries.size()));
  EXPECT_TRUE(rowShows(20, " F0100        ZZZZ")) << screen().dump();
  ::close(writer);
}

// Every reported name holds a bell; the terminal rings a few times, not once per name.
TEST_F(DrawingTest, BellsOfManyEntriesRingAFewTimes) {
  constexpr int kNames = 3000;
  const std::string names = numberedNames(kNames, "\a");
  dir_.write("mine.lst", names);
  dir_.write("board.lst", names);  // the common pass reports every one
  start();
  typeBothNames("mine.lst", "board.lst");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(screen().waitForExit(), 0) << screen().dump();
  EXPECT_GE(screen().bells(), 1);
  EXPECT_LE(screen().bells(), kNames / 10);
}

// The window narrowed and widened again while the program waits at a prompt: the terminal has
// lost what stood past its narrow width, and the program repaints the whole screen at the size
// it has now, with nothing typed.
TEST_F(DrawingTest, AResizedTerminalIsRepaintedWhole) {
  start();
  ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
  screen().resize(25, 60);
  screen().resize(25, 80);
  EXPECT_TRUE(screen().waitFor([&] {
    return screen().row(3) == bannerLine(1) && screen().row(5) == bannerLine(3) &&
           screen().row(7) == bannerLine(5);
  })) << screen().dump();
  EXPECT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
}

// On 60x10 the prompt being answered, the typed text and the closing lines are on the terminal.
TEST_F(DrawingTest, ASmallTerminalShowsWhereTheProgramIs) {
  writeExampleListings();
  TerminalSetup small;
  small.rows = 10;
  small.columns = 60;
  start(small);
  const auto waitsAt = [&](std::string_view prompt, std::string_view typed) {
    return screen().waitFor([&] {
      const CursorState c = screen().cursor();
      return c.visible && screen().row(c.row) == promptRow(prompt, typed);
    });
  };
  ASSERT_TRUE(waitsAt(kPrompt1, "")) << screen().dump();
  EXPECT_EQ(screen().cursor().row, 10);  // row 11 of the program's screen, at the bottom
  EXPECT_EQ(screen().cursor().column, 36);
  EXPECT_EQ(screen().row(8), kWarning);
  screen().send("mine.lst");
  ASSERT_TRUE(waitsAt(kPrompt1, "mine.lst")) << screen().dump();
  screen().send("\r");
  ASSERT_TRUE(waitsAt(kPrompt2, "")) << screen().dump();
  screen().send("board.lst\r");
  ASSERT_EQ(screen().waitForExit(), 0) << screen().dump();

  // Rows 15 to 24 of the program's screen, cut at column 60; the shell's row below the last.
  EXPECT_EQ(screen().row(4), " HHH") << screen().dump();
  EXPECT_EQ(screen().row(7), "Upload completed...      Download completed...     Common co");
  EXPECT_EQ(screen().row(9), "Send money, the kids need new shoes!");
  EXPECT_EQ(screen().cursor().row, 10);
  EXPECT_EQ(screen().cursor().column, 1);
}

}  // namespace
}  // namespace twolist
