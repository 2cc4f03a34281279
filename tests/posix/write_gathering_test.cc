// The file system gathers a report's 512-byte write-outs into large host writes. Nothing of that
// may show: every write-out is in the file for a reader and at every ending, and a write that the
// host refuses (a full disk, the file-size limit) fails at the same write-out, leaving the same
// bytes, as it would with one host write per block. The expectations below follow from the
// channels' block rules alone: a full block is written out when the first byte of the next one
// is put, the last block at the closing.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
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

// A crash ends the process from its signal handler, without the run's ending; the handler writes
// out what the file system has gathered first, so the file holds every block the channel had
// written out, as without gathering. (An ending signal ends the run through its ending, whose
// closing writes everything out.)
TEST_F(WriteGatheringTest, ACrashLeavesEveryBlockWrittenOut) {
  constexpr int kLines = 20'000;  // past the first host write, and some blocks into the next
  const ChildRun run = inChild([&] {
    host::PosixSystem system(-1, -1);
    system.switchOffBreakChecking();  // installs the handlers of the crash signals
    host::PosixFileSystem files(root_);
    ChannelTable channels(files);
    channels.openChannel("ul.dat", kReport, ChannelMode::output);
    for (int i = 0; i < kLines; ++i) channels.writeLine(kReport, lineNumber(i));
    ::raise(SIGABRT);
    return std::string("not ended by the signal");
  });
  EXPECT_EQ(run.said, "");
  EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGABRT) << run.status;
  std::string expected;
  for (int i = 0; i < kLines; ++i) expected += lineNumber(i) + "\r\n";
  EXPECT_TRUE(sameBytes(content("UL.DAT"), expected.substr(0, writtenOut(expected.size()))));
}

}  // namespace
}  // namespace twolist
