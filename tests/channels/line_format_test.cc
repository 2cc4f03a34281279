// The bytes of text lines, as channels read and write them.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/channels/channel_table.h"
#include "runtime/channels/file_channel.h"
#include "runtime/errors/run_time_error.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/read_line.h"

namespace twolist {
namespace {

using namespace std::string_literals;
using fakes::FakeFileSystem;
using Call = FakeFileSystem::Call;

// Each line read, with atEnd right after it.
using Lines = std::vector<std::pair<std::string, bool>>;

// Reads the channel the way the listing reader does, until atEnd; then checks that one more read
// finds no line.
// Every line of the channel with whether atEnd answers true after it, then the read past the end.
// heldFirst takes each line as the listing reader does: through heldLine where the buffer holds
// it whole, and only otherwise through atEnd and nextLine.
Lines readAll(ChannelTable& channels, int channel, bool heldFirst = false) {
  Lines lines;
  if (channels.atEnd(channel)) lines.emplace_back("(at end)", true);
  for (;;) {
    std::string line;
    if (const auto held = heldFirst ? channels.heldLine(channel) : std::nullopt) {
      line = *held;
    } else if (channels.atEnd(channel)) {
      break;
    } else {
      line = readLine(channels, channel);
    }
    lines.emplace_back(std::move(line), channels.atEnd(channel));
  }
  try {
    readLine(channels, channel);
    ADD_FAILURE() << "readLine after atEnd gave a line";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, kInputPastEnd);
  }
  return lines;
}

struct ReadCase {
  std::string content;
  Lines lines;
};

const std::vector<ReadCase>& readCases() {
  static const std::vector<ReadCase> cases = {
      {"AB\r\nCD\r\n", {{"AB", false}, {"CD", true}}},
      {"AB\r\nCD", {{"AB", false}, {"CD", true}}},
      {"AB\r\nCD\r\n\r\n", {{"AB", false}, {"CD", false}, {"", true}}},
      {"AB\nCD\n", {{"AB\nCD\n", true}}},
      {"AB\n\rCD\r\n", {{"AB\n\rCD", true}}},
      {"AB\n\n\rCD\rE", {{"AB\n\n\rCD", false}, {"E", true}}},
      {"AB\rCD", {{"AB", false}, {"CD", true}}},
      {"AB\r\r\n", {{"AB", false}, {"", true}}},
      {"A\0B\r\n"s, {{"AB", true}}},
      {"\0\r\n"s, {{"", true}}},
      {"\0"s, {{"", true}}},
      {"A\n\0\rB\r"s, {{"A\n", false}, {"B", true}}},  // a NUL clears the LF rule
      {"AB\x1A"
       "CD\r\n",
       {{"AB", true}}},
      {"AB\r\n\x1A", {{"AB", true}}},
      {"AB\r\x1A"
       "CD",
       {{"AB", true}}},
      {"", {{"(at end)", true}}},
      {"\x1A"
       "AB\r\n",
       {{"(at end)", true}}},
      {"\r", {{"", true}}},
      {"\n", {{"\n", true}}},
      {" \tA\t \xFF\x80\r\n", {{" \tA\t \xFF\x80", true}}},
  };
  return cases;
}

TEST(LineFormat, ReadsLinesByTheCrLfAndEndMarkRules) {
  for (const ReadCase& c : readCases()) {
    FakeFileSystem files;
    files.addFile("IN.TXT", c.content);
    ChannelTable channels(files);
    channels.openChannel("in.txt", 1, ChannelMode::input);
    EXPECT_EQ(readAll(channels, 1), c.lines) << testing::PrintToString(c.content);
  }
}

// Lines of 'x' that fill the first bytes of a file (at least 2) with their CR LF.
std::vector<std::string> fillerLines(std::size_t bytes) {
  std::vector<std::string> lines;
  for (; bytes > 0; bytes -= lines.back().size() + 2) {
    lines.emplace_back(std::min<std::size_t>(bytes, 30000) - 2, 'x');
    if (bytes - (lines.back().size() + 2) == 1) lines.back().pop_back();  // no line of 1 byte
  }
  return lines;
}

// The same files with lines in front, so that every byte of each case in turn falls at the end
// or the start of what one host read gives: a block of 512 bytes where another channel has the
// file open too, a piece of 64 KiB where the channel reads it alone.
TEST(LineFormat, ReadsTheSameAcrossBufferBoundaries) {
  for (const std::size_t boundary : {FileChannel::kBlockSize, FileChannel::kPieceSize}) {
    for (const ReadCase& c : readCases()) {
      for (std::size_t offset = boundary - 12; offset <= boundary + 1; ++offset) {
        for (const bool heldFirst : {false, true}) {
          FakeFileSystem files;
          const std::vector<std::string> filler = fillerLines(offset);
          std::string content;
          for (const std::string& line : filler) content += line + "\r\n";
          files.addFile("IN.TXT", content + c.content);
          ChannelTable channels(files);
          if (boundary == FileChannel::kBlockSize)
            channels.openChannel("in.txt", 2, ChannelMode::input);
          channels.openChannel("in.txt", 1, ChannelMode::input);
          Lines expected = c.lines;
          const bool empty = expected.front().first == "(at end)";
          if (empty) expected.clear();
          for (std::size_t i = filler.size(); i-- > 0;) {
            expected.insert(expected.begin(), {filler[i], empty && i + 1 == filler.size()});
          }
          EXPECT_EQ(readAll(channels, 1, heldFirst), expected)
              << testing::PrintToString(c.content) << " at offset " << offset
              << (heldFirst ? ", held lines first" : "");
        }
      }
    }
  }
}

// A host may read fewer bytes than asked: the lines are the same whatever the reads give.
TEST(LineFormat, ReadsTheSameWhenTheHostReadsLess) {
  for (const ReadCase& c : readCases()) {
    for (const std::size_t most : {1u, 2u, 3u}) {
      for (const bool heldFirst : {false, true}) {
        FakeFileSystem files;
        files.addFile("IN.TXT", c.content);
        for (int nth = 1; nth <= 2 * static_cast<int>(c.content.size()) + 2; ++nth) {
          files.shortenRead(nth, most);
        }
        ChannelTable channels(files);
        channels.openChannel("in.txt", 1, ChannelMode::input);
        EXPECT_EQ(readAll(channels, 1, heldFirst), c.lines)
            << testing::PrintToString(c.content) << " read " << most << " at a time"
            << (heldFirst ? ", held lines first" : "");
      }
    }
  }
}

// The listing reader takes a line that the buffer holds whole through heldLine, without atEnd
// and nextLine: whatever it takes so must be what the rules give, and the rest is left to them.
TEST(LineFormat, HeldLinesAreTheLinesTheRulesGive) {
  for (const ReadCase& c : readCases()) {
    FakeFileSystem files;
    files.addFile("IN.TXT", c.content);
    ChannelTable channels(files);
    channels.openChannel("in.txt", 1, ChannelMode::input);
    EXPECT_FALSE(channels.heldLine(1));  // nothing is held before the first read
    EXPECT_EQ(files.calls(Call::read), 0);
    EXPECT_EQ(readAll(channels, 1, true), c.lines) << testing::PrintToString(c.content);
  }
}

// A channel that reads a file alone reads it in pieces of 64 KiB; one whose file another channel
// has open too, in blocks of 512 bytes.
TEST(LineFormat, ReadsOneBlockPerHostRead) {
  struct Row {
    const char* reader;
    bool shared;
    std::size_t padding;  // bytes after the two lines
    int readsAfterLine1;  // the host reads when the first line has been read
    int readsAtTheEnd;    // when the end has been found, the read that finds none included
  };
  const Row rows[] = {
      {"alone", false, 0, 1, 2},  // 2,048 bytes in one piece
      {"alone, three pieces", false, 2 * FileChannel::kPieceSize, 1, 4},
      {"beside another channel", true, 0, 2, 5},  // 2,048 bytes in 4 blocks
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reader);
    FakeFileSystem files;
    const std::string padding(row.padding, '\0');  // NULs, which no line keeps
    files.addFile("IN.TXT", std::string(1000, 'a') + "\r\n" + std::string(1046, 'b') + padding);
    ChannelTable channels(files);
    if (row.shared) channels.openChannel("in.txt", 2, ChannelMode::input);
    channels.openChannel("in.txt", 1, ChannelMode::input);
    EXPECT_EQ(readLine(channels, 1), std::string(1000, 'a'));
    EXPECT_EQ(files.calls(Call::read), row.readsAfterLine1);
    EXPECT_EQ(readLine(channels, 1), std::string(1046, 'b'));
    EXPECT_TRUE(channels.atEnd(1));
    EXPECT_EQ(files.calls(Call::read), row.readsAtTheEnd);
    EXPECT_TRUE(channels.atEnd(1));
    EXPECT_EQ(files.calls(Call::read), row.readsAtTheEnd);  // the end is for good
  }
}

TEST(LineFormat, LimitsALineTo32766Bytes) {
  FakeFileSystem files;
  files.addFile("OK.TXT", std::string(32766, 'a') + "\r\n");
  // NUL bytes are dropped before they count.
  files.addFile("NULS.TXT", std::string(32766, 'a') + std::string(100, '\0'));
  files.addFile("LONG.TXT", std::string(32767, 'a') + "\r\n");
  ChannelTable channels(files);
  channels.openChannel("ok.txt", 1, ChannelMode::input);
  channels.openChannel("nuls.txt", 2, ChannelMode::input);
  channels.openChannel("long.txt", 3, ChannelMode::input);
  EXPECT_EQ(readLine(channels, 1).size(), 32766u);
  EXPECT_EQ(readLine(channels, 2).size(), 32766u);
  try {
    readLine(channels, 3);
    FAIL() << "a line of 32,767 bytes was read";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, kIllegalFunctionCall);
  }
}

TEST(LineFormat, WritesEachLineWithCrLfAndNoEndMark) {
  FakeFileSystem files;
  ChannelTable channels(files);
  channels.openChannel("out.txt", 3, ChannelMode::output);
  channels.writeLine(3, "AB");
  channels.writeLine(3, "");
  channels.writeLine(3, " x\x1A\t\xFF\n\r ");
  channels.writeLine(3, "\0"s);
  channels.closeChannels({3});
  EXPECT_EQ(files.content("OUT.TXT"), "AB\r\n\r\n x\x1A\t\xFF\n\r \r\n\0\r\n"s);
}

TEST(LineFormat, DevicesMoveOneByteAtATimeWithoutEndMark) {
  FakeFileSystem files;
  files.addDevice("TTY",
                  "AB\x1A"
                  "C\r\nD");
  files.addDevice("PRN");
  ChannelTable channels(files);
  channels.openChannel("tty", 1, ChannelMode::input);
  EXPECT_EQ(readLine(channels, 1),
            "AB\x1A"
            "C");
  EXPECT_EQ(files.calls(Call::read), 6);
  EXPECT_EQ(readLine(channels, 1), "D");
  EXPECT_TRUE(channels.atEnd(1));
  // Right after a CR too, here in a FIFO.
  files.addDevice("PIPE",
                  "A\r\x1A"
                  "B\r\n",
                  host::FileKind::fifo);
  channels.openChannel("pipe", 3, ChannelMode::input);
  EXPECT_EQ(readLine(channels, 3), "A");
  EXPECT_EQ(readLine(channels, 3),
            "\x1A"
            "B");
  EXPECT_TRUE(channels.atEnd(3));

  channels.openChannel("prn", 2, ChannelMode::output);
  channels.writeLine(2, "X\x1AY");
  // Nothing waits in a device's buffer after a line; the end mark is never sent.
  EXPECT_EQ(files.output("PRN"), "XY\r\n");
  EXPECT_EQ(files.calls(Call::write), 4);
  channels.closeChannels({2});
  EXPECT_EQ(files.calls(Call::cutAtPosition), 0);
  EXPECT_EQ(files.output("PRN"), "XY\r\n");
}

}  // namespace
}  // namespace twolist
