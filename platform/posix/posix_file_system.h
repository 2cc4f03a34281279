#pragma once
// The real file system. Drive C is one host directory (the one the program started in, taken
// once); every path handed in is taken relative to it.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/posix/host_pulse.h"
#include "platform/posix/write_gathering.h"
#include "runtime/host/file_system.h"

namespace twolist::host {

// Whether an errno value concerns a directory part of the path (a directory being listed or
// passed through) or the file itself; ENOENT means "path not found" only for the former.
enum class ErrnoScope { file, directoryPart };

// The one table from the host's errno values to the kinds of refusal. EINTR is not in it: every
// call that can be interrupted is retried.
FileFailure failureOfErrno(int error, ErrnoScope scope);

class PosixFileSystem final : public FileSystem {
 public:
  // root: the real path of the drive C directory.
  explicit PosixFileSystem(std::string root);
  // Writes out what is gathered for the handles still open (which stay open).
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  // Drive C is the directory the process runs in, by its real path at this moment.
  static PosixFileSystem atCurrentDirectory();
  // Rooted at the folder's real path (as named, when it has none).
  static PosixFileSystem at(const std::string& folder);

  const std::string& root() const { return root_; }
  // Reads and writes that go to the host beat this pulse, and so do waits on devices and FIFOs
  // whenever a task is due (the pulse must outlive the file system). A beat writes out what has
  // been gathered once kWriteOutInterval has passed since the last write-out, so that a process
  // killed without a handler (SIGKILL) loses only its last moments of report lines.
  void usePulse(HostPulse& pulse);
  static constexpr std::chrono::milliseconds kWriteOutInterval{100};

  FileFailure listDirectory(const std::string& directory, std::vector<std::string>& names) override;
  FileFailure visitDirectory(const std::string& directory, DirectoryVisitor& visitor) override;
  FileFailure statusOf(const std::string& path, FileStatus& status) override;
  FileFailure openForReading(const std::string& path, FileHandle& handle) override;
  FileFailure openForWriting(const std::string& path, FileHandle& handle) override;
  FileFailure create(const std::string& path, FileHandle& handle) override;
  FileFailure statusOf(FileHandle handle, FileStatus& status) override;
  FileFailure prepareDevice(FileHandle handle) override;
  FileFailure read(FileHandle handle, char* buffer, std::size_t size, std::size_t& count) override;
  FileFailure write(FileHandle handle, const char* data, std::size_t size,
                    std::size_t& count) override;
  FileFailure cutAtPosition(FileHandle handle) override;
  FileFailure close(FileHandle handle) override;

 private:
  // A handle open for writing on a regular file. Its writes are gathered (see WriteGathering)
  // unless the gathering could not be made.
  struct Writer {
    FileIdentity identity;
    std::unique_ptr<WriteGathering> gathering;
    int lateFailure = 0;  // the errno of a write-out the writer did not ask for, not yet told
  };

  // The writer of a handle, or null. A report's blocks come one after another: the last handle
  // asked for is answered without a lookup, until a handle is tracked or closed.
  Writer* writerOf(FileHandle handle) {
    if (handle != lastAsked_) {
      const auto found = writers_.find(handle);
      lastAsked_ = handle;
      lastWriter_ = found == writers_.end() ? nullptr : &found->second;
    }
    return lastWriter_;
  }
  void forgetLastAsked() {
    lastAsked_ = -1;
    lastWriter_ = nullptr;
  }

  // A regular file's read, after what its writers have gathered is written out.
  FileFailure readFile(FileHandle handle, const FileIdentity& identity, char* buffer,
                       std::size_t size, std::size_t& count);
  std::string hostPath(const std::string& path) const;
  FileFailure openWith(const std::string& path, int flags, FileHandle& handle);
  void track(FileHandle handle, bool forReading);
  // Hands what is gathered to the host: for the writers of one file, or (identity null) all.
  // A failure is kept for the writer's next call.
  void writeOutGathered(const FileIdentity* identity);
  // Takes a write into the writer's gathering: none once taken, a failure, or nothing when the
  // bytes must go to the host now (what was gathered before them has been written out).
  std::optional<FileFailure> gather(Writer& writer, const char* data, std::size_t size);
  // What was gathered goes to the host before the writer's next direct call.
  FileFailure writeOutBefore(Writer& writer);

  // The pulse's task: writes out what is gathered once the interval has passed; due again
  // while something is gathered.
  HostPulse::Due writeOutWhenDue();

  std::string root_;
  HostPulse* pulse_ = nullptr;
  std::size_t pulseTask_ = 0;
  std::chrono::steady_clock::time_point lastWriteOut_{};
  // The handles open for reading on regular files, with the file each reaches.
  std::unordered_map<FileHandle, FileIdentity> readers_;
  std::unordered_map<FileHandle, Writer> writers_;
  FileHandle lastAsked_ = -1;  // writerOf's last handle, whose writer is lastWriter_
  Writer* lastWriter_ = nullptr;
};

}  // namespace twolist::host
