#include "runtime/console/console.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "runtime/errors/run_time_error.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/raised_error.h"
#include "tests/support/screen_text.h"

namespace twolist {
namespace {

using host::Key;
using host::KeyName;

class ConsoleTest : public testing::Test {
 protected:
  void start(bool outputConsole = true, bool inputConsole = true) {
    streams.outputConsole = outputConsole;
    streams.inputConsole = inputConsole;
    console.decideRoutes();
    console.clearScreen();
  }

  // The row as text, without the blanks at its end.
  std::string row(int r) { return rowText(console.cells(), r); }
  void expectCursor(int r, int c) {
    EXPECT_EQ(console.row(), r);
    EXPECT_EQ(console.column(), c);
  }
  static int raisedBy(const std::function<void()>& call) { return fakes::errorOf(call); }

  fakes::FakeDisplay display;
  fakes::FakeKeyboard keyboard;
  fakes::FakeStreams streams;
  Console console{display, keyboard, streams};
};

TEST_F(ConsoleTest, WrapsAndFitsTextsOnTheRow) {
  start();
  console.printLine(std::string(80, 'a'));
  expectCursor(2, 1);  // one row down, not two
  console.printLine(std::string(80, 'b') + "c");
  EXPECT_EQ(row(3), "c");
  expectCursor(4, 1);

  console.locate(10, 20);
  console.printText(std::string(70, 'x'));  // does not fit from column 20: a new row first
  EXPECT_EQ(row(10), "");
  EXPECT_EQ(row(11), std::string(70, 'x'));
  console.locate(12, 1);
  console.printText(std::string(70, 'y'));
  EXPECT_EQ(row(12), std::string(70, 'y'));
  expectCursor(12, 71);
  console.printText("");  // an empty text never moves to a new row
  expectCursor(12, 71);
}

TEST_F(ConsoleTest, ZonesAreFourteenColumnsWide) {
  start();
  console.locate(20, 2);
  console.printZoned("ABCDEFGH");
  expectCursor(20, 15);
  console.printLine("12345678");
  EXPECT_EQ(row(20), " ABCDEFGH     12345678");
  expectCursor(21, 1);

  console.locate(20, 2);
  console.printZoned("");
  expectCursor(20, 15);
  console.locate(5, 60);  // c = 59: the next zone at 71 leaves fewer than 14 columns
  console.printZoned("x");
  expectCursor(6, 1);
}

TEST_F(ConsoleTest, ProgressRowIsBlankedWithoutScrolling) {
  start();
  console.locate(20, 1);
  console.printText(std::string(70, '#'));
  console.locate(20, 2);
  console.printLine(std::string(61, ' '));
  expectCursor(21, 1);
  EXPECT_EQ(row(20), "#" + std::string(61, ' ') + std::string(8, '#'));
}

// A console on either route that has printed lead from row 1, no write of it counted: one
// side of a comparison of two ways of printing the same.
struct PrintingSide {
  PrintingSide(bool toScreen, const std::string& lead) {
    streams.outputConsole = toScreen;
    console.decideRoutes();
    console.clearScreen();
    console.printText(lead);
    streams.writes = 0;
  }
  fakes::FakeDisplay display;
  fakes::FakeKeyboard keyboard;
  fakes::FakeStreams streams;
  Console console{display, keyboard, streams};
};

// Both sides show the same cells and cursor and told the display the same; a zone printed on
// both after it lands in the same place, so both wrote the same bytes.
void expectLeftTheSame(PrintingSide& atOnce, PrintingSide& stepwise) {
  for (int r = 1; r <= host::kScreenRows; ++r) {
    EXPECT_EQ(rowText(atOnce.console.cells(), r), rowText(stepwise.console.cells(), r)) << r;
  }
  EXPECT_EQ(atOnce.console.row(), stepwise.console.row());
  EXPECT_EQ(atOnce.console.column(), stepwise.console.column());
  EXPECT_EQ(atOnce.display.last.row, stepwise.display.last.row);
  EXPECT_EQ(atOnce.display.last.column, stepwise.display.last.column);
  atOnce.console.printZoned("z");
  stepwise.console.printZoned("z");
  EXPECT_EQ(atOnce.streams.output, stepwise.streams.output);
}

// printLine, printZonedLine and printBlankLine send a whole line in one write; they must leave
// what their items printed one call at a time leave: the same cells, cursor and bytes on either
// route.
TEST(ConsolePrintCallTest, LeavesWhatItsItemsPrintedOneCallAtATimeLeave) {
  enum class Call { line, zoned, blanks };  // blanks: a line of as many as second is long
  struct Case {
    const char* what;
    bool toScreen;
    std::string lead;  // printed first, from row 1
    int row;
    int column;
    Call call;
    std::string first;
    std::string second;
  };
  const std::string blanks(61, ' ');
  const Case cases[] = {
      {"the blanked progress row", true, "", 20, 2, Call::blanks, "", blanks},
      {"blanks that do not fit", true, "", 20, 30, Call::blanks, "", blanks},
      {"a line of blanks", true, "", 20, 2, Call::line, "", blanks},
      {"two keys", true, "", 20, 2, Call::zoned, "LONGNAME", std::string(48, 'K')},
      {"an empty first field", true, "", 20, 2, Call::zoned, "", "B"},
      {"glyphs of the upper half", true, "", 20, 2, Call::zoned, "\xB0\xDB", "\xC9"},
      {"a control code in the first field", true, "", 20, 2, Call::zoned, "\tAB", "C"},
      {"the last control code", true, "", 20, 2, Call::zoned, "AB", "C\x1F"},
      {"DEL, a glyph", true, "", 20, 2, Call::zoned, "\x7F", " \x20"},
      {"a control code far into a field", true, "", 20, 2, Call::zoned, "A",
       std::string(40, 'K') + "\x07" + std::string(7, 'K')},
      {"a control code in the second field", true, "", 20, 2, Call::line, "", "A\nB\x0c"},
      {"a first field past the last zone", true, "", 5, 60, Call::zoned, "x", "y"},
      {"a second field that does not fit", true, "", 10, 20, Call::line, "", std::string(70, 'x')},
      {"a second field up to column 80", true, "", 10, 11, Call::zoned, "ab", std::string(56, 'z')},
      {"the last row of the window", true, "", 24, 2, Call::zoned, "A", "B"},
      {"redirected, two keys", false, "", 20, 2, Call::zoned, "LONGNAME", "KEY"},
      {"redirected, from column 6", false, "12345", 20, 2, Call::zoned, "AB", "CD"},
      {"redirected blanks from column 6", false, "12345", 20, 2, Call::blanks, "", blanks},
      {"redirected blanks after a long line", false, std::string(75, 'q'), 20, 2, Call::blanks, "",
       blanks},
      {"redirected, a long line before", false, std::string(75, 'q'), 20, 2, Call::line, "",
       blanks},
      {"redirected, a control code", false, "", 20, 2, Call::zoned, "A\rB", "C\tD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintingSide stepwise(c.toScreen, c.lead);
    stepwise.console.locate(c.row, c.column);
    if (c.call == Call::zoned) stepwise.console.printZoned(c.first);
    stepwise.console.printText(c.second);
    stepwise.console.printLine("");
    PrintingSide atOnce(c.toScreen, c.lead);
    atOnce.console.locate(c.row, c.column);
    switch (c.call) {
      case Call::line: atOnce.console.printLine(c.second); break;
      case Call::zoned: atOnce.console.printZonedLine(c.first, c.second); break;
      case Call::blanks: atOnce.console.printBlankLine(c.second.size()); break;
    }
    EXPECT_EQ(atOnce.streams.output, stepwise.streams.output);
    // The redirected column goes on the same too.
    expectLeftTheSame(atOnce, stepwise);
  }
}

// printLatestRow leaves what locate, printBlankLine, locate and printZonedLine (or printLine)
// leave, on either route: the same cells, cursor and bytes. The redirected row is held on and
// goes out with what the next call prints, in one write.
TEST(ConsoleLatestRowTest, LeavesWhatItsCallsOneAtATimeLeave) {
  struct Case {
    const char* what;
    bool toScreen;
    std::string lead;  // printed first, from row 1
    Console::RowOfFields fields;
  };
  const std::string longText(100, 'L');  // two of them are more than the screen keeps for later
  // The longest key that the redirected route's planned row takes, and one longer.
  const std::string piece(16, 'S');
  const std::string pieceAndOne(17, 'T');
  const Case cases[] = {
      {"two keys", true, "", {20, 2, 61, true, "AAA", "BBBBBBBB"}},
      {"one key", true, "", {20, 2, 61, false, "", "CCC"}},
      {"empty keys", true, "", {20, 2, 61, true, "", ""}},
      {"the last row of the window scrolls", true, "", {24, 2, 61, true, "A", "B"}},
      {"blanks that do not fit", true, "", {20, 30, 61, true, "A", "B"}},
      {"a control code in a key", true, "", {20, 2, 61, true, "A\tB", "C\nD"}},
      {"texts too long to keep", true, "", {20, 2, 61, true, longText, longText}},
      {"redirected, two keys", false, "", {20, 2, 61, true, "LONGNAME", "KEY"}},
      {"redirected, from column 6", false, "12345", {20, 2, 61, true, "AB", "CD"}},
      {"redirected, one key", false, std::string(75, 'q'), {20, 2, 61, false, "", "KEY"}},
      {"redirected, control codes", false, "", {20, 2, 61, true, "A\rB", "C\tD\nE"}},
      {"redirected, a control code in the second key", false, "", {20, 2, 61, true, "AB", "C\tD"}},
      {"redirected, keys as long as a short piece", false, "", {20, 2, 61, true, piece, piece}},
      {"redirected, a key one longer", false, "", {20, 2, 61, true, "S", pieceAndOne}},
      {"redirected, a row of blanks after a lead", false, "qqq", {20, 2, 80, true, "", ""}},
      {"redirected, more blanks than a row", false, "", {20, 2, 81, false, "", "K"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Console::RowOfFields& f = c.fields;
    PrintingSide stepwise(c.toScreen, c.lead);
    stepwise.console.locate(f.row, f.column);
    stepwise.console.printBlankLine(f.width);
    stepwise.console.locate(f.row, f.column);
    if (f.zoned) {
      stepwise.console.printZonedLine(f.first, f.second);
    } else {
      stepwise.console.printLine(f.second);
    }
    PrintingSide atOnce(c.toScreen, c.lead);
    atOnce.console.printLatestRow(f);
    EXPECT_EQ(atOnce.streams.writes, 0);
    expectLeftTheSame(atOnce, stepwise);
    EXPECT_EQ(atOnce.streams.writes, c.toScreen ? 0 : 1);
  }
}

// A redirected row's keys move in pieces chosen by their length: keys of every length up to
// one past the longest piece, each its own allocation and of bytes that differ by place, go out
// as they are, and the zone after the first lands where its length puts it.
TEST(ConsoleRedirectedRowsTest, KeysOfEveryShortLengthGoAsTheyAre) {
  const auto keyOf = [](std::size_t size, char first) {
    std::string key(size, ' ');
    for (std::size_t i = 0; i < size; ++i) key[i] = static_cast<char>(first + static_cast<int>(i));
    return key;
  };
  const std::string blankRow = std::string(61, ' ') + "\r\n";
  for (std::size_t size = 0; size <= 17; ++size) {
    SCOPED_TRACE(size);
    const std::string first = keyOf(size, 'A');
    const std::string second = keyOf(17 - size, 'a');
    fakes::FakeDisplay display;
    fakes::FakeKeyboard keyboard;
    fakes::FakeStreams streams;
    streams.outputConsole = false;
    Console console{display, keyboard, streams};
    console.decideRoutes();
    console.printLatestRow({20, 2, 61, true, first, second});
    console.printLatestRow({20, 2, 61, false, "", first});
    console.printText("z");
    const std::size_t zoneEnd = size < Console::kZoneWidth ? 14 : 28;
    std::string expected = blankRow;
    expected.append(first).append(zoneEnd - size, ' ').append(second).append("\r\n");
    expected.append(blankRow).append(first).append("\r\nz");
    EXPECT_EQ(streams.output, expected);
  }
}

// The screen keeps the latest row's keys for later in the same pieces: keys of every short length
// are shown as they are, where the zone puts the second.
TEST(ConsoleLatestRowTest, KeysOfEveryShortLengthAreKeptAsTheyAre) {
  for (std::size_t size = 0; size <= 17; ++size) {
    SCOPED_TRACE(size);
    std::string first(size, ' ');
    for (std::size_t i = 0; i < size; ++i) first[i] = static_cast<char>('A' + static_cast<int>(i));
    const std::string second(17 - size, 'z');
    fakes::FakeDisplay display;
    fakes::FakeKeyboard keyboard;
    fakes::FakeStreams streams;
    Console console{display, keyboard, streams};
    console.decideRoutes();
    console.printLatestRow({20, 2, 61, true, first, second});
    const auto shown = [](std::string text) {  // as rowText reads it back
      text.erase(text.find_last_not_of(' ') + 1);
      return text;
    };
    const std::size_t secondColumn = size <= 12 ? 15 : 29;
    std::string zonedRow = " ";
    zonedRow.append(first).append(secondColumn - 2 - size, ' ').append(second);
    EXPECT_EQ(rowText(console.cells(), 20), shown(zonedRow));
    console.printLatestRow({20, 2, 61, false, "", first});
    EXPECT_EQ(rowText(console.cells(), 20), shown(" " + first));
  }
}

// The redirected rows are held until the route's room fills: each write then ends with a whole
// row, and what they hold comes out in order, before the next call's text.
// Both kinds of key: one with a byte that moves the column otherwise, and one without.
TEST(ConsoleRedirectedRowsTest, GoOutWholeOnceTheRoomFills) {
  struct Case {
    const char* second;
    const char* sent;  // what the second key becomes, with the row's line end
  };
  for (const Case c : {Case{"Q\nR", "Q\r\nR\r\n"}, Case{"QR", "QR\r\n"}}) {
    SCOPED_TRACE(c.second);
    fakes::FakeDisplay display;
    fakes::FakeKeyboard keyboard;
    fakes::FakeStreams streams;
    streams.outputConsole = false;
    Console console{display, keyboard, streams};
    console.decideRoutes();
    std::string expected;
    for (int i = 0; i < 200; ++i) {
      const std::string key = "K" + std::to_string(i);
      console.printLatestRow({20, 2, 61, true, key, c.second});
      expected += std::string(61, ' ') + "\r\n" + key + std::string(14 - key.size(), ' ') + c.sent;
    }
    const std::size_t rowSize = 61 + 2 + 14 + std::string_view(c.sent).size();
    const int writes = streams.writes;
    EXPECT_GE(writes, static_cast<int>(200 * rowSize / RedirectedRoute::kHeldBytes));
    EXPECT_LT(writes, 200 / 4) << "rows are held on";
    EXPECT_TRUE(streams.output.ends_with("R\r\n"));
    EXPECT_EQ(streams.output.size() % rowSize, 0u) << "a row split across two writes";
    console.printLine("after");
    EXPECT_EQ(streams.writes, writes + 1);
    EXPECT_EQ(streams.output, expected + "after\r\n");
  }
}

// On the screen only the latest row can be seen: the display hears of the first row of a series
// once, and the row is printed when the display is about to draw, or before anything else the
// Console does, so that what follows lands where it would have.
TEST_F(ConsoleTest, OnTheScreenOnlyTheLatestRowIsPrintedAndOnlyWhenItCanBeSeen) {
  start();
  const int changes = display.changes;
  console.printLatestRow({20, 2, 61, true, "AAA", "BBB"});
  console.printLatestRow({20, 2, 61, true, "CCC", "DDD"});
  std::string key = "EEE";
  console.printLatestRow({20, 2, 61, true, key, "FFF"});
  key = "XXX";  // the row's texts were kept, not the caller's
  EXPECT_EQ(display.changes, changes + 1);
  EXPECT_EQ(display.last.row, 1) << "told before the row was printed";

  display.drawSoon();
  EXPECT_EQ(display.changes, changes + 2);
  EXPECT_EQ(display.last.row, 21);
  EXPECT_EQ(display.last.column, 1);
  display.drawSoon();  // nothing left for later
  EXPECT_EQ(display.changes, changes + 2);
  EXPECT_EQ(row(20), " EEE          FFF");

  console.printLatestRow({20, 2, 61, false, "", "GGG"});
  console.writeSystemText("after");
  EXPECT_EQ(row(20), " GGG");
  EXPECT_EQ(row(21), "after");

  console.printLatestRow({20, 2, 61, true, "HHH", "III"});
  console.locate(23, 1);
  console.printLine("done");
  EXPECT_EQ(row(20), " HHH          III");
  EXPECT_EQ(row(23), "done");
  EXPECT_EQ(raisedBy([&] {
              console.printLatestRow({26, 2, 61, true, "A", "B"});
            }),
            kIllegalFunctionCall);
}

// A print call goes to the redirected output in one write, and to the screen telling the display
// once. A call longer than the route holds still goes out whole and in order.
TEST_F(ConsoleTest, EachPrintCallGoesOutInOneWrite) {
  start(false);
  const std::string blanks(61, ' ');
  console.locate(20, 2);
  console.printBlankLine(blanks.size());
  console.locate(20, 2);
  console.printZonedLine("LONGNAME", "A\nB");
  EXPECT_EQ(streams.writes, 2);
  EXPECT_EQ(streams.output, blanks + "\r\nLONGNAME      A\r\nB\r\n");

  streams.output.clear();
  console.printText("ab");
  const std::string longLine(2 * RedirectedRoute::kHeldBytes, 'x');
  console.printLine(longLine);
  console.printZoned("z");
  EXPECT_EQ(streams.output, "ab\r\n" + longLine + "\r\nz" + std::string(13, ' '));

  console.beep();  // not held for the next call
  EXPECT_EQ(streams.output.back(), '\a');

  // A write that leaves by an exception (running out of memory) takes its bytes with it: the
  // next call does not send them again.
  streams.output.clear();
  int failures = 1;
  streams.beforeWrite = [&] {
    if (failures-- > 0) throw std::bad_alloc();
  };
  EXPECT_THROW(console.printLine("lost"), std::bad_alloc);
  console.printLine("next");
  EXPECT_EQ(streams.output, "next\r\n");

  start();
  console.locate(20, 2);
  const int changesOnScreen = display.changes;
  console.printZonedLine("LONGNAME", "KEY");
  EXPECT_EQ(display.changes, changesOnScreen + 1);
  EXPECT_EQ(row(20), " LONGNAME     KEY");
}

TEST_F(ConsoleTest, TextWindowScrollsAndRowTwentyFiveStays) {
  start();
  console.locate(25, 1);
  console.printText("bottom");
  console.locate(1, 1);
  console.printLine("top");
  console.locate(23, 1);
  console.printLine("Upload completed...");
  expectCursor(24, 1);
  console.printLine("");
  console.printLine("Send money");
  expectCursor(24, 1);
  EXPECT_EQ(row(21), "Upload completed...");
  EXPECT_EQ(row(22), "");
  EXPECT_EQ(row(23), "Send money");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "bottom");
  EXPECT_EQ(row(1), "");  // "top" scrolled away
}

TEST_F(ConsoleTest, ControlBytesAct) {
  start();
  console.locate(3, 2);
  console.printText("\t|");  // TAB from column 2 writes seven blanks
  EXPECT_EQ(row(3), "        |");
  console.printText("\x08\x7f");  // shown as glyphs
  EXPECT_EQ(row(3), "        |\x08\x7f");
  console.printText("\a");
  EXPECT_EQ(display.bells, 1);
  expectCursor(3, 12);

  console.locate(5, 80);
  console.printText("\x1c");  // right from column 80 goes to the next row
  expectCursor(6, 1);
  console.printText("\x1d");  // left from column 1 goes to column 80 of the row above
  expectCursor(5, 80);
  // From the pending-wrap column 81: left goes to column 80, right to the next row, and a TAB
  // first ends the line, then writes eight blanks.
  // (Texts from column 1, so that fitCheck does not end the line before them.)
  const std::string full(80, 'z');
  console.locate(8, 1);
  console.printText(full + "\x1d");
  expectCursor(8, 80);
  console.locate(8, 1);
  console.printText(full + "\x1c");
  expectCursor(9, 1);
  console.locate(10, 1);
  console.printText(full + "\t|");
  EXPECT_EQ(row(11), "        |");
  expectCursor(11, 10);
  console.locate(24, 80);
  console.printText("\x1c");  // stays on row 24
  console.printText("\x1f");
  expectCursor(24, 80);
  console.locate(1, 1);
  console.printText("\x1e\x1d");  // stays on row 1
  expectCursor(1, 1);
  console.locate(7, 7);
  console.printText("\x0b");
  expectCursor(1, 1);

  console.locate(25, 1);
  console.printText("z");
  console.printText("\x0c");
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(row(25), "");
  expectCursor(1, 1);
}

TEST_F(ConsoleTest, LocateRefusesPlacesOffTheScreen) {
  start();
  const int rows[][2] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, 5}};
  console.locate(4, 4);
  for (const auto& place : rows) {
    EXPECT_EQ(raisedBy([&] { console.locate(place[0], place[1]); }), kIllegalFunctionCall)
        << place[0] << "," << place[1];
  }
  expectCursor(4, 4);
  EXPECT_EQ(raisedBy([&] { console.locate(25, 80); }), 0);
}

TEST_F(ConsoleTest, RedirectedOutputGetsRawBytesAndCountsItsColumn) {
  start(/*outputConsole=*/false);
  console.printLine("one");
  console.printText("a\nb\r\tc");  // only LF becomes CR LF; a CR is written as it is
  console.printZoned("");          // column 10 counted on the output: 5 blanks to the zone at 15
  console.printText(std::string(70, 'x'));  // does not fit: a line end first
  console.printText("\x0c\x07");
  EXPECT_EQ(streams.output, "one\r\na\r\nb\r\tc     \r\n" + std::string(70, 'x') + "\x0c\x07");
  EXPECT_EQ(row(1), "");  // nothing of it reached the screen
}

// The redirected route counts its column over whole runs of bytes: the bytes that move it must
// be found wherever they stand in a long text, and the count shows in the zones and the fitting.
TEST_F(ConsoleTest, RedirectedColumnFollowsControlBytesAnywhereInALongText) {
  start(/*outputConsole=*/false);
  const std::string tabAt20 = std::string(19, 'a') + "\t" + std::string(5, 'b');  // then col 30
  console.printText(tabAt20);
  console.printZoned("");  // column 30: on to the zone at 43
  // 51 bytes do not fit from column 43: a line end first; after the CR, column 34.
  console.printText(std::string(17, 'c') + "\r" + std::string(33, 'd'));
  console.printZoned("e");                  // column 35: on to the zone at 43
  console.printText(std::string(38, 'f'));  // fits from column 43 to 80
  console.printText("g");                   // column 81: a line end first
  EXPECT_EQ(streams.output, tabAt20 + std::string(13, ' ') + "\r\n" + std::string(17, 'c') + "\r" +
                                std::string(33, 'd') + "e" + std::string(8, ' ') +
                                std::string(38, 'f') + "\r\ng");
}

// Short pieces are checked for the bytes that move the column several at a time: every byte
// value, at every place of a piece of every short length (and one past), must count as the byte
// by byte rule counts it, also when the piece no longer fits what the route holds.
TEST(RedirectedRouteTest, EveryByteOfAShortPieceCountsAsItsOwnRuleSays) {
  for (const std::size_t lead : {std::size_t{3}, RedirectedRoute::kHeldBytes - 6}) {
    for (std::size_t size = 1; size <= 17; ++size) {
      for (std::size_t at = 0; at < size; ++at) {
        for (int byte = 0; byte < 256; ++byte) {
          std::string piece(size, 'a');
          piece[at] = static_cast<char>(byte);
          fakes::FakeStreams streams;
          RedirectedRoute route(streams);
          route.write(std::string(lead, '1'));
          route.write(piece);
          route.send();
          std::string expected(lead, '1');
          int column = static_cast<int>(lead) + 1;
          for (const char c : piece) {
            if (c == '\t') {
              column = (column - 1) / 8 * 8 + 9;
            } else if (c >= '\n' && c <= '\r') {
              column = 1;
            } else {
              ++column;
            }
            expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
          }
          ASSERT_EQ(route.column(), column) << "size " << size << " at " << at << " byte " << byte;
          ASSERT_EQ(streams.output, expected)
              << "size " << size << " at " << at << " byte " << byte;
        }
      }
    }
  }
}

TEST_F(ConsoleTest, InputItemShowsPromptAndDeliversTheItem) {
  start();
  console.locate(11, 1);
  keyboard.type("  my.lst  ");
  keyboard.pause();
  keyboard.type("\r");
  EXPECT_EQ(console.inputItem("Name:"), "my.lst");
  EXPECT_EQ(row(11), "Name:?   my.lst");
  expectCursor(12, 1);
  EXPECT_FALSE(display.last.visible);
}

TEST_F(ConsoleTest, RefusedEntryIsAskedAgain) {
  start();
  console.locate(11, 1);
  keyboard.type("a,b\r");
  keyboard.pause();
  keyboard.type("c\r");
  EXPECT_EQ(console.inputItem("P:"), "c");
  EXPECT_EQ(row(11), "P:? a,b");
  EXPECT_EQ(row(12), "");
  EXPECT_EQ(row(13), "Redo from start");
  EXPECT_EQ(row(14), "P:? c");
  expectCursor(15, 1);
}

TEST_F(ConsoleTest, ItemStoreFailureShowsTheErrorAndAsksAgain) {
  start();
  int calls = 0;
  console.setItemStore([&calls](std::string item) {
    if (++calls == 1) raiseError(kOutOfStringSpace);
    return item;
  });
  console.locate(1, 1);
  keyboard.type("x\r");
  keyboard.pause();
  keyboard.type("y\r");
  EXPECT_EQ(console.inputItem("P:"), "y");
  EXPECT_EQ(row(1), "P:? x");
  EXPECT_EQ(row(3), "Out of string space");
  EXPECT_EQ(row(4), "Redo from start");
  EXPECT_EQ(row(5), "P:? y");
}

TEST_F(ConsoleTest, BreakCompletesTheDisplayAndEndsTheEntry) {
  start();
  console.locate(11, 1);
  keyboard.type("abc");
  keyboard.press(Key::named(KeyName::home));
  keyboard.type("\x03");
  EXPECT_THROW(console.inputItem("P:"), BreakRequest);
  EXPECT_EQ(row(11), "P:? abc");
  expectCursor(11, 8);  // after the text, where "*Break*" will stand
}

TEST_F(ConsoleTest, LongEntryRunsOverRowsAndScrollsTheWindow) {
  start();
  console.locate(24, 1);
  keyboard.typeInBursts(std::string(16, 'a') + std::string(160, 'b'));
  keyboard.type("\r");
  const std::string item = console.inputItem(std::string(75, 'p'));
  EXPECT_EQ(item.size(), 176u);
  // 75 + "? " + 176 bytes = 253 cells: rows 21 to 24 after three scrolls, and the entry's line
  // end scrolls once more.
  EXPECT_EQ(row(20), std::string(75, 'p') + "? " + "aaa");
  EXPECT_EQ(row(23).size(), 13u);
  EXPECT_EQ(row(24), "");
  expectCursor(24, 1);
}

TEST_F(ConsoleTest, PromptEndingAtColumnEightyStartsTheTextOnTheNextRow) {
  start();
  console.locate(5, 1);
  keyboard.type("x\r");
  console.inputItem(std::string(78, 'p'));
  EXPECT_EQ(row(5), std::string(78, 'p') + "?");
  EXPECT_EQ(row(6), "x");
  expectCursor(7, 1);
}

TEST_F(ConsoleTest, TextEndingInColumnEightyLeavesNoEmptyRow) {
  start();
  console.locate(5, 1);
  keyboard.typeInBursts(std::string(64, 'x'));
  keyboard.type("\r");
  console.inputItem(std::string(14, 'p'));  // 14 + 2 + 64 = 80
  expectCursor(6, 1);
}

TEST_F(ConsoleTest, BatchThatPassesTheLimitIsRefusedWithOneBeep) {
  start();
  console.locate(1, 1);
  keyboard.typeInBursts(std::string(240, 'a'));
  keyboard.typeInBursts("0123456789abcdef");  // 240 + 16 = 256: refused whole
  keyboard.type("012345678912345\r");         // 15 bytes fit
  const std::string item = console.inputItem("");
  EXPECT_EQ(item, std::string(240, 'a') + "012345678912345");
  EXPECT_EQ(display.bells, 1);
}

TEST_F(ConsoleTest, EditsAreShownWithStaleCellsBlanked) {
  start();
  console.locate(3, 1);
  keyboard.type("abcdef");
  keyboard.pause();
  keyboard.press(Key::named(KeyName::home));
  keyboard.press(Key::named(KeyName::del));
  keyboard.press(Key::named(KeyName::del));
  keyboard.press(Key::named(KeyName::insert));
  keyboard.type("X");
  keyboard.pause();
  keyboard.type("\r");
  EXPECT_EQ(console.inputItem("?"), "Xcdef");
  EXPECT_EQ(row(3), "?? Xcdef");
}

TEST_F(ConsoleTest, CursorIsShownOnlyWhileWaitingAndBlockInInsertMode) {
  start();
  console.locate(2, 1);
  keyboard.press(Key::named(KeyName::insert));
  keyboard.type("\r");
  console.inputItem("");
  ASSERT_EQ(display.flushed.size(), 2u);  // once before each key
  EXPECT_TRUE(display.flushed[0].visible);
  EXPECT_FALSE(display.flushed[0].block);
  EXPECT_TRUE(display.flushed[1].visible);
  EXPECT_TRUE(display.flushed[1].block);
  EXPECT_EQ(display.flushed[1].row, 2);
  EXPECT_EQ(display.flushed[1].column, 3);
  EXPECT_FALSE(display.last.visible);  // hidden again once the entry is done
}

TEST_F(ConsoleTest, KeyLineShowsTheFunctionKeyNumbers) {
  start();
  console.locate(1, 1);
  keyboard.type("\x14\r");
  console.inputItem("");
  EXPECT_TRUE(console.keyLineOn());
  EXPECT_EQ(row(25), "1       2       3       4       5       6       7       8       9       10");
  EXPECT_EQ(raisedBy([&] { console.locate(25, 1); }), kIllegalFunctionCall);
  console.clearScreen();
  EXPECT_EQ(row(25).substr(0, 9), "1       2");
  console.close();
  EXPECT_EQ(row(25), "");
}

TEST_F(ConsoleTest, RedirectedInputIsTakenByteByByteAndItsEndIsAnError) {
  start(/*outputConsole=*/true, /*inputConsole=*/false);
  streams.input =
      "ab\x08"
      "c\n\r"
      "second";
  console.locate(11, 1);
  EXPECT_EQ(console.inputItem("P:"), "ac");
  EXPECT_EQ(row(11), "P:? ac");
  EXPECT_EQ(raisedBy([&] { console.inputItem("Q:"); }), kInputPastEnd);
  EXPECT_EQ(row(12), "Q:? second");
  EXPECT_EQ(keyboard.keysRead, 0);
}

TEST_F(ConsoleTest, BothStreamsRedirected) {
  start(/*outputConsole=*/false, /*inputConsole=*/false);
  streams.input = "a,b\rname\r";
  EXPECT_EQ(console.inputItem("P:"), "name");
  EXPECT_EQ(streams.output, "P:? a,b\r\n\r\nRedo from start\r\nP:? name\r\n");
}

TEST_F(ConsoleTest, SystemTextIsPlainCharacterOutputFromTheCursor) {
  start();
  console.locate(23, 1);
  console.printLine("x");  // cursor 24, 1
  console.writeSystemText("\r\nreport\r\n");
  console.writeSystemText("\r\nHit any key");
  // The first CR LF went to row 25; the next LF there scrolled all 25 rows.
  EXPECT_EQ(row(21), "x");
  EXPECT_EQ(row(23), "report");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "Hit any key");
  expectCursor(24, 1);  // never below row 24
}

TEST_F(ConsoleTest, SystemTextGoesRawToRedirectedOutput) {
  start(/*outputConsole=*/false);
  console.writeSystemText("\r\n*Break*");
  EXPECT_EQ(streams.output, "\r\n*Break*");
}

TEST_F(ConsoleTest, CloseShowsTheCursorAtItsPlace) {
  start();
  console.locate(7, 80);
  console.printText("z");
  console.close();
  EXPECT_TRUE(display.closed);
  EXPECT_TRUE(display.last.visible);
  EXPECT_FALSE(display.last.block);
  EXPECT_EQ(display.last.row, 7);
  EXPECT_EQ(display.last.column, 80);  // the pending-wrap column is shown in column 80
}

}  // namespace
}  // namespace twolist
