#include "runtime/terminal/key_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace twolist::terminal {
namespace {

using std::chrono::milliseconds;
using Time = KeyReader::Time;

// What the terminal sends, read by read: the bytes of one read and when it comes (ms after the
// start), or the prompt discarding the type-ahead at that moment.
struct Piece {
  int at;
  std::string bytes;
  bool discard = false;
};
Piece read(int at, std::string bytes) { return {at, std::move(bytes)}; }
Piece discardAt(int at) { return {at, "", true}; }

struct ReadCase {
  const char* name;
  bool answersAwaited;  // the queries went out at 0 ms, and answers are awaited for 5 s
  std::vector<Piece> pieces;
  std::string prompt;  // the keys that reach the prompt (see describe)
  int lastKeyBy = -1;  // the last of them has come by then (ms); -1: not asserted
  std::optional<int> cursorStyle = std::nullopt;  // the style the answers told
};

std::string describe(const Key& key) {
  if (key.name == KeyName::byte) {
    switch (key.byte) {
      case 3: return "^C";
      case 13: return "<Enter>";
      case 27: return "<Esc>";
      default: break;
    }
    if (key.byte >= 0x20 && key.byte < 0x7F) return std::string(1, static_cast<char>(key.byte));
    return "<byte " + std::to_string(key.byte) + ">";
  }
  switch (key.name) {
    case KeyName::up: return "<Up>";
    case KeyName::refused: return "<refused>";
    case KeyName::ignored: return "<ignored>";
    default: return "<key " + std::to_string(static_cast<int>(key.name)) + ">";
  }
}

struct Reading {
  std::string prompt;
  int lastKeyAt = -1;
  std::optional<int> cursorStyle;
  bool stuck = false;  // the reader kept a key undecided with no more bytes to come
};

// Reads every piece at its time and takes each key as soon as the reader decides it, waiting
// for bytes no longer than its deadline, as the terminal does; the clock is the test's own.
Reading readAll(const ReadCase& c) {
  const Time start{};
  KeyReader reader;
  if (c.answersAwaited) reader.awaitAnswers(start + std::chrono::seconds{5});
  Reading reading;
  Time now = start;
  std::size_t next = 0;
  for (int steps = 0; steps < 10'000; ++steps) {
    while (const std::optional<Key> key = reader.next(now)) {
      reading.prompt += describe(*key);
      reading.lastKeyAt = static_cast<int>((now - start) / milliseconds{1});
    }
    const std::optional<Time> deadline = reader.deadline();
    const bool pieceFirst = next < c.pieces.size() &&
                            (!deadline || start + milliseconds{c.pieces[next].at} <= *deadline);
    if (pieceFirst) {
      const Piece& piece = c.pieces[next++];
      now = std::max(now, start + milliseconds{piece.at});
      if (piece.discard) {
        reader.discard();
      } else {
        reader.take(std::span(reinterpret_cast<const std::uint8_t*>(piece.bytes.data()),
                              piece.bytes.size()),
                    now);
      }
    } else if (deadline) {
      if (*deadline <= now) {
        reading.stuck = true;  // a deadline that has passed must have been decided
        break;
      }
      now = *deadline;
    } else {
      reading.cursorStyle = reader.cursorStyle();
      return reading;
    }
  }
  reading.stuck = true;
  return reading;
}

const ReadCase kReadCases[] = {
    // A terminal that never answers: the user's keys while the answers are awaited.
    {"x, Esc, then P 120 ms later: Esc, then P",
     true,
     {read(0, "x"), read(50, "\x1b"), read(170, "P"), read(400, "ICS.LST\r")},
     "x<Esc>PICS.LST<Enter>"},
    {"Alt-P (ESC P in one read): Esc, then P",
     true,
     {read(300, "\x1bP"), read(600, "ICS.LST\r")},
     "<Esc>PICS.LST<Enter>"},
    {"Esc and P typed quickly at 2.5 s",
     true,
     {read(2500, "\x1b"), read(2510, "P"), read(2800, "ICS.LST\r")},
     "<Esc>PICS.LST<Enter>"},
    {"Esc-P, then Ctrl-C: the break at once",
     true,
     {read(100, "\x1b"), read(105, "P"), read(150, "\x03")},
     "<Esc>P^C",
     150},
    {"Esc-P and Enter in one read", true, {read(0, "\x1bP\r")}, "<Esc>P<Enter>", 0},
    {"a lone Esc while answers are awaited", true, {read(100, "\x1b")}, "<Esc>", 200},
    {"a lone Esc, no answers awaited", false, {read(100, "\x1b")}, "<Esc>", 200},
    {"a lone Esc at the end of the answer window", true, {read(4990, "\x1b")}, "<Esc>", 5090},
    {"QQ, then ESC M in one read (a multiplexer's Esc and M)",
     false,
     {read(0, "QQ"), read(200, "\x1bM"), read(400, "YFILES.LST\r")},
     "QQ<Esc>MYFILES.LST<Enter>"},
    {"QQ, then ESC M in one read, answers awaited",
     true,
     {read(0, "QQ"), read(200, "\x1bM"), read(400, "YFILES.LST\r")},
     "QQ<Esc>MYFILES.LST<Enter>"},
    {"a key's sequence split after its ESC", true, {read(0, "\x1b"), read(10, "[A")}, "<Up>"},
    {"ESC, then [A after the Esc wait", false, {read(0, "\x1b"), read(60, "[A")}, "<Esc>[A"},

    // Answers, whole or not, among keys.
    {"keys around and between the answers",
     true,
     {read(0, "a\x1bP1$r2 q\x1b\\b\x1b[?62;22cc")},
     "abc",
     -1,
     2},
    {"an answer string that never ends",
     true,
     {read(0, "\x1bP1$r2 q"), read(300, "MYFILES.LST\r")},
     "MYFILES.LST<Enter>"},
    {"an answer fallen silent: what comes after it is keys",
     true,
     {read(0, "\x1bP1$r"), read(150, "x")},
     "x"},
    {"Ctrl-C inside an answer", true, {read(0, "\x1bP1$r"), read(10, "\x03")}, "^C", 10},
    {"CAN and SUB cancel an answer", true, {read(0, "\x1bP1$r\x18x\x1b]11;rgb\x1ay")}, "xy"},
    {"the answer window ends an answer under way",
     true,
     {read(4950, "\x1bP1$r"), read(5020, "x")},
     "x"},
    {"an OSC answer before the others",
     true,
     {read(0, "\x1b]11;rgb:0000/0000/0000\x07\x1bP1$r6 q\x1b\\\x1b[?62;22c"), read(200, "ab")},
     "ab",
     -1,
     6},
    {"an OSC answer ended by ST", true, {read(0, "\x1b]11;rgb:ffff/ffff/ffff\x1b\\ab")}, "ab"},
    {"8-bit answers",
     true,
     {read(0,
           "\x90"
           "1$r4 q\x9c\x9b?62;22c"),
      read(200, "ab")},
     "ab",
     -1,
     4},
    {"a CSI answer without its final byte, then the answer",
     true,
     {read(0, "\x1b[?62\x1b[?62;22c"), read(200, "ab")},
     "ab"},
    {"an answer that comes late, split over reads",
     true,
     {read(0, "ab"), read(300, "\x1bP1$"), read(305, "r2 q\x1b"), read(310, "\\"),
      read(312, "\x1b[?6"), read(315, "2c"), read(400, "cd")},
     "abcd",
     -1,
     2},
    {"an answer split right after its ESC",
     true,
     {read(300, "\x1b"), read(310, "P1$r5 q\x1b\\\x1b[?62c")},
     "",
     -1,
     5},
    {"an answer that comes whole after the window",
     false,
     {read(0, "\x1bP1$r3 q\x1b\\z")},
     "z",
     -1,
     3},

    // Discarding the type-ahead also ends what is under way.
    {"a held Esc is discarded", true, {read(0, "\x1b"), discardAt(10), read(100, "x")}, "x"},
    {"a held Esc is discarded, no answers awaited",
     false,
     {read(0, "\x1b"), discardAt(10), read(100, "x")},
     "x"},
    {"an answer under way is discarded",
     true,
     {read(0, "\x1bP1$r"), discardAt(10), read(20, "x")},
     "x",
     20},
};

TEST(KeyReaderTest, TheKeysThatReachThePrompt) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    const Reading reading = readAll(c);
    EXPECT_FALSE(reading.stuck);
    EXPECT_EQ(reading.prompt, c.prompt);
    if (c.lastKeyBy >= 0) {
      EXPECT_LE(reading.lastKeyAt, c.lastKeyBy);
    }
    EXPECT_EQ(reading.cursorStyle, c.cursorStyle);
  }
}

}  // namespace
}  // namespace twolist::terminal
