#include "runtime/channels/channel_table.h"
#include "tests/support/raised_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/errors/run_time_error.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/read_line.h"

namespace twolist {
namespace {

using fakes::FakeFileSystem;
using Call = FakeFileSystem::Call;
constexpr ChannelMode kIn = ChannelMode::input;
constexpr ChannelMode kOut = ChannelMode::output;

using fakes::errorOf;
using fakes::failsWith;

TEST(ChannelTable, RefusesBadNamesNumbersAndModes) {
  FakeFileSystem files;
  files.addFile("IN.TXT", "line\r\n");
  ChannelTable channels(files);
  channels.openChannel("in.txt", 1, kIn);
  channels.openChannel("out.txt", 3, kOut);
  struct Case {
    const char* what;
    std::function<void()> action;
    int error;
  };
  const Case cases[] = {
      {"empty name", [&] { channels.openChannel("", 2, kIn); }, kBadFileNameOrNumber},
      {"channel 0", [&] { channels.openChannel("in.txt", 0, kIn); }, kBadFileNameOrNumber},
      {"channel 256", [&] { channels.openChannel("in.txt", 256, kIn); }, kBadFileNameOrNumber},
      {"bad name before bad number", [&] { channels.openChannel("a|b", 0, kIn); }, kBadFileName},
      {"channel in use", [&] { channels.openChannel("in.txt", 1, kIn); }, kFileAlreadyOpen},
      {"output on a name open for input", [&] { channels.openChannel("C:\\IN.TXT", 4, kOut); },
       kFileAlreadyOpen},
      {"output on a name open for output", [&] { channels.openChannel("OUT.TXT", 4, kOut); },
       kFileAlreadyOpen},
      {"PIPE:", [&] { channels.openChannel("PIPE:", 2, kIn); }, kDeviceUnavailable},
      {"another device word", [&] { channels.openChannel("lpt1:", 4, kOut); }, kDeviceUnavailable},
      {"other drive", [&] { channels.openChannel("D:in.txt", 2, kIn); }, kDeviceUnavailable},
      {"other drive, rooted", [&] { channels.openChannel("D:\\in.txt", 2, kIn); },
       kDeviceUnavailable},
      {"missing input", [&] { channels.openChannel("none.txt", 2, kIn); }, kFileNotFound},
      {"read a closed number", [&] { readLine(channels, 2); }, kBadFileNameOrNumber},
      {"read number 0", [&] { readLine(channels, 0); }, kBadFileNameOrNumber},
      {"end test of a closed number", [&] { lineOrEnd(channels, 300); }, kBadFileNameOrNumber},
      {"write a closed number", [&] { channels.writeLine(2, "x"); }, kBadFileNameOrNumber},
      {"write number 256", [&] { channels.writeLine(256, "x"); }, kBadFileNameOrNumber},
      {"write an input channel", [&] { channels.writeLine(1, "x"); }, kBadFileMode},
      {"read an output channel", [&] { readLine(channels, 3); }, kBadFileMode},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.action), c.error) << c.what;
  // None of the failed opens left anything behind, and the drive was checked without the host.
  for (int channel : {0, 2, 4, 256}) EXPECT_FALSE(channels.isOpen(channel)) << channel;
  EXPECT_EQ(files.openHandles(), 2u);
  EXPECT_EQ(files.calls(Call::listDirectory), 3);  // in.txt, out.txt, none.txt
}

TEST(ChannelTable, OpensOneFileForInputOnSeveralChannels) {
  FakeFileSystem files;
  files.addFile("IN.TXT", "A\r\nB\r\n");
  ChannelTable channels(files);
  channels.openChannel("in.txt", 1, kIn);
  channels.openChannel(".\\IN.TXT", 2, kIn);
  channels.openChannel("IN.TXT\\.", 3, kIn);
  EXPECT_EQ(readLine(channels, 1), "A");
  EXPECT_EQ(readLine(channels, 2), "A");
  EXPECT_EQ(readLine(channels, 1), "B");
  EXPECT_EQ(readLine(channels, 3), "A");
}

TEST(ChannelTable, ReopeningReadsFromTheFirstByte) {
  FakeFileSystem files;
  files.addFile("IN.TXT", "A\r\nB\r\n");
  ChannelTable channels(files);
  for (int pass = 0; pass < 3; ++pass) {
    channels.openChannel("in.txt", 1, kIn);
    EXPECT_EQ(readLine(channels, 1), "A");
    EXPECT_EQ(readLine(channels, 1), "B");
    EXPECT_EQ(lineOrEnd(channels, 1), std::nullopt);
    channels.closeChannels({1});
  }
}

// The passes hold one line of each listing while they read the other: a line that readLine hands
// out stays as read until its own channel is read again, whether it lies in the channel's buffer
// or, crossing the end of a piece, in the room given.
TEST(ChannelTable, ALineStaysAsReadUntilItsChannelIsReadAgain) {
  FakeFileSystem files;
  const std::vector<std::string> lines{std::string(32000, 'a'), std::string(32000, 'b'),
                                       std::string(500, 'c') + "-" + std::string(1500, 'd'),
                                       "last"};  // the third line holds bytes 64,004 to 66,004
  std::string one;
  for (const std::string& line : lines) one += line + "\r\n";
  files.addFile("ONE.TXT", one);
  std::string other;
  for (int i = 0; i < 400; ++i)
    other += "other line " + std::to_string(i) + std::string(700, ' ') + "\r\n";
  files.addFile("TWO.TXT", other);
  ChannelTable channels(files);
  channels.openChannel("one.txt", 1, kIn);
  channels.openChannel("two.txt", 2, kIn);
  std::string room1;
  std::string room2;
  for (const std::string& expected : lines) {
    const std::optional<std::string_view> line =
        channels.readLine(1, room1, NoLineLeft::isTheEnd, kNoStep);
    // Pieces of channel 2: 100 lines of 700 bytes and more.
    for (int i = 0; i < 100; ++i) channels.readLine(2, room2, NoLineLeft::isTheEnd, kNoStep);
    EXPECT_EQ(line, expected);
  }
  EXPECT_EQ(lineOrEnd(channels, 1), std::nullopt);
}

// The host file that a name reaches, or what failsWith gives for its error.
std::string reached(FakeFileSystem& files, std::string_view name, ChannelMode mode) {
  ChannelTable channels(files);
  const int error = errorOf([&] { channels.openChannel(name, 1, mode); });
  if (error != 0) return failsWith(static_cast<ErrorNumber>(error));
  channels.closeChannels({1});
  return files.closed().back();
}

TEST(ChannelTable, FindsHostFilesByTheir83Names) {
  struct Case {
    std::vector<std::string> entries;  // files, and "dir/" for directories
    std::string_view name;
    ChannelMode mode;
    std::string reaches;
  };
  const Case cases[] = {
      {{"ul.dat"}, "UL.DAT", kIn, "ul.dat"},
      {{"Ul.Dat"}, "ul.dat", kOut, "Ul.Dat"},
      {{"UL.DAT", "ul.dat", "Ul.dat"}, "ul.dat", kIn, "UL.DAT"},  // the exact spelling wins
      // Two spellings but not the exact one: the order of the directory must not decide.
      {{"ul.dat", "Ul.dat"}, "UL.DAT", kIn, failsWith(kPathFileAccessError)},
      {{"ul.dat", "Ul.dat"}, "UL.DAT", kOut, failsWith(kPathFileAccessError)},
      {{"sub/", "sub/a.lst"}, "SUB\\A.LST", kIn, "sub/a.lst"},
      {{"Sub/", "Sub/A.lst"}, "sub/a.lst", kIn, "Sub/A.lst"},
      {{"sub/", "SUB/"}, "sub\\a.lst", kIn, failsWith(kFileNotFound)},  // the exact directory wins
      {{"sub/", "Sub/"}, "SUB\\A.LST", kOut, failsWith(kPathFileAccessError)},
      {{}, "nosuch\\a.lst", kIn, failsWith(kPathNotFound)},
      {{}, "nosuch\\a.lst", kOut, failsWith(kPathNotFound)},
      {{"file"}, "file\\a.lst", kIn, failsWith(kPathNotFound)},
      {{"sub/"}, "sub\\\\a.lst", kIn, failsWith(kPathNotFound)},
      {{"sub/"}, "sub", kIn, failsWith(kPathFileAccessError)},
      {{"sub/"}, "sub", kOut, failsWith(kPathFileAccessError)},
      {{"sub/"}, "sub\\", kIn, failsWith(kPathFileAccessError)},
      {{}, "ul.dat", kOut, "UL.DAT"},  // created under the normalised spelling
      {{"sub/"}, "sub\\new.txt", kOut, "sub/NEW.TXT"},
      {{"caf\xC3\xA9.txt"}, "caf\x82.txt", kIn, "caf\xC3\xA9.txt"},
      {{}, "caf\x82.txt", kOut, "CAF\xC3\xA9.TXT"},
      {{"longfilename"}, "longfilename", kIn, failsWith(kFileNotFound)},  // no 8.3 form
      {{"longfilename.txt"}, "longfile.txt", kIn, failsWith(kFileNotFound)},
      {{"a.b.c"}, "a.b", kIn, failsWith(kFileNotFound)},
      {{".profile"}, "profile", kIn, failsWith(kFileNotFound)},
      // A character without a code page 437 byte.
      {{"snow\xE2\x98\x83"}, "snow", kIn, failsWith(kFileNotFound)},
      {{"ab*"}, "ab", kIn, failsWith(kFileNotFound)},
      // A host name that is not valid UTF-8 names nothing.
      {{"\xC1\x81.LST"}, "A.LST", kIn, failsWith(kFileNotFound)},  // an overlong A
      {{"\xC1\x81.LST"}, "A.LST", kOut, "A.LST"},
      {{"A\x81.LST"}, "A\x81.LST", kIn, failsWith(kFileNotFound)},  // a stray byte
      {{}, "a\x7F", kOut, "A\xE2\x8C\x82"},  // 0x7F by its glyph, as every byte above 0x7E
      {{"a\xE2\x8C\x82"}, "A\x7F", kIn, "a\xE2\x8C\x82"},
  };
  for (const Case& c : cases) {
    FakeFileSystem files;
    for (const std::string& entry : c.entries) {
      if (entry.back() == '/') {
        files.addDirectory(entry.substr(0, entry.size() - 1));
      } else {
        files.addFile(entry, "x\r\n");
      }
    }
    EXPECT_EQ(reached(files, c.name, c.mode), c.reaches) << c.name;
  }
}

TEST(ChannelTable, KeepsAnOutputFileUntilItsFirstWriteOut) {
  FakeFileSystem files;
  files.addFile("UL.DAT", "old content");
  ChannelTable channels(files);
  channels.openChannel("ul.dat", 3, kOut);
  channels.writeLine(3, std::string(510, 'a'));  // 512 bytes: the buffer is full, not written
  EXPECT_EQ(files.content("UL.DAT"), "old content");
  EXPECT_EQ(files.calls(Call::write) + files.calls(Call::cutAtPosition), 0);
  channels.writeLine(3, "b");  // the 513th byte writes the buffer out
  EXPECT_EQ(files.calls(Call::cutAtPosition), 1);
  EXPECT_EQ(files.content("UL.DAT"), std::string(510, 'a') + "\r\n");
  channels.closeChannels({3});
  EXPECT_EQ(files.calls(Call::cutAtPosition), 1);
  EXPECT_EQ(files.content("UL.DAT"), std::string(510, 'a') + "\r\nb\r\n");
}

TEST(ChannelTable, AnOutputFileThatGetsNoLineEndsEmpty) {
  FakeFileSystem files;
  files.addFile("UL.DAT", "old content");
  ChannelTable channels(files);
  channels.openChannel("ul.dat", 3, kOut);
  channels.closeAllChannels();
  EXPECT_EQ(files.content("UL.DAT"), "");
  EXPECT_EQ(files.calls(Call::write), 0);
}

TEST(ChannelTable, WritesOnceFor512Bytes) {
  FakeFileSystem files;
  ChannelTable channels(files);
  channels.openChannel("ul.dat", 3, kOut);
  for (int i = 0; i < 1000; ++i) channels.writeLine(3, "0123456789");
  EXPECT_EQ(files.calls(Call::write), 23);  // 23 full blocks; the 24th waits for the closing
  channels.closeChannels({3});
  EXPECT_EQ(files.calls(Call::write), 24);
  EXPECT_EQ(files.content("UL.DAT").size(), 12000u);
}

// Lines of every length up to past the longest that moves in fixed-size pieces, each its own
// allocation (so that a read past its end is seen by the sanitizers) and of bytes that differ
// by place, land at every offset of the buffer: each must reach the file as it was.
TEST(ChannelTable, WritesLinesOfEveryLengthAsTheyAre) {
  FakeFileSystem files;
  ChannelTable channels(files);
  channels.openChannel("ul.dat", 3, kOut);
  std::string expected;
  for (std::size_t size = 0; size <= 130; ++size) {
    std::string line(size, ' ');
    for (std::size_t i = 0; i < size; ++i) line[i] = static_cast<char>('!' + (i + size) % 90);
    channels.writeLine(3, line);
    expected += line + "\r\n";
  }
  channels.closeChannels({3});
  EXPECT_EQ(files.content("UL.DAT"), expected);
}

TEST(ChannelTable, RefusesToWriteAFileOpenUnderAnotherName) {
  FakeFileSystem files;
  files.addFile("UL.DAT", "listing line\r\n");
  files.addLink("UL.DAT", "LIST.TXT");
  ChannelTable channels(files);
  channels.openChannel("list.txt", 1, kIn);
  channels.openChannel("ul.dat", 2, kIn);  // reading under two names is fine
  EXPECT_EQ(errorOf([&] { channels.openChannel("ul.dat", 3, kOut); }), kFileAlreadyOpen);
  EXPECT_FALSE(channels.isOpen(3));
  EXPECT_EQ(files.openHandles(), 2u);
  channels.closeAllChannels();
  EXPECT_EQ(files.content("UL.DAT"), "listing line\r\n");

  // Two reports through one file are refused the same way.
  channels.openChannel("list.txt", 4, kOut);
  EXPECT_EQ(errorOf([&] { channels.openChannel("ul.dat", 5, kOut); }), kFileAlreadyOpen);
}

TEST(ChannelTable, ClosesTheListedChannelsLastFirst) {
  FakeFileSystem files;
  for (const char* name : {"A", "B", "C", "D"}) files.addFile(name, "x\r\n");
  ChannelTable channels(files);
  channels.openChannel("a", 1, kIn);
  channels.openChannel("b", 2, kIn);
  channels.openChannel("c", 5, kOut);
  channels.openChannel("d", 9, kIn);
  channels.closeChannels({1, 7, 5, 2});  // 7 was never opened
  EXPECT_EQ(files.closed(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_TRUE(channels.isOpen(9));
  channels.closeChannels({});
  EXPECT_FALSE(channels.isOpen(9));
  EXPECT_EQ(files.openHandles(), 0u);
  channels.closeChannels({1, 2, 3});  // nothing open: nothing happens
  channels.closeAllChannels();
}

TEST(ChannelTable, LetsGoOfOpenHandlesWhenDestroyedWithoutWriting) {
  FakeFileSystem files;
  files.addFile("UL.DAT", "old");
  {
    ChannelTable channels(files);
    channels.openChannel("ul.dat", 3, kOut);
    channels.writeLine(3, "new");
  }
  EXPECT_EQ(files.openHandles(), 0u);
  EXPECT_EQ(files.content("UL.DAT"), "old");
}

}  // namespace
}  // namespace twolist
