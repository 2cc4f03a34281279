#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/posix/disk_directory_test.h"

namespace twolist::host {
namespace {

TEST(FailureOfErrno, SortsTheHostsRefusals) {
  struct Case {
    int error;
    ErrnoScope scope;
    FileFailure failure;
  };
  constexpr auto kFile = ErrnoScope::file;
  constexpr auto kDirectory = ErrnoScope::directoryPart;
  const Case cases[] = {
      {ENOENT, kFile, FileFailure::notFound},
      {ENOENT, kDirectory, FileFailure::pathNotFound},
      {ENOTDIR, kFile, FileFailure::pathNotFound},
      {ENAMETOOLONG, kDirectory, FileFailure::pathNotFound},
      {ELOOP, kFile, FileFailure::pathNotFound},
      {EACCES, kFile, FileFailure::accessDenied},
      {EPERM, kDirectory, FileFailure::accessDenied},
      {EISDIR, kFile, FileFailure::accessDenied},
      {ETXTBSY, kFile, FileFailure::sharingConflict},
      {EBUSY, kFile, FileFailure::sharingConflict},
      {EAGAIN, kFile, FileFailure::sharingConflict},
      {EMFILE, kFile, FileFailure::noFreeHandle},
      {ENFILE, kDirectory, FileFailure::noFreeHandle},
      {ENOSPC, kFile, FileFailure::noSpace},
      {EDQUOT, kFile, FileFailure::noSpace},
      {EFBIG, kFile, FileFailure::fileTooLarge},
      {EROFS, kFile, FileFailure::writeProtected},
      {EIO, kFile, FileFailure::ioError},
      {ENOMEDIUM, kFile, FileFailure::notReady},
      {ENOTCONN, kFile, FileFailure::notReady},
      {ESTALE, kDirectory, FileFailure::notReady},
      {EMEDIUMTYPE, kFile, FileFailure::unrecognisedMedium},
      {ENXIO, kFile, FileFailure::unitMissing},
      {ENODEV, kFile, FileFailure::unitMissing},
      {ENOMEM, kDirectory, FileFailure::outOfMemory},
      {EBADF, kFile, FileFailure::other},
      {EINVAL, kFile, FileFailure::other},
      {EEXIST, kFile, FileFailure::other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureOfErrno(c.error, c.scope), c.failure) << "errno " << c.error;
  }
}

class PosixFileSystemTest : public DiskDirectoryTest {
 protected:
  // F ("abcdefgh") open for reading and for writing, its first two bytes read through reader.
  void openReaderAndWriter(PosixFileSystem& files, FileHandle& reader, FileHandle& writer) {
    put("F", "abcdefgh");
    ASSERT_EQ(files.openForReading("F", reader), FileFailure::none);
    ASSERT_EQ(files.openForWriting("F", writer), FileFailure::none);
    char bytes[2] = {};
    std::size_t count = 0;
    ASSERT_EQ(files.read(reader, bytes, 2, count), FileFailure::none);
    EXPECT_EQ(std::string(bytes, count), "ab");
  }
};

// The read-ahead must never show a reader bytes older than the file's.
TEST_F(PosixFileSystemTest, ReadersSeeWhatAnotherHandleWrote) {
  PosixFileSystem files(root_);
  FileHandle reader = -1;
  FileHandle writer = -1;
  ASSERT_NO_FATAL_FAILURE(openReaderAndWriter(files, reader, writer));
  char bytes[4] = {};
  std::size_t count = 0;
  ASSERT_EQ(files.write(writer, "XYZW", 4, count), FileFailure::none);
  EXPECT_EQ(count, 4u);
  ASSERT_EQ(files.read(reader, bytes, 4, count), FileFailure::none);
  EXPECT_EQ(std::string(bytes, count), "ZWef");
  ASSERT_EQ(files.cutAtPosition(writer), FileFailure::none);
  ASSERT_EQ(files.read(reader, bytes, 4, count), FileFailure::none);
  EXPECT_EQ(count, 0u);  // the file was cut after the 4th byte
  EXPECT_EQ(files.close(reader), FileFailure::none);
  EXPECT_EQ(files.close(writer), FileFailure::none);
}

// Rather than skip the bytes it held, a reader that cannot step back over them fails.
TEST_F(PosixFileSystemTest, AReaderThatLosesItsPlaceFailsItsReads) {
  PosixFileSystem files(root_);
  FileHandle reader = -1;
  FileHandle writer = -1;
  ASSERT_NO_FATAL_FAILURE(openReaderAndWriter(files, reader, writer));
  char bytes[4] = {};
  std::size_t count = 0;
  // An empty pipe in the reader's place, which no seek can step back in (ESPIPE).
  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ASSERT_EQ(::dup2(pipeEnds[0], reader), reader);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  ASSERT_EQ(files.write(writer, "XY", 2, count), FileFailure::none);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(files.read(reader, bytes, 4, count), FileFailure::other) << "read " << attempt;
  }
  EXPECT_EQ(files.close(reader), FileFailure::none);
  EXPECT_EQ(files.close(writer), FileFailure::none);
}

// A process killed without a handler (SIGKILL) must lose only its last moments of report lines:
// the pulse writes out what was gathered once the interval has passed, however few bytes.
TEST_F(PosixFileSystemTest, ThePulseWritesOutWhatWasGatheredOnceTheIntervalHasPassed) {
  HostPulse pulse;
  PosixFileSystem files(root_);
  files.usePulse(pulse);
  FileHandle writer = -1;
  ASSERT_EQ(files.create("UL.DAT", writer), FileFailure::none);
  std::size_t count = 0;
  ASSERT_EQ(files.write(writer, "AAA.GIF\r\n", 9, count), FileFailure::none);
  if (!content("UL.DAT").empty()) GTEST_SKIP() << "this file system gathers nothing";
  std::this_thread::sleep_for(PosixFileSystem::kWriteOutInterval + std::chrono::milliseconds{20});
  pulse.beat();
  EXPECT_EQ(content("UL.DAT"), "AAA.GIF\r\n");
  EXPECT_EQ(files.close(writer), FileFailure::none);
}

// In place, a reader gets the rest of what is read ahead at once, a piece of 64 KiB at a time,
// and reads of either kind go on where the last one stopped.
TEST_F(PosixFileSystemTest, ReadInPlaceHandsOutWhatIsReadAhead) {
  std::string data;
  for (int i = 0; data.size() < 2 * 65536 + 100; ++i) data += static_cast<char>('a' + i % 23);
  data.resize(2 * 65536 + 100);
  put("F", data);
  PosixFileSystem files(root_);
  FileHandle reader = -1;
  ASSERT_EQ(files.openForReading("F", reader), FileFailure::none);
  char block[512];
  std::string got;
  // Each step: a read of a block (true) or one in place, and the count it must give.
  const std::pair<bool, std::size_t> steps[] = {{true, 2}, {false, 65536 - 2}, {false, 65536},
                                                {true, 7}, {false, 100 - 7},   {false, 0},
                                                {true, 0}};
  for (const auto& [ofABlock, expected] : steps) {
    const char* held = block;
    std::size_t count = 0;
    if (ofABlock) {
      ASSERT_EQ(files.read(reader, block, expected == 0 ? 1 : expected, count), FileFailure::none);
    } else {
      ASSERT_EQ(files.readInPlace(reader, block, sizeof block, held, count), FileFailure::none);
    }
    EXPECT_EQ(count, expected);
    got.append(held, count);
  }
  EXPECT_EQ(got, data);
  EXPECT_EQ(files.close(reader), FileFailure::none);
}

TEST_F(PosixFileSystemTest, ListsAndTellsKinds) {
  put("A.TXT", "a");
  std::filesystem::create_directory(root_ + "/sub");
  ASSERT_EQ(::mkfifo((root_ + "/sub/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", root_ + "/sub/null");
  PosixFileSystem files(root_);
  std::vector<std::string> names;
  ASSERT_EQ(files.listDirectory("", names), FileFailure::none);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "sub"}));
  EXPECT_EQ(files.listDirectory("nosuch", names), FileFailure::pathNotFound);
  EXPECT_EQ(files.listDirectory("A.TXT", names), FileFailure::pathNotFound);
  FileStatus status;
  ASSERT_EQ(files.statusOf("sub", status), FileFailure::none);
  EXPECT_EQ(status.kind, FileKind::directory);
  ASSERT_EQ(files.statusOf("sub/fifo", status), FileFailure::none);
  EXPECT_EQ(status.kind, FileKind::fifo);
  ASSERT_EQ(files.statusOf("sub/null", status), FileFailure::none);
  EXPECT_EQ(status.kind, FileKind::characterDevice);
  EXPECT_EQ(files.statusOf("B.TXT", status), FileFailure::notFound);
  FileHandle handle = -1;
  EXPECT_EQ(files.openForWriting("sub/fifo", handle), FileFailure::unitMissing);  // no reader
  EXPECT_EQ(files.openForWriting("sub", handle), FileFailure::accessDenied);
}

TEST(PosixFileSystem, StartsAtTheRealCurrentDirectory) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(".", nullptr), &std::free);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(PosixFileSystem::atCurrentDirectory().root(), real.get());
}

}  // namespace
}  // namespace twolist::host
