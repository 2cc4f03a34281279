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

// A reader never meets bytes older than the file's: what another handle gathered for the file is
// written out before the read.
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
  // Due within the interval while bytes are gathered, so that a wait wakes for them; not
  // once they are out.
  const HostPulse::Due due = pulse.beat();
  ASSERT_TRUE(due);
  EXPECT_LE(*due, HostPulse::Clock::now() + PosixFileSystem::kWriteOutInterval);
  std::this_thread::sleep_until(*due + std::chrono::milliseconds{1});
  EXPECT_EQ(pulse.beat(), std::nullopt);
  EXPECT_EQ(content("UL.DAT"), "AAA.GIF\r\n");
  EXPECT_EQ(files.close(writer), FileFailure::none);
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
