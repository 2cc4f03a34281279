// The channels on real files in a directory of their own, through the real file system.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_system.h"
#include "runtime/channels/channel_table.h"
#include "runtime/errors/run_time_error.h"
#include "tests/posix/child_process.h"
#include "tests/posix/disk_directory_test.h"
#include "tests/posix/scoped_tmpfs.h"
#include "tests/support/raised_error.h"
#include "tests/support/read_line.h"

namespace twolist {
namespace {

constexpr ChannelMode kIn = ChannelMode::input;
constexpr ChannelMode kOut = ChannelMode::output;

using fakes::errorOf;

// A fresh directory that drive C stands for, removed at the end.
using OnDisk = DiskDirectoryTest;

TEST_F(OnDisk, ThousandLinesOfTenBytesMake12000Bytes) {
  host::PosixFileSystem files(root_);
  ChannelTable channels(files);
  channels.openChannel("ul.dat", 3, kOut);
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    const std::string line = std::to_string(1000000000 + i);
    channels.writeLine(3, line);
    expected += line + "\r\n";
  }
  channels.closeChannels({3});
  EXPECT_EQ(content("UL.DAT"), expected);  // 12,000 bytes and no end mark
  EXPECT_EQ(std::filesystem::file_size(at("UL.DAT")), 12000u);
}

TEST_F(OnDisk, AReportThatGetsNoLineIsEmptied) {
  put("DL.DAT", "what an earlier run wrote\r\n");
  host::PosixFileSystem files(root_);
  ChannelTable channels(files);
  channels.openChannel("dl.dat", 4, kOut);
  EXPECT_EQ(content("DL.DAT"), "what an earlier run wrote\r\n");  // kept until written out
  channels.closeAllChannels();
  EXPECT_EQ(std::filesystem::file_size(at("DL.DAT")), 0u);
}

TEST_F(OnDisk, ReadsLinesAcrossBuffersAndAgainAfterReopening) {
  const std::string longLine(1000, 'L');
  const std::string edge(511, 'E');  // its CR is the 512th byte of the file, its LF the 513th
  put("A.LST", edge + "\r\n" + longLine + "\r\nlast");
  host::PosixFileSystem files(root_);
  ChannelTable channels(files);
  for (int pass = 0; pass < 3; ++pass) {
    channels.openChannel("a.lst", 1, kIn);
    EXPECT_EQ(readLine(channels, 1), edge);
    EXPECT_EQ(lineOrEnd(channels, 1), longLine);
    EXPECT_EQ(readLine(channels, 1), "last");
    EXPECT_EQ(lineOrEnd(channels, 1), std::nullopt);
    channels.closeChannels({1});
  }
}

// The lines of a listing larger than the pieces it is read in, one of them with its CR as the
// last byte of the first piece and its LF as the first of the next.
TEST_F(OnDisk, ReadsEveryLineOfAListingOfManyPieces) {
  std::vector<std::string> lines;
  std::string data;
  const auto add = [&](std::string line) {
    data += line + "\r\n";
    lines.push_back(std::move(line));
  };
  while (data.size() < 65500) add(std::string(98, static_cast<char>('A' + lines.size() % 26)));
  add(std::string(35, 'E'));  // its CR is byte 65,535 of the file
  for (std::size_t length = 0; data.size() < 3 * 65536; length = (length + 37) % 300) {
    add(std::string(length, static_cast<char>('a' + lines.size() % 26)));
  }
  lines.emplace_back("last");
  data += "last";
  put("BIG.LST", data);
  host::PosixFileSystem files(root_);
  ChannelTable channels(files);
  channels.openChannel("big.lst", 1, kIn);
  for (const std::string& line : lines) ASSERT_EQ(lineOrEnd(channels, 1), line);
  EXPECT_EQ(lineOrEnd(channels, 1), std::nullopt);
  channels.closeAllChannels();
}

// A listing opened on a file that a report already has open reads what the report writes out,
// as soon as its buffer of 512 bytes is used up: no bytes read far ahead stand in for them.
TEST_F(OnDisk, AListingOpenedOnAReportsFileReadsWhatTheReportWroteOut) {
  std::string old;
  for (int i = 0; i < 100; ++i) old += "old line\r\n";  // 1,000 bytes, 10 a line
  put("X.DAT", old);
  host::PosixFileSystem files(root_);
  ChannelTable channels(files);
  channels.openChannel("x.dat", 3, kOut);
  channels.openChannel("x.dat", 1, kIn);
  EXPECT_EQ(readLine(channels, 1), "old line");
  // The first write-out cuts the file and writes 512 bytes of the new line.
  channels.writeLine(3, std::string(600, 'n'));
  int read = 1;
  std::string last;
  while (const auto line = lineOrEnd(channels, 1)) {
    last = *line;
    ++read;
  }
  // The buffer held bytes 0 to 511: lines 2 to 51 and "ol" of line 52, after which the file
  // holds no more bytes than were written out.
  EXPECT_EQ(read, 52);
  EXPECT_EQ(last, "ol");
  channels.closeAllChannels();
}

TEST_F(OnDisk, NamesReachFilesOnlyThroughTheir83Form) {
  put("Mixed.Txt", "m\r\n");
  put("b.txt", "b\r\n");
  put("B.txt", "B\r\n");
  put("longfilename", "l\r\n");
  std::filesystem::create_directory(at("sub"));
  put("sub/x.lst", "x\r\n");
  host::PosixFileSystem files(root_);
  ChannelTable channels(files);
  channels.openChannel("mixed.txt", 1, kIn);
  EXPECT_EQ(readLine(channels, 1), "m");
  channels.openChannel("SUB/X.LST", 2, kIn);
  EXPECT_EQ(readLine(channels, 2), "x");
  channels.closeAllChannels();
  EXPECT_EQ(errorOf([&] { channels.openChannel("b.txt", 1, kIn); }), kPathFileAccessError);
  EXPECT_EQ(errorOf([&] { channels.openChannel("longfilename", 1, kIn); }), kFileNotFound);
  EXPECT_EQ(errorOf([&] { channels.openChannel("sub", 1, kIn); }), kPathFileAccessError);
  EXPECT_EQ(errorOf([&] { channels.openChannel("sub", 1, kOut); }), kPathFileAccessError);
  EXPECT_EQ(errorOf([&] { channels.openChannel("nosuch\\x.lst", 1, kIn); }), kPathNotFound);
  EXPECT_EQ(errorOf([&] { channels.openChannel("mixed.txt\\x", 1, kOut); }), kPathNotFound);
  EXPECT_FALSE(channels.isOpen(1));
  channels.openChannel("sub\\new.lst", 3, kOut);
  channels.closeAllChannels();
  EXPECT_TRUE(std::filesystem::exists(at("sub/NEW.LST")));
}

TEST_F(OnDisk, AListingLinkedToAReportIsNeverCut) {
  const std::string listing = "PICTURE1.GIF  1024\r\nPICTURE2.GIF  2048\r\n";
  put("UL.DAT", listing);
  std::filesystem::create_symlink(at("UL.DAT"), at("SYM.LST"));
  std::filesystem::create_hard_link(at("UL.DAT"), at("HARD.LST"));
  host::PosixFileSystem files(root_);
  ChannelTable channels(files);
  for (const char* name : {"sym.lst", "hard.lst"}) {
    channels.openChannel(name, 1, kIn);
    EXPECT_EQ(readLine(channels, 1), "PICTURE1.GIF  1024");
    EXPECT_EQ(errorOf([&] { channels.openChannel("ul.dat", 3, kOut); }), kFileAlreadyOpen) << name;
    EXPECT_FALSE(channels.isOpen(3));
    EXPECT_EQ(readLine(channels, 1), "PICTURE2.GIF  2048");
    channels.closeAllChannels();
    EXPECT_EQ(content("UL.DAT"), listing) << name;
  }
}

TEST_F(OnDisk, DevicesAndFifosMoveBytesUnchanged) {
  std::filesystem::create_symlink("/dev/null", at("NUL"));
  ASSERT_EQ(::mkfifo(at("PIPE").c_str(), 0600), 0);
  host::PosixFileSystem files(root_);
  ChannelTable channels(files);

  channels.openChannel("nul", 3, kOut);  // a device is never cut, so /dev/null stays usable
  channels.writeLine(3, "gone");
  channels.openChannel("nul", 1, kIn);
  EXPECT_EQ(lineOrEnd(channels, 1), std::nullopt);
  channels.closeAllChannels();

  // No reader at the other end: the open does not wait.
  EXPECT_EQ(errorOf([&] { channels.openChannel("pipe", 3, kOut); }), kDeviceUnavailable);
  const int reader = ::open(at("PIPE").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  channels.openChannel("pipe", 3, kOut);
  channels.writeLine(3,
                     "a\x1A"
                     "b");
  char bytes[16] = {};
  EXPECT_EQ(::read(reader, bytes, sizeof bytes), 4);  // each line is there at once
  EXPECT_EQ(std::string(bytes, 4), "ab\r\n");
  channels.closeAllChannels();
  ::close(reader);

  // A FIFO without a writer opens at once and is at its end; one with a writer reads lines.
  channels.openChannel("pipe", 1, kIn);
  const int writer = ::open(at("PIPE").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "x\x1Ay\r\n", 5), 5);
  ::close(writer);
  EXPECT_EQ(readLine(channels, 1), "x\x1Ay");
  EXPECT_EQ(lineOrEnd(channels, 1), std::nullopt);
  channels.closeAllChannels();
}

// A report that is a FIFO whose reader has gone must end with a run-time error, not be killed by
// SIGPIPE, which would leave no report and the terminal in raw mode. Runs in a child process
// with SIGPIPE at its default until the run's system takes the signals over, as the program's
// does, so a fault shows as a death by signal.
TEST_F(OnDisk, AFifoWhoseReaderHasGoneIsADeviceIoError) {
  ASSERT_EQ(::mkfifo(at("UL.DAT").c_str(), 0600), 0);
  EXPECT_EXIT(
      {
        ::signal(SIGPIPE, SIG_DFL);
        host::PosixSystem system(-1, -1);
        system.switchOffBreakChecking();
        const int reader = ::open(at("UL.DAT").c_str(), O_RDONLY | O_NONBLOCK);
        if (reader < 0) _exit(100);
        host::PosixFileSystem files(root_);
        ChannelTable channels(files);
        channels.openChannel("ul.dat", 3, kOut);
        channels.writeLine(3, "seen");
        ::close(reader);
        const int error = errorOf([&] { channels.writeLine(3, "lost"); });
        _exit(channels.isOpen(3) ? error : 101);
      },
      testing::ExitedWithCode(kDeviceIoError), "");
}

// Runs action in a child process as the user nobody; gives its run-time error number, or 0.
int errorAsNobody(const std::function<void()>& action) {
  const int status = statusOfChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(200);
    _exit(errorOf(action));
  });
  return WIFEXITED(status) ? WEXITSTATUS(status) : 201;
}

TEST_F(OnDisk, RefusedAccessIsAPathFileAccessError) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the opens as the user nobody";
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  put("SECRET.LST", "s\r\n");
  ASSERT_EQ(::chmod(at("SECRET.LST").c_str(), 0600), 0);
  put("LOCKED.DAT", "l\r\n");
  ASSERT_EQ(::chmod(at("LOCKED.DAT").c_str(), 0444), 0);
  std::filesystem::create_directory(at("ro"));
  ASSERT_EQ(::chmod(at("ro").c_str(), 0555), 0);
  std::filesystem::create_directory(at("hidden"));
  ASSERT_EQ(::chmod(at("hidden").c_str(), 0700), 0);
  host::PosixFileSystem files(root_);
  const auto open = [&](const char* name, ChannelMode mode) {
    return [&files, name, mode] { ChannelTable(files).openChannel(name, 1, mode); };
  };
  EXPECT_EQ(errorAsNobody(open("secret.lst", kIn)), kPathFileAccessError);
  EXPECT_EQ(errorAsNobody(open("locked.dat", kOut)), kPathFileAccessError);
  // The create is refused; the directory cannot be read.
  EXPECT_EQ(errorAsNobody(open("ro\\new.dat", kOut)), kPathFileAccessError);
  EXPECT_EQ(errorAsNobody(open("hidden\\x.lst", kIn)), kPathFileAccessError);
  EXPECT_EQ(content("LOCKED.DAT"), "l\r\n");
}

TEST_F(OnDisk, AFullDiskKeepsEveryBlockWrittenBefore) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs for a full disk";
  ScopedTmpfs disk(root_, "size=16k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  host::PosixFileSystem files(root_);
  ChannelTable channels(files);
  channels.openChannel("ul.dat", 3, kOut);
  std::string expected;
  int error = 0;
  std::size_t putBefore = 0;  // bytes handed to the channel before the failing line
  for (int i = 0; i < 10000 && error == 0; ++i) {
    const std::string line = std::to_string(1000000000 + i);
    putBefore = expected.size();
    error = errorOf([&] { channels.writeLine(3, line); });
    expected += line + "\r\n";
  }
  EXPECT_EQ(error, kDiskFull);
  EXPECT_FALSE(channels.isOpen(3));
  channels.closeAllChannels();  // the channel is gone: nothing more is written
  const std::string stored = content("UL.DAT");
  const std::size_t wholeBlocks = (putBefore - 1) / 512;  // written out before the failing one
  EXPECT_GE(stored.size(), wholeBlocks * 512);
  EXPECT_LT(stored.size(), (wholeBlocks + 1) * 512);
  EXPECT_EQ(stored, expected.substr(0, stored.size()));
}

TEST_F(OnDisk, AWriteProtectedDiskIsPermissionDenied) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a read-only tmpfs";
  ScopedTmpfs disk(root_, "size=16k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  put("UL.DAT", "old\r\n");
  ASSERT_TRUE(disk.remountReadOnly()) << std::strerror(errno);
  host::PosixFileSystem files(root_);
  ChannelTable channels(files);
  EXPECT_EQ(errorOf([&] { channels.openChannel("ul.dat", 3, kOut); }), kPermissionDenied);
  EXPECT_EQ(errorOf([&] { channels.openChannel("dl.dat", 4, kOut); }), kPermissionDenied);
  channels.openChannel("ul.dat", 1, kIn);
  EXPECT_EQ(readLine(channels, 1), "old");
}

}  // namespace
}  // namespace twolist
