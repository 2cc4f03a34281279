#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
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

// The writer of the last handle written is kept for the next write: a closed handle's number,
// which the next open takes again, must write to its new file.
TEST_F(PosixFileSystemTest, AHandleNumberTakenAgainWritesToItsNewFile) {
  PosixFileSystem files(root_);
  FileHandle first = -1;
  std::size_t count = 0;
  ASSERT_EQ(files.create("UL.DAT", first), FileFailure::none);
  ASSERT_EQ(files.write(first, "one", 3, count), FileFailure::none);
  ASSERT_EQ(files.close(first), FileFailure::none);
  FileHandle second = -1;
  ASSERT_EQ(files.create("DL.DAT", second), FileFailure::none);
  ASSERT_EQ(second, first) << "the host hands out the lowest free number";
  ASSERT_EQ(files.write(second, "two", 3, count), FileFailure::none);
  ASSERT_EQ(files.close(second), FileFailure::none);
  EXPECT_EQ(content("UL.DAT"), "one");
  EXPECT_EQ(content("DL.DAT"), "two");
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

// Records what visitDirectory hands over; wants every name but those beginning with a dot, and
// runs a step when the first name comes.
class RecordingVisitor final : public DirectoryVisitor {
 public:
  struct Taken {
    FileFailure failure;
    FileStatus status;
  };
  explicit RecordingVisitor(std::function<void()> atFirstName = [] {})
      : atFirstName_(std::move(atFirstName)) {}
  bool wants(std::string_view name) override {
    if (offered.empty()) atFirstName_();
    offered.emplace_back(name);
    return name.front() != '.';
  }
  void take(std::string_view name, FileFailure failure, const FileStatus& status) override {
    taken[std::string(name)] = Taken{failure, status};
  }
  std::vector<std::string> offered;
  std::map<std::string, Taken> taken;

 private:
  std::function<void()> atFirstName_;
};

TEST_F(PosixFileSystemTest, VisitsADirectoryWithTheStatusOfEachWantedName) {
  std::filesystem::create_directory(root_ + "/sub");
  put("sub/pic.gif", "abc");
  put("sub/.hidden", "");
  std::filesystem::create_directory(root_ + "/sub/inner");
  ASSERT_EQ(::mkfifo((root_ + "/sub/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("pic.gif", root_ + "/sub/link.gif");
  std::filesystem::create_symlink("nowhere", root_ + "/sub/dangling");
  PosixFileSystem files(root_);
  RecordingVisitor visitor;
  ASSERT_EQ(files.visitDirectory("sub", visitor), FileFailure::none);
  std::sort(visitor.offered.begin(), visitor.offered.end());
  EXPECT_EQ(visitor.offered, (std::vector<std::string>{".hidden", "dangling", "fifo", "inner",
                                                       "link.gif", "pic.gif"}));
  ASSERT_EQ(visitor.taken.size(), 5u);  // all but .hidden
  FileStatus picture;
  ASSERT_EQ(files.statusOf("sub/pic.gif", picture), FileFailure::none);
  const RecordingVisitor::Taken& pic = visitor.taken["pic.gif"];
  EXPECT_EQ(pic.failure, FileFailure::none);
  EXPECT_EQ(pic.status.kind, FileKind::regular);
  EXPECT_EQ(pic.status.size, 3u);
  EXPECT_EQ(pic.status.identity, picture.identity);
  EXPECT_EQ(pic.status.modified, picture.modified);
  // A link is followed, as statusOf follows it.
  EXPECT_EQ(visitor.taken["link.gif"].status.identity, picture.identity);
  EXPECT_EQ(visitor.taken["dangling"].failure, FileFailure::notFound);
  EXPECT_EQ(visitor.taken["fifo"].status.kind, FileKind::fifo);
  EXPECT_EQ(visitor.taken["inner"].status.kind, FileKind::directory);
  EXPECT_EQ(files.visitDirectory("nosuch", visitor), FileFailure::pathNotFound);
  EXPECT_EQ(files.visitDirectory("sub/pic.gif", visitor), FileFailure::pathNotFound);
}

// Each status is taken relative to the directory opened, never by its path again: a folder
// moved away while it is listed still gives its names' statuses.
TEST_F(PosixFileSystemTest, AVisitTakesStatusesFromTheOpenDirectory) {
  std::filesystem::create_directory(root_ + "/sub");
  for (const char* name : {"a.gif", "b.gif", "c.gif"}) put(std::string("sub/") + name, "x");
  PosixFileSystem files(root_);
  RecordingVisitor visitor([&] { std::filesystem::rename(root_ + "/sub", root_ + "/moved"); });
  ASSERT_EQ(files.visitDirectory("sub", visitor), FileFailure::none);
  ASSERT_EQ(visitor.taken.size(), 3u);
  for (const auto& [name, taken] : visitor.taken) {
    EXPECT_EQ(taken.failure, FileFailure::none) << name;
    EXPECT_EQ(taken.status.kind, FileKind::regular) << name;
  }
}

TEST(PosixFileSystem, StartsAtTheRealCurrentDirectory) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(".", nullptr), &std::free);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(PosixFileSystem::atCurrentDirectory().root(), real.get());
}

}  // namespace
}  // namespace twolist::host
