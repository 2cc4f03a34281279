#include "platform/posix/posix_terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/posix/pseudo_terminal.h"
#include "tests/posix/test_pipe.h"
#include "tests/support/cell_terminal.h"
#include "tests/support/screen_text.h"

namespace twolist::host {
namespace {

using testing::Pty;

// A display that takes less than a whole drawing at once: a pipe of one page, written without
// blocking as the program writes to its own description of the terminal. Its capacity, or 0.
int holdingOnePage(const TestPipe& display) {
  const int capacity = ::fcntl(display.writeEnd(), F_SETPIPE_SZ, 4096);
  if (capacity <= 0 || ::fcntl(display.writeEnd(), F_SETFL, O_NONBLOCK) != 0) return 0;
  return capacity;
}

// A terminal drawing into a pipe, its waits beating pulse; with onePage, a pipe that takes less
// than a whole drawing at once (holdingOnePage gives its capacity, or 0).
struct PulsedTerminal {
  explicit PulsedTerminal(bool onePage = false) : capacity(onePage ? holdingOnePage(display) : 0) {
    terminal.usePulse(pulse);
  }
  TestPipe display;
  int capacity;
  HostPulse pulse;
  PosixTerminal terminal{display.writeEnd(), -1, terminal::ScreenRenderer::Glyphs::utf8, {}};
};

// Every cell a glyph of three bytes in UTF-8: a whole drawing of more than 6,000 bytes.
ScreenCells shadedCells() {
  ScreenCells cells;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) cells.at(row, column) = 0xB2;
  }
  return cells;
}

// Whether the terminal shows the shade in every cell; the first cell that lacks it, if any.
::testing::AssertionResult shadedEverywhere(const testing::CellTerminal& screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (screen.at(row, column) != U'▓') {
        return ::testing::AssertionFailure() << "row " << row << ", column " << column;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(PosixTerminalTest, DrawsTheModelAndShowsTheCursorAtTheEnd) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.slave(), pty.slave(), terminal::ScreenRenderer::Glyphs::utf8, {});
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

  // The end: the last change drawn, then the cursor goes below the last row of text for the
  // shell and is shown with the terminal's default shape (this terminal was never asked).
  cells.at(23, 1) = 'x';
  terminal.close(cells, CursorView{12, 2, false, false});
  const std::string end = pty.readUntil("\x1b[0 q\x1b[?25h");
  screen.apply(end);
  EXPECT_EQ(screen.faults(), 0);
  EXPECT_EQ(screen.at(23, 1), U'x');
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorShape(), 0);
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(end.find("\x1b[?1049"), std::string::npos);  // never the alternate screen
}

// A change draws nothing by itself: the pulse draws it, also while a stand-in waits, and no
// more often than once a drawing interval.
TEST(PosixTerminalTest, ThePulseDrawsChangesAtMostOnceAnInterval) {
  PulsedTerminal t;

  ScreenCells cells = withText(20, 2, "AAA");
  t.terminal.changed(cells, CursorView{});
  EXPECT_EQ(t.display.drain(), "");

  // A wait on something that never comes, as a pass waiting on a slow listing.
  const TestPipe never;
  EXPECT_EQ(waitFor(&t.pulse, never.readEnd(), POLLIN, std::chrono::milliseconds{40}), 0);
  testing::CellTerminal screen(25, 80);
  screen.apply(t.display.drain());
  EXPECT_EQ(screen.at(20, 2), U'A');

  // Changes and beats as fast as they come, for a while.
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::string drawn;
  for (int i = 0; Clock::now() - start < std::chrono::milliseconds{100}; ++i) {
    // A count in six digits: every drawing finds a change in this one span of row 20.
    for (int digit = 0, n = i; digit < 6; ++digit, n /= 10) {
      cells.at(20, 7 - digit) = static_cast<std::uint8_t>('0' + n % 10);
    }
    t.terminal.changed(cells, CursorView{});
    t.pulse.beat();
    drawn += t.display.drain();
  }
  const auto elapsed = Clock::now() - start;
  std::size_t drawings = 0;
  for (std::size_t at = 0; (at = drawn.find("\x1b[20;", at)) != std::string::npos; ++at) {
    ++drawings;
  }
  EXPECT_GE(drawings, 2u);
  EXPECT_LE(drawings, static_cast<std::size_t>(elapsed / std::chrono::milliseconds{16}) + 1);
}

TEST(PosixTerminalTest, BellsWithinOneIntervalRingOnce) {
  TestPipe display;
  PosixTerminal terminal(display.writeEnd(), -1, terminal::ScreenRenderer::Glyphs::utf8, {});
  const ScreenCells cells;
  for (int i = 0; i < 1000; ++i) terminal.bell();
  EXPECT_EQ(display.drain(), "");  // a bell waits for the drawing
  terminal.flush(cells, CursorView{});
  std::string drawn = display.drain();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\a'), 1);

  std::this_thread::sleep_for(std::chrono::milliseconds{20});  // more than an interval
  for (int i = 0; i < 1000; ++i) terminal.bell();
  terminal.close(cells, CursorView{});  // a bell that waits is not lost at the end
  drawn = display.drain();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\a'), 1);
}

// A key that beeps, held down: every key read draws at once (the flush before the next key), but
// the bells of drawings within one interval still ring once.
TEST(PosixTerminalTest, BellsOfDrawingsWithinOneIntervalRingOnce) {
  using Clock = std::chrono::steady_clock;
  TestPipe display;
  PosixTerminal terminal(display.writeEnd(), -1, terminal::ScreenRenderer::Glyphs::utf8, {});
  const ScreenCells cells;
  const auto start = Clock::now();
  std::string drawn;
  for (int i = 0; i < 200; ++i) {
    terminal.bell();
    terminal.flush(cells, CursorView{});
    drawn += display.drain();
  }
  const auto elapsed = Clock::now() - start;
  const auto rings = std::count(drawn.begin(), drawn.end(), '\a');
  EXPECT_GE(rings, 1);
  EXPECT_LE(rings, elapsed / std::chrono::milliseconds{16} + 1);
}

// The terminal is asked for its cursor's shape at start; what it answers is given back.
TEST(PosixTerminalTest, AsksTheCursorsShapeAndGivesItBack) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kPatience = std::chrono::seconds{10};  // never reached: the answers end it
  struct Case {
    const char* name;
    std::string answers;  // typed keys around them stay keys
    std::string giveBack;
  };
  const Case cases[] = {
      {"answered as xterm does", "a\x1bP1$r6 q\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28cb",
       "\x1b[6 q\x1b[?25h"},
      {"refused", "a\x1bP0$r\x1b\\\x1b[?62cb", "\x1b[0 q\x1b[?25h"},
      {"not understood: only the attributes", "a\x1b[?1;2cb", "\x1b[0 q\x1b[?25h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixTerminal terminal(pty.slave(), pty.slave(), terminal::ScreenRenderer::Glyphs::utf8, {});
    std::vector<std::string> told;
    terminal.whenGiveBackChanges([&](std::string_view bytes) { told.emplace_back(bytes); });
    pty.type(c.answers);
    const auto start = Clock::now();
    terminal.askCursorShape(kPatience);
    EXPECT_LT(Clock::now() - start, kPatience / 2) << "waited for more than the answers";
    EXPECT_EQ(pty.readUntil("\x1b[c"), "\x1bP$q q\x1b\\\x1b[c");
    EXPECT_EQ(told.back(), c.giveBack);
    EXPECT_EQ(terminal.readKey(), Key::ofByte('a'));
    EXPECT_EQ(terminal.readKey(), Key::ofByte('b'));

    terminal.close(ScreenCells{}, CursorView{});
    EXPECT_TRUE(pty.readUntil(c.giveBack).ends_with(c.giveBack));
  }
}

TEST(PosixTerminalTest, AnAnswerThatComesLateIsStillTaken) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.slave(), pty.slave(), terminal::ScreenRenderer::Glyphs::utf8, {});
  std::vector<std::string> told;
  terminal.whenGiveBackChanges([&](std::string_view bytes) { told.emplace_back(bytes); });
  terminal.askCursorShape(std::chrono::milliseconds{30});  // nobody answers in time
  EXPECT_EQ(told.back(), "\x1b[0 q\x1b[?25h");

  pty.type("\x1bP1$r4 q\x1b\\\x1b[?1;2c");
  ASSERT_TRUE(pty.waitForTypeAhead(17));
  EXPECT_FALSE(terminal.keyWaiting());  // answers are no keys
  pty.type("z");
  EXPECT_EQ(terminal.readKey(), Key::ofByte('z'));
  EXPECT_EQ(told.back(), "\x1b[4 q\x1b[?25h");
  terminal.close(ScreenCells{}, CursorView{});
  EXPECT_TRUE(pty.readUntil("\x1b[4 q\x1b[?25h").ends_with("\x1b[4 q\x1b[?25h"));
}

// A device control string is an answer up to its terminator whatever its length, and the device
// attributes' answer up to its final byte, also when they come in pieces after the wait or after
// the first keys: none of their bytes is a key.
TEST(PosixTerminalTest, NoByteOfAnAnswerIsAKey) {
  const std::string longText(300, 'x');
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // each read on its own, after the wait
    std::string giveBack;
    std::string typed{};  // the keys among the pieces
  };
  const Case cases[] = {
      {"longer than any key", {"\x1bP1$r" + longText + "\x1b\\\x1b[?62c"}, "\x1b[0 q\x1b[?25h"},
      {"not a status string at all",
       {"\x1bPzz" + longText + "\x1b\\\x1b[?62c"},
       "\x1b[0 q\x1b[?25h"},
      {"in pieces", {"\x1bP1", "$r", "4 q\x1b", "\\", "\x1b[?62c"}, "\x1b[4 q\x1b[?25h"},
      {"a long one in pieces",
       {"\x1bP1$r" + longText, longText, "\x1b\\\x1b[?62c"},
       "\x1b[0 q\x1b[?25h"},
      {"after the first keys", {"ab\x1bP1$r2", " q\x1b\\\x1b[?62c"}, "\x1b[2 q\x1b[?25h", "ab"},
      {"split right after an escape",
       {"\x1b", "P1$r5 q\x1b", "\\\x1b[", "?62c"},
       "\x1b[5 q\x1b[?25h"},
      {"the attributes in pieces", {"\x1bP1$r3 q\x1b\\\x1b[?6", "2;", "22c"}, "\x1b[3 q\x1b[?25h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixTerminal terminal(pty.slave(), pty.slave(), terminal::ScreenRenderer::Glyphs::utf8, {});
    std::string giveBack;
    terminal.whenGiveBackChanges([&](std::string_view bytes) { giveBack = bytes; });
    terminal.askCursorShape(std::chrono::milliseconds{1});  // every piece comes after the wait
    std::string typed;
    for (const std::string& piece : c.pieces) {
      pty.type(piece);
      ASSERT_TRUE(pty.waitForTypeAhead(static_cast<int>(piece.size())));
      while (terminal.keyWaiting()) {
        const Key key = terminal.readKey();
        if (key.name == KeyName::byte) typed += static_cast<char>(key.byte);
        if (key.name != KeyName::byte && key.name != KeyName::ignored) typed += '?';
      }
    }
    pty.type("z");
    EXPECT_EQ(terminal.readKey(), Key::ofByte('z'));
    EXPECT_EQ(typed, c.typed);
    EXPECT_EQ(giveBack, c.giveBack);
  }
}

// An escape read last may begin an answer: it waits for the next read, and once the answers
// have come it is the Esc key after all.
TEST(PosixTerminalTest, AnEscTypedWhileTheAnswersAreAwaitedIsStillAKey) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.slave(), pty.slave(), terminal::ScreenRenderer::Glyphs::utf8, {});
  terminal.askCursorShape(std::chrono::milliseconds{1});
  pty.type("\x1b");
  ASSERT_TRUE(pty.waitForTypeAhead(1));
  EXPECT_FALSE(terminal.keyWaiting());
  pty.type("\x1b[?62c");
  EXPECT_EQ(terminal.readKey(), Key::ofByte(0x1B));
  pty.type("z");
  EXPECT_EQ(terminal.readKey(), Key::ofByte('z'));
}

TEST(PosixTerminalTest, TheLinuxConsoleIsNotAskedAndGetsItsOwnSequences) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.slave(), pty.slave(), terminal::ScreenRenderer::Glyphs::utf8, {},
                         CursorControl{{"\x1b[?0c", "\x1b[?8c"}, "\x1b[?0c"});
  terminal.askCursorShape();
  const ScreenCells cells;
  terminal.flush(cells, CursorView{11, 36, true, true});
  terminal.close(cells, CursorView{11, 36, true, true});
  const std::string drawn = pty.readUntil("\x1b[?0c\x1b[?25h");
  EXPECT_TRUE(drawn.ends_with("\x1b[?0c\x1b[?25h")) << drawn;
  EXPECT_NE(drawn.find("\x1b[?8c"), std::string::npos);  // the block of insert mode
  EXPECT_EQ(drawn.find("\x1bP"), std::string::npos);     // never a query it would show
  EXPECT_EQ(drawn.find(" q"), std::string::npos);
}

// Keypad transmit mode is the program's only where it reads the keys from the terminal it draws
// on and knows how to switch the mode off again; the handler of a crash gets the switch too.
TEST(PosixTerminalTest, SwitchesKeypadTransmitModeOnlyOnItsOwnKeyboard) {
  const terminal::TerminfoKeypad xterm{"\x1b[?1h\x1b=", "\x1b[?1l\x1b>"};
  struct Case {
    const char* name;
    bool keyboard;  // keys are read from the terminal drawn on
    terminal::TerminfoKeypad keypad;
    bool switched;
  };
  const Case cases[] = {
      {"its own keyboard", true, xterm, true},
      {"keys read elsewhere", false, xterm, false},
      {"no way back", true, {xterm.transmit, ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    // A give-back of its own: the terminal is not asked for the cursor's shape.
    PosixTerminal terminal(pty.slave(), c.keyboard ? pty.slave() : -1,
                           terminal::ScreenRenderer::Glyphs::utf8, {},
                           CursorControl{{}, "\x1b[0 q"}, c.keypad);
    std::string told;
    terminal.whenGiveBackChanges([&](std::string_view bytes) { told = bytes; });
    terminal.open();
    const ScreenCells cells;
    terminal.flush(cells, CursorView{11, 36, true, false});
    terminal.close(cells, CursorView{11, 36, true, false});
    std::string drawn = pty.readUntil("\x1b[0 q\x1b[?25h");  // the end of the give-back
    if (c.switched) drawn += pty.readUntil(xterm.local);
    EXPECT_EQ(drawn.starts_with(xterm.transmit), c.switched) << drawn;
    EXPECT_EQ(drawn.find(xterm.local) != std::string::npos, c.switched) << drawn;
    EXPECT_EQ(told, c.switched ? "\x1b[0 q\x1b[?25h" + xterm.local : "\x1b[0 q\x1b[?25h");
  }
}

// The passes may change the model a million times; the terminal gets a drawing now and then,
// not one per change, and the flush still leaves it showing the last change.
TEST(PosixTerminalTest, ABurstOfChangesIsDrawnAFewTimesNotOncePerChange) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.slave(), -1, terminal::ScreenRenderer::Glyphs::utf8, {});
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

// A terminal that takes part of a drawing and then nothing for a while (its buffer full, its
// reader busy): the rest waits for room, and nothing of the drawing is dropped.
TEST(PosixTerminalTest, ADrawingLargerThanTheTerminalTakesAtOnceArrivesWhole) {
  TestPipe display;
  const int capacity = holdingOnePage(display);
  ASSERT_GT(capacity, 0);
  PosixTerminal terminal(display.writeEnd(), -1, terminal::ScreenRenderer::Glyphs::utf8, {});
  std::atomic<bool> drawn{false};
  std::string received;
  std::thread reader([&] {
    // Nothing is read before the pipe is full: the drawing has met a terminal that takes no more.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds{5};
    for (int held = 0; held < capacity && std::chrono::steady_clock::now() < until;) {
      ::poll(nullptr, 0, 1);
      ::ioctl(display.readEnd(), FIONREAD, &held);
    }
    for (bool last = false; !last;) {
      last = drawn.load();
      pollfd p{display.readEnd(), POLLIN, 0};
      ::poll(&p, 1, 10);
      received += display.drain();
    }
  });
  terminal.flush(shadedCells(), CursorView{21, 1, true, false});
  drawn = true;
  reader.join();
  EXPECT_GT(received.size(), static_cast<std::size_t>(capacity));
  testing::CellTerminal screen(25, 80);
  screen.apply(received);
  EXPECT_EQ(screen.faults(), 0);
  EXPECT_TRUE(shadedEverywhere(screen));
  EXPECT_TRUE(screen.cursorVisible());
}

// A change within the drawing interval is due once the interval has passed: a wait that nothing
// else ends wakes for it and draws it then, not at the wait's limit.
TEST(PosixTerminalTest, AWaitDrawsAChangeOnceItsDrawingIsDue) {
  PulsedTerminal t;
  ScreenCells cells = withText(20, 2, "AAA");
  t.terminal.flush(cells, CursorView{});  // a drawing now: the next one waits for the interval
  testing::CellTerminal screen(25, 80);
  screen.apply(t.display.drain());
  cells = withText(20, 2, "BBB");
  t.terminal.changed(cells, CursorView{});

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // The display's own read end: the wait ends as the drawing reaches it.
  const short ready = waitFor(&t.pulse, t.display.readEnd(), POLLIN, std::chrono::seconds{3});
  EXPECT_EQ(ready & POLLIN, POLLIN);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds{1});
  screen.apply(t.display.drain());
  EXPECT_EQ(screen.at(20, 2), U'B');
}

// Stopped and continued while a drawing waits for room (the host acts on a stop in the beats of
// its waits): the shell has drawn over the screen meanwhile, so once the drawing is out the next
// one repaints the whole screen, not only what changed since.
TEST(PosixTerminalTest, AResumeWhileADrawingWaitsForRoomRepaintsAllAfterIt) {
  PulsedTerminal t(true);
  ASSERT_GT(t.capacity, 0);
  testing::CellTerminal screen(25, 80);
  bool stopped = false;
  t.pulse.add([&] {
    // The terminal reads: a waiting drawing goes on after the beat.
    screen.apply(t.display.drain());
    if (std::exchange(stopped, true)) return HostPulse::Due{};
    // As the host does for a stop: the terminal given back, the shell's output, then continued.
    t.terminal.suspend();
    screen.apply(t.display.drain());
    screen.apply("\x1b[H\x1b[2J$ fg\r\n");
    t.terminal.resume();
    return HostPulse::Due{};
  });
  const ScreenCells cells = shadedCells();
  const CursorView cursor{21, 1, true, false};
  t.terminal.changed(cells, cursor);
  t.terminal.flush(cells, cursor);
  ASSERT_TRUE(stopped) << "the drawing never waited for room";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds{5};
  do {
    ::poll(nullptr, 0, 5);
    t.pulse.beat();  // draws again once the interval has passed
  } while (!shadedEverywhere(screen) && std::chrono::steady_clock::now() < until);
  EXPECT_TRUE(shadedEverywhere(screen));
}

// Job control: stopped, the terminal shows the cursor below the program's text as a shell
// expects it; continued, the whole screen comes back, whatever was drawn over it meanwhile.
TEST(PosixTerminalTest, SuspendLeavesTheCursorBelowTheTextAndResumeRepaintsAll) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.slave(), pty.slave(), terminal::ScreenRenderer::Glyphs::utf8, {});
  testing::CellTerminal screen(25, 80);
  ScreenCells cells = withText(3, 5, "banner");
  putText(cells, 11, 1, "prompt? abc");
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
  PosixTerminal terminal(pty.slave(), pty.slave(), terminal::ScreenRenderer::Glyphs::utf8, {});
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
  PosixTerminal none(-1, -1, terminal::ScreenRenderer::Glyphs::ascii, {});
  EXPECT_FALSE(none.keyWaiting());
  EXPECT_EQ(none.readKey(), Key::ofByte(3));
  none.flush(ScreenCells{}, CursorView{});  // nothing to draw on, and no harm

  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal hungUp(-1, pty.slave(), terminal::ScreenRenderer::Glyphs::utf8, {});
  pty.closeMaster();
  EXPECT_EQ(hungUp.readKey(), Key::ofByte(3));
}

}  // namespace
}  // namespace twolist::host
