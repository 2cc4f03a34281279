// The bytes of text lines, as channels read and write them.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/bytes/stop_map.h"
#include "runtime/channels/channel_table.h"
#include "runtime/channels/file_channel.h"
#include "runtime/errors/run_time_error.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/raised_error.h"
#include "tests/support/read_line.h"

namespace twolist {
namespace {

using namespace std::string_literals;
using fakes::FakeFileSystem;
using Call = FakeFileSystem::Call;

// Each line read, with whether it is the last.
using Lines = std::vector<std::pair<std::string, bool>>;

// Reads the channel the way the listing reader does after its first read, until the data end
// ("(at end)" when there is no line at all); then checks that the end is for good and that a
// read that must find a line fails.
Lines readAll(ChannelTable& channels, int channel) {
  Lines lines;
  while (std::optional<std::string> line = lineOrEnd(channels, channel)) {
    lines.emplace_back(std::move(*line), false);
  }
  if (lines.empty()) lines.emplace_back("(at end)", false);
  lines.back().second = true;
  EXPECT_EQ(lineOrEnd(channels, channel), std::nullopt);
  try {
    readLine(channels, channel);
    ADD_FAILURE() << "a read after the end gave a line";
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
        FakeFileSystem files;
        const std::vector<std::string> filler = fillerLines(offset);
        std::string content;
        for (const std::string& line : filler) content += line + "\r\n";
        files.addFile("IN.TXT", content + c.content);
        ChannelTable channels(files);
        if (boundary == FileChannel::kBlockSize) {
          channels.openChannel("in.txt", 2, ChannelMode::input);
        }
        channels.openChannel("in.txt", 1, ChannelMode::input);
        Lines expected = c.lines;
        const bool empty = expected.front().first == "(at end)";
        if (empty) expected.clear();
        for (std::size_t i = filler.size(); i-- > 0;) {
          expected.insert(expected.begin(), {filler[i], empty && i + 1 == filler.size()});
        }
        EXPECT_EQ(readAll(channels, 1), expected)
            << testing::PrintToString(c.content) << " at offset " << offset;
      }
    }
  }
}

// A host may read fewer bytes than asked: the lines are the same whatever the reads give.
TEST(LineFormat, ReadsTheSameWhenTheHostReadsLess) {
  for (const ReadCase& c : readCases()) {
    for (const std::size_t most : {1u, 2u, 3u}) {
      FakeFileSystem files;
      files.addFile("IN.TXT", c.content);
      for (int nth = 1; nth <= 2 * static_cast<int>(c.content.size()) + 2; ++nth) {
        files.shortenRead(nth, most);
      }
      ChannelTable channels(files);
      channels.openChannel("in.txt", 1, ChannelMode::input);
      EXPECT_EQ(readAll(channels, 1), c.lines)
          << testing::PrintToString(c.content) << " read " << most << " at a time";
    }
  }
}

// A shorter read leaves the bytes of the one before past what it holds; where they are a CR LF
// they end no line: a CR last held waits for the next read's LF, and the held end is no CR.
TEST(LineFormat, BytesLeftPastAShorterReadEndNoLine) {
  struct Case {
    std::string content;
    std::vector<std::size_t> reads;  // the bytes each read gives, the last read all the rest
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"A\r\nB\r\nC\r\nD\r\n", {6, 2}, {{"A", false}, {"B", false}, {"C", false}, {"D", true}}},
      {"ABC\r\nD\r\nEFGH\r\n", {8, 3}, {{"ABC", false}, {"D", false}, {"EFGH", true}}},
  };
  for (const Case& c : cases) {
    FakeFileSystem files;
    files.addFile("IN.TXT", c.content);
    for (std::size_t nth = 0; nth < c.reads.size(); ++nth) {
      files.shortenRead(static_cast<int>(nth) + 1, c.reads[nth]);
    }
    ChannelTable channels(files);
    channels.openChannel("in.txt", 1, ChannelMode::input);
    EXPECT_EQ(readAll(channels, 1), c.lines) << testing::PrintToString(c.content);
  }
}

// The stop map's sweep, chosen for one test and given back after it.
class ChosenSweep {
 public:
  explicit ChosenSweep(bytes::StopSweep sweep) { bytes::chooseSweep(sweep); }
  ~ChosenSweep() { bytes::chooseSweep(before_); }
  ChosenSweep(const ChosenSweep&) = delete;
  ChosenSweep& operator=(const ChosenSweep&) = delete;

 private:
  bytes::StopSweep before_ = bytes::chosenSweep();
};

// Lines of every length up to past two words of the stop map, some holding the control bytes
// that end no line (TAB, 0x19, 0x1B) at every place, over more than two pieces: every sweep
// finds each CR LF wherever it falls in a word or across a piece's end.
TEST(LineFormat, EverySweepFindsTheLineEndsAtEveryOffset) {
  std::vector<std::string> lines;
  std::string content;
  for (std::size_t i = 0; content.size() < 2 * FileChannel::kPieceSize + 300; ++i) {
    std::string line(i % 131, static_cast<char>('A' + i % 26));
    if (i % 3 == 1 && !line.empty()) line[i % line.size()] = "\t\x19\x1B"[i % 3 + i / 3 % 2];
    content += line + "\r\n";
    lines.push_back(std::move(line));
  }
  for (const bytes::StopSweep sweep :
       {bytes::StopSweep::portable, bytes::StopSweep::sse2, bytes::StopSweep::avx2}) {
    if (!bytes::canSweep(sweep)) continue;
    const ChosenSweep chosen(sweep);
    FakeFileSystem files;
    files.addFile("IN.TXT", content);
    ChannelTable channels(files);
    channels.openChannel("in.txt", 1, ChannelMode::input);
    Lines expected;
    for (const std::string& line : lines) expected.emplace_back(line, false);
    expected.back().second = true;
    EXPECT_EQ(readAll(channels, 1), expected) << "sweep " << static_cast<int>(sweep);
  }
}

// A pass's first read of a listing must find a line: it gives the first line the rules give, or
// "Input past end of file" where the file holds none; nothing is read before it.
TEST(LineFormat, TheFirstReadOfAListingMustFindALine) {
  for (const ReadCase& c : readCases()) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    FakeFileSystem files;
    files.addFile("IN.TXT", c.content);
    ChannelTable channels(files);
    channels.openChannel("in.txt", 1, ChannelMode::input);
    EXPECT_EQ(files.calls(Call::read), 0);
    if (c.lines.front().first == "(at end)") {
      EXPECT_EQ(fakes::errorOf([&] { readLine(channels, 1); }), kInputPastEnd);
      continue;
    }
    EXPECT_EQ(readLine(channels, 1), c.lines.front().first);
    const Lines rest =
        c.lines.size() > 1 ? Lines(c.lines.begin() + 1, c.lines.end()) : Lines{{"(at end)", true}};
    EXPECT_EQ(readAll(channels, 1), rest);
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
    EXPECT_EQ(lineOrEnd(channels, 1), std::nullopt);
    EXPECT_EQ(files.calls(Call::read), row.readsAtTheEnd);
    EXPECT_EQ(lineOrEnd(channels, 1), std::nullopt);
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

// Where a line may start in a listing read in pieces: every 251st byte of the first two pieces,
// and each place where its first byte, its CR or its LF is the first or the last of a piece.
std::vector<std::size_t> lineStarts(std::size_t length) {
  std::vector<std::size_t> starts;
  for (std::size_t start = 0; start < 2 * FileChannel::kPieceSize; start += 251) {
    if (start != 1) starts.push_back(start);  // a line in front takes 2 bytes or more
  }
  for (const std::size_t end : {FileChannel::kPieceSize, 2 * FileChannel::kPieceSize}) {
    for (std::size_t before = 0; before <= 4; ++before) {
      starts.push_back(end - 2 + before);           // the line begins at the piece's end
      starts.push_back(end - length - 4 + before);  // its CR LF at the piece's end
    }
  }
  return starts;
}

// A line longer than the longest fails wherever it lies: whole in one host read, across the end
// of a piece, or its CR or LF the first byte of the next; the longest is read whole everywhere.
TEST(LineFormat, LimitsALineTo32766BytesWhereverItLies) {
  for (const std::size_t length : {std::size_t{32766}, std::size_t{32767}, std::size_t{40000}}) {
    for (const std::size_t start : lineStarts(length)) {
      SCOPED_TRACE(std::to_string(length) + " bytes from byte " + std::to_string(start));
      const std::vector<std::string> filler = fillerLines(start);
      std::string content;
      for (const std::string& line : filler) content += line + "\r\n";
      const std::string line(length, 'k');
      FakeFileSystem files;
      files.addFile("IN.TXT", content + line + "\r\nafter\r\n");
      ChannelTable channels(files);
      channels.openChannel("in.txt", 1, ChannelMode::input);
      for (const std::string& before : filler) ASSERT_EQ(lineOrEnd(channels, 1), before);
      if (length > ChannelTable::kLongestLine) {
        EXPECT_EQ(fakes::errorOf([&] { lineOrEnd(channels, 1); }), kIllegalFunctionCall);
      } else {
        EXPECT_EQ(lineOrEnd(channels, 1), line);
        EXPECT_EQ(lineOrEnd(channels, 1), "after");
      }
    }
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
  EXPECT_EQ(lineOrEnd(channels, 1), std::nullopt);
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
  EXPECT_EQ(lineOrEnd(channels, 3), std::nullopt);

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
