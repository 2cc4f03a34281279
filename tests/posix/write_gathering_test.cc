// The file system gathers a report's 512-byte write-outs into large host writes. Nothing of that
// may show: every write-out is in the file for a reader and at every ending, and a write that the
// host refuses (a full disk, the file-size limit) fails at the same write-out, leaving the same
// bytes, as it would with one host write per block. The expectations below follow from the
// channels' block rules alone: a full block is written out when the first byte of the next one
// is put, the last block at the closing.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_system.h"
#include "platform/posix/write_gathering.h"
#include "runtime/channels/channel_table.h"
#include "runtime/errors/run_time_error.h"
#include "tests/posix/child_process.h"
#include "tests/posix/disk_directory_test.h"
#include "tests/posix/scoped_tmpfs.h"
#include "tests/support/raised_error.h"
#include "tests/support/read_line.h"

namespace twolist {
namespace {

using fakes::errorOf;

constexpr std::size_t kBlock = 512;
constexpr int kReport = 3;

// The lines a report gets: "1000000000" on, 12 bytes each with their CR LF.
std::string lineNumber(int i) { return std::to_string(1000000000 + i); }

// Compares large contents by their length and their first difference, not byte dumps.
testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                     << " were expected, the first difference at byte " << at;
}

// Bytes of the report that the channel has written out once `put` bytes were handed to it: the
// full blocks before the one still filling.
std::size_t writtenOut(std::size_t put) { return put == 0 ? 0 : (put - 1) / kBlock * kBlock; }

using WriteGatheringTest = DiskDirectoryTest;

// Well past one host write and past the first stretch of reserved room, read back on the way
// through another channel and whole after the closing, with no room kept past the file's end.
TEST_F(WriteGatheringTest, EveryWriteOutIsInTheFileForAReaderAndAtTheClosing) {
  host::PosixFileSystem files(root_);
  ChannelTable channels(files);
  channels.openChannel("ul.dat", kReport, ChannelMode::output);
  std::string expected;
  for (int i = 0; i < 150'000; ++i) {
    if (i == 30'000) {
      // A reader opened now sees every block written out so far, and only those.
      channels.openChannel("ul.dat", 1, ChannelMode::input);
      std::string seen;
      while (const auto line = lineOrEnd(channels, 1)) seen += *line + "\r\n";
      channels.closeChannels({1});
      const std::size_t whole = writtenOut(expected.size());
      // The last line may be cut by the block end: compare what the blocks hold.
      EXPECT_TRUE(sameBytes(seen.substr(0, whole), expected.substr(0, whole)));
      EXPECT_LE(seen.size(), whole + 2);  // the cut line comes with a line end of its own
    }
    channels.writeLine(kReport, lineNumber(i));
    expected += lineNumber(i) + "\r\n";
  }
  channels.closeChannels({kReport});
  EXPECT_TRUE(sameBytes(content("UL.DAT"), expected));
  struct stat info {};
  ASSERT_EQ(::stat(at("UL.DAT").c_str(), &info), 0);
  // The disk room reserved ahead of the writes is let go at the closing.
  EXPECT_LT(static_cast<std::size_t>(info.st_blocks) * 512, expected.size() + 64 * 1024);
}

// Writes report lines until a line fails; "error E at line L" (L counted from 0).
std::string writeUntilRefused(ChannelTable& channels, std::string& expected, int most) {
  for (int i = 0; i < most; ++i) {
    const int error = errorOf([&] { channels.writeLine(kReport, lineNumber(i)); });
    if (error != 0) {
      const bool gone = !channels.isOpen(kReport);
      return "error " + std::to_string(error) + " at line " + std::to_string(i) +
             (gone ? "" : ", channel still open");
    }
    expected += lineNumber(i) + "\r\n";
  }
  channels.closeAllChannels();
  return "no error";
}

// The line (from 0) during which the byte at 1-based position `byte` is handed to the channel.
int lineHolding(std::size_t byte) { return static_cast<int>((byte - 1) / 12); }

// The block that crosses the limit is written short by the host: the channel fails with
// "Disk full" at its write-out, and the file holds the bytes up to the limit. Limits within the
// first host write, far past it, and just past the end of the first stretch of reserved room,
// within the block that crosses it.
TEST_F(WriteGatheringTest, AFileSizeLimitStopsTheSameWriteOutLeavingTheSameBytes) {
  constexpr auto kPastFirstStretch =
      static_cast<std::size_t>(host::WriteGathering::kReservation) + 100;
  for (const std::size_t limit : {5'000ul, 200'000ul, 1'500'000ul, kPastFirstStretch}) {
    SCOPED_TRACE(limit);
    std::filesystem::remove(at("UL.DAT"));
    const ChildRun run = inChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
      const rlimit fileSize{limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return std::string("no limit");
      host::PosixFileSystem files(root_);
      ChannelTable channels(files);
      channels.openChannel("ul.dat", kReport, ChannelMode::output);
      std::string expected;
      return writeUntilRefused(channels, expected, 1'000'000);
    });
    // The failing block is the one holding byte limit + 1; it is written out when the first
    // byte of the block after it is put.
    const std::size_t failingBlockEnd = (limit / kBlock + 1) * kBlock;
    EXPECT_EQ(run.said, "error " + std::to_string(kDiskFull) + " at line " +
                            std::to_string(lineHolding(failingBlockEnd + 1)));
    std::string expected;
    for (int i = 0; expected.size() < limit; ++i) expected += lineNumber(i) + "\r\n";
    EXPECT_TRUE(sameBytes(content("UL.DAT"), expected.substr(0, limit)));
  }
}

// A disk that fills up: the write-out of the first block that finds no room fails with
// "Disk full", and the file holds every byte the disk had room for. Disks smaller than the room
// reserved at once, and larger, so that both the reserved stretches and the room reserved
// block by block near the end meet the full disk.
TEST_F(WriteGatheringTest, AFullDiskStopsTheSameWriteOutLeavingTheSameBytes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs for a full disk";
  for (const char* size : {"40k", "1100k", "2m"}) {
    SCOPED_TRACE(size);
    ScopedTmpfs disk(root_, std::string("size=") + size);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
    struct statvfs room {};
    ASSERT_EQ(::statvfs(root_.c_str(), &room), 0);
    const std::size_t free = room.f_bavail * room.f_bsize;  // a multiple of the block size
    host::PosixFileSystem files(root_);
    ChannelTable channels(files);
    channels.openChannel("ul.dat", kReport, ChannelMode::output);
    std::string expected;
    EXPECT_EQ(writeUntilRefused(channels, expected, 1'000'000),
              "error " + std::to_string(kDiskFull) + " at line " +
                  std::to_string(lineHolding(free + kBlock + 1)));
    channels.closeAllChannels();
    EXPECT_TRUE(sameBytes(content("UL.DAT"), expected.substr(0, free)));
  }
}

// Near the disk's end, where a whole stretch of room no longer fits, a write-out reserves the
// room of its own bytes: it is still gathered (the file on the host not grown yet), its room
// already taken from the disk.
TEST_F(WriteGatheringTest, NearTheDisksEndAWriteOutIsGatheredWithItsOwnRoom) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs for a full disk";
  ScopedTmpfs disk(root_, "size=40k");  // less than one stretch of reserved room
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  host::PosixFileSystem files(root_);
  host::FileHandle report = -1;
  ASSERT_EQ(files.create("UL.DAT", report), host::FileFailure::none);
  const std::string block(kBlock, 'x');
  std::size_t count = 0;
  ASSERT_EQ(files.write(report, block.data(), block.size(), count), host::FileFailure::none);
  struct stat info {};
  ASSERT_EQ(::stat(at("UL.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
  EXPECT_GT(info.st_blocks, 0);
  EXPECT_EQ(files.close(report), host::FileFailure::none);
  EXPECT_EQ(content("UL.DAT"), block);
}

// A cut lets go of the room reserved past it: a disk that fills up afterwards refuses the next
// write-out at once, as it would without the gathering, and the file keeps what it held.
TEST_F(WriteGatheringTest, ACutLetsGoOfTheRoomReservedPastIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs for a full disk";
  ScopedTmpfs disk(root_, "size=2m");  // room for the first stretch
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  host::PosixFileSystem files(root_);
  host::FileHandle report = -1;
  ASSERT_EQ(files.create("UL.DAT", report), host::FileFailure::none);
  const std::string page(4096, 'a');
  std::size_t count = 0;
  ASSERT_EQ(files.write(report, page.data(), page.size(), count), host::FileFailure::none);
  ASSERT_EQ(files.cutAtPosition(report), host::FileFailure::none);
  // Another file takes every byte the disk has left.
  const int filler = ::open(at("FILLER").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(filler, 0);
  const std::string chunk(64 * 1024, 'f');
  while (::write(filler, chunk.data(), chunk.size()) > 0) {
  }
  ::close(filler);
  EXPECT_EQ(files.write(report, page.data(), page.size(), count), host::FileFailure::noSpace);
  static_cast<void>(files.close(report));
  EXPECT_EQ(content("UL.DAT"), page);
}

// A crash, or a second ending signal once the run has taken the first, ends the process from a
// signal handler, without the run's ending. The handler writes out what the file system has
// gathered first, so the file holds every write-out it took, each in its place (also after one
// that went to the host directly), as without gathering. (An ending signal alone ends the run
// through its ending, whose closing writes everything out.)
TEST_F(WriteGatheringTest, AnEndInASignalHandlerLeavesEveryWriteOutInItsPlace) {
  constexpr int kLines = 20'000;  // past the first host write, and some blocks into the next
  std::string lines;
  for (int i = 0; i < kLines; ++i) lines += lineNumber(i) + "\r\n";
  const std::string small(1000, 's');
  const std::string large(100 * 1024, 'L');  // more than the gathering holds
  struct Case {
    const char* name;
    // Writes through the channels or straight through the file system; both stay until the end.
    std::function<void(host::PosixFileSystem&, ChannelTable&)> writes;
    std::string expected;  // what the file holds after the end
    std::function<void(host::PosixSystem&)> end;
    int signal;  // the signal that ends the process
  };
  // The channel's lines: it has written out every block before the one still filling.
  const auto channelLines = [](host::PosixFileSystem&, ChannelTable& channels) {
    channels.openChannel("ul.dat", kReport, ChannelMode::output);
    for (int i = 0; i < kLines; ++i) channels.writeLine(kReport, lineNumber(i));
  };
  // Gathered, past the gathering (straight to the host), gathered again.
  const auto aLargeWriteBetween = [&](host::PosixFileSystem& files, ChannelTable&) {
    host::FileHandle report = -1;
    std::size_t count = 0;
    if (files.create("UL.DAT", report) != host::FileFailure::none) return;
    for (const std::string* piece : {&small, &large, &small}) {
      static_cast<void>(files.write(report, piece->data(), piece->size(), count));
    }
  };
  const auto crash = [](host::PosixSystem&) { ::raise(SIGABRT); };
  const auto secondSignal = [](host::PosixSystem& system) {
    ::raise(SIGTERM);
    static_cast<void>(system.takeEndingSignal());  // the run acts on it: its ending begins
    ::raise(SIGHUP);
  };
  const Case cases[] = {
      {"a crash", channelLines, lines.substr(0, writtenOut(lines.size())), crash, SIGABRT},
      {"a second ending signal", channelLines, lines.substr(0, writtenOut(lines.size())),
       secondSignal, SIGTERM},
      {"a crash after a write past the gathering", aLargeWriteBetween, small + large + small, crash,
       SIGABRT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(at("UL.DAT"));
    const ChildRun run = inChild([&] {
      host::PosixSystem system(-1, -1);
      system.switchOffBreakChecking();  // installs the handlers of the signals
      host::PosixFileSystem files(root_);
      ChannelTable channels(files);
      c.writes(files, channels);
      c.end(system);
      return std::string("not ended by the signal");
    });
    EXPECT_EQ(run.said, "");
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) << run.status;
    EXPECT_TRUE(sameBytes(content("UL.DAT"), c.expected));
  }
}

}  // namespace
}  // namespace twolist
