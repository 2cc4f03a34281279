#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/posix/output_wait.h"
#include "platform/posix/posix_system.h"

namespace twolist::host {
namespace {

struct ErrnoRow {
  int error;
  FileFailure failure;
};

constexpr std::array kErrnoTable = {
    ErrnoRow{ENOENT, FileFailure::notFound},
    ErrnoRow{ENOTDIR, FileFailure::pathNotFound},
    ErrnoRow{ENAMETOOLONG, FileFailure::pathNotFound},
    ErrnoRow{ELOOP, FileFailure::pathNotFound},
    ErrnoRow{EACCES, FileFailure::accessDenied},
    ErrnoRow{EPERM, FileFailure::accessDenied},
    ErrnoRow{EISDIR, FileFailure::accessDenied},
    ErrnoRow{ETXTBSY, FileFailure::sharingConflict},
    ErrnoRow{EBUSY, FileFailure::sharingConflict},
    ErrnoRow{EAGAIN, FileFailure::sharingConflict},
    ErrnoRow{EMFILE, FileFailure::noFreeHandle},
    ErrnoRow{ENFILE, FileFailure::noFreeHandle},
    ErrnoRow{ENOSPC, FileFailure::noSpace},
    ErrnoRow{EDQUOT, FileFailure::noSpace},
    ErrnoRow{EFBIG, FileFailure::fileTooLarge},
    ErrnoRow{EROFS, FileFailure::writeProtected},
    ErrnoRow{EIO, FileFailure::ioError},
    ErrnoRow{ENOMEM, FileFailure::outOfMemory},
    ErrnoRow{ENOMEDIUM, FileFailure::notReady},
    ErrnoRow{ENOTCONN, FileFailure::notReady},
    ErrnoRow{ESTALE, FileFailure::notReady},
    ErrnoRow{EMEDIUMTYPE, FileFailure::unrecognisedMedium},
    ErrnoRow{ENXIO, FileFailure::unitMissing},
    ErrnoRow{ENODEV, FileFailure::unitMissing},
};

FileFailure lastFailure(ErrnoScope scope = ErrnoScope::file) {
  return failureOfErrno(errno, scope);
}

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISCHR(mode)) return FileKind::characterDevice;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  return FileKind::other;
}

FileTime localTimeOf(time_t when) {
  struct tm local {};
  if (::localtime_r(&when, &local) == nullptr) return FileTime{};
  return FileTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min};
}

FileStatus statusFrom(const struct stat& info) {
  return FileStatus{kindOf(info.st_mode),
                    FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                 static_cast<std::uint64_t>(info.st_ino)},
                    static_cast<std::uint64_t>(info.st_size), localTimeOf(info.st_mtime)};
}

// Runs a system call again for as long as a signal interrupts it.
template <typename Call>
auto retried(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace

FileFailure failureOfErrno(int error, ErrnoScope scope) {
  if (error == ENOENT && scope == ErrnoScope::directoryPart) return FileFailure::pathNotFound;
  const auto* row = std::find_if(kErrnoTable.begin(), kErrnoTable.end(),
                                 [error](const ErrnoRow& r) { return r.error == error; });
  return row == kErrnoTable.end() ? FileFailure::other : row->failure;
}

PosixFileSystem::PosixFileSystem(std::string root) : root_(std::move(root)) {}

PosixFileSystem::~PosixFileSystem() {
  if (pulse_ != nullptr) pulse_->remove(pulseTask_);
  for (auto& [handle, writer] : writers_) {
    if (writer.gathering) static_cast<void>(writer.gathering->finish());
  }
}

void PosixFileSystem::usePulse(HostPulse& pulse) {
  // Added first: should that run out of memory, the file system still names no task of it.
  const std::size_t task = pulse.add([this] { return writeOutWhenDue(); });
  if (pulse_ != nullptr) pulse_->remove(pulseTask_);
  pulse_ = &pulse;
  pulseTask_ = task;
  lastWriteOut_ = std::chrono::steady_clock::now();
}

HostPulse::Due PosixFileSystem::writeOutWhenDue() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastWriteOut_ >= kWriteOutInterval) {
    lastWriteOut_ = now;
    writeOutGathered(nullptr);
  }
  // Due again only while something is gathered: a wait with nothing held sleeps on.
  const bool holds = std::any_of(writers_.begin(), writers_.end(), [](const auto& entry) {
    return entry.second.gathering && entry.second.gathering->holdsBytes();
  });
  if (!holds) return std::nullopt;
  return lastWriteOut_ + kWriteOutInterval;
}

PosixFileSystem PosixFileSystem::at(const std::string& folder) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  return PosixFileSystem(real ? std::string(real.get()) : folder);
}

PosixFileSystem PosixFileSystem::atCurrentDirectory() { return at("."); }

std::string PosixFileSystem::hostPath(const std::string& path) const {
  return path.empty() ? root_ : root_ + "/" + path;
}

FileFailure PosixFileSystem::listDirectory(const std::string& directory,
                                           std::vector<std::string>& names) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(hostPath(directory).c_str()), &::closedir);
  if (!dir) return lastFailure(ErrnoScope::directoryPart);
  names.clear();
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string name(entry->d_name);
    if (name != "." && name != "..") names.push_back(std::move(name));
    errno = 0;
  }
  return errno == 0 ? FileFailure::none : lastFailure(ErrnoScope::directoryPart);
}

FileFailure PosixFileSystem::visitDirectory(const std::string& directory,
                                            DirectoryVisitor& visitor) {
  const std::string path = hostPath(directory);
  const int descriptor =
      retried([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (descriptor < 0) return lastFailure(ErrnoScope::directoryPart);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(descriptor), &::closedir);
  if (!dir) {
    const FileFailure failure = lastFailure(ErrnoScope::directoryPart);
    ::close(descriptor);
    return failure;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != ".." && visitor.wants(name)) {
      struct stat info {};
      if (::fstatat(descriptor, entry->d_name, &info, 0) == 0) {
        visitor.take(name, FileFailure::none, statusFrom(info));
      } else {
        visitor.take(name, lastFailure(), FileStatus{});
      }
    }
    errno = 0;
  }
  return errno == 0 ? FileFailure::none : lastFailure(ErrnoScope::directoryPart);
}

FileFailure PosixFileSystem::statusOf(const std::string& path, FileStatus& status) {
  struct stat info {};
  if (::stat(hostPath(path).c_str(), &info) != 0) return lastFailure();
  status = statusFrom(info);
  return FileFailure::none;
}

// O_NONBLOCK keeps the open of a FIFO from waiting for its other end; it changes nothing for
// regular files, and prepareDevice takes it off a device once it is open.
FileFailure PosixFileSystem::openWith(const std::string& path, int flags, FileHandle& handle) {
  const std::string full = hostPath(path);
  const int fd = retried(
      [&] { return ::open(full.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666); });
  if (fd < 0) return lastFailure();
  handle = fd;
  return FileFailure::none;
}

void PosixFileSystem::track(FileHandle handle, bool forReading) {
  forgetLastAsked();  // a new handle, perhaps a closed one's number
  struct stat info {};
  if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) return;
  const FileIdentity identity = statusFrom(info).identity;
  if (forReading) {
    readers_[handle] = identity;
  } else {
    writers_[handle] = Writer{identity, std::make_unique<WriteGathering>(handle)};
  }
}

FileFailure PosixFileSystem::openForReading(const std::string& path, FileHandle& handle) {
  const FileFailure failure = openWith(path, O_RDONLY, handle);
  if (failure == FileFailure::none) track(handle, true);
  return failure;
}

FileFailure PosixFileSystem::openForWriting(const std::string& path, FileHandle& handle) {
  const FileFailure failure = openWith(path, O_WRONLY, handle);
  if (failure == FileFailure::none) track(handle, false);
  return failure;
}

// No O_EXCL and no O_TRUNC: a file that has appeared since the caller looked keeps its content
// until the caller cuts it.
FileFailure PosixFileSystem::create(const std::string& path, FileHandle& handle) {
  const FileFailure failure = openWith(path, O_WRONLY | O_CREAT, handle);
  if (failure == FileFailure::none) track(handle, false);
  return failure;
}

FileFailure PosixFileSystem::statusOf(FileHandle handle, FileStatus& status) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return lastFailure();
  status = statusFrom(info);
  return FileFailure::none;
}

// The bytes of a device pass unchanged already; a terminal keeps the mode that the console gave
// it. What is left is to make reads wait for data instead of failing. Writes keep the handle
// non-blocking: they wait for room with poll, so that a reader that stops cannot hold the run.
FileFailure PosixFileSystem::prepareDevice(FileHandle handle) {
  const int flags = ::fcntl(handle, F_GETFL);
  if (flags < 0) return lastFailure();
  if ((flags & O_ACCMODE) == O_WRONLY) return FileFailure::none;
  if (::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) < 0) return lastFailure();
  return FileFailure::none;
}

FileFailure PosixFileSystem::read(FileHandle handle, char* buffer, std::size_t size,
                                  std::size_t& count) {
  if (const auto reader = readers_.find(handle); reader != readers_.end()) {
    return readFile(handle, reader->second, buffer, size, count);
  }
  // A device or FIFO may have nothing to read for a long time: wait for it beating the pulse,
  // also again after an interruption (a terminal read from the background is, by SIGTTIN),
  // with nothing gathered left waiting meanwhile.
  if (pulse_ != nullptr) pulse_->beat();
  writeOutGathered(nullptr);
  for (;;) {
    waitFor(pulse_, handle, POLLIN);
    const ssize_t got = ::read(handle, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return lastFailure();
    count = static_cast<std::size_t>(got);
    return FileFailure::none;
  }
}

FileFailure PosixFileSystem::readFile(FileHandle handle, const FileIdentity& identity, char* buffer,
                                      std::size_t size, std::size_t& count) {
  if (pulse_ != nullptr) pulse_->beat();
  // What another handle gathered for this file comes before what the host hands out.
  writeOutGathered(&identity);
  const ssize_t got = retried([&] { return ::read(handle, buffer, size); });
  if (got < 0) return lastFailure();
  count = static_cast<std::size_t>(got);
  return FileFailure::none;
}

void PosixFileSystem::writeOutGathered(const FileIdentity* identity) {
  for (auto& [handle, writer] : writers_) {
    if (!writer.gathering || !writer.gathering->holdsBytes()) continue;
    if (identity != nullptr && writer.identity != *identity) continue;
    if (const int error = writer.gathering->writeOut(); error != 0 && writer.lateFailure == 0) {
      writer.lateFailure = error;
    }
  }
}

FileFailure PosixFileSystem::writeOutBefore(Writer& writer) {
  int error = writer.lateFailure;
  writer.lateFailure = 0;
  if (error == 0 && writer.gathering->holdsBytes()) {
    if (pulse_ != nullptr) pulse_->beat();
    error = writer.gathering->writeOut();
  }
  return error == 0 ? FileFailure::none : failureOfErrno(error, ErrnoScope::file);
}

std::optional<FileFailure> PosixFileSystem::gather(Writer& writer, const char* data,
                                                   std::size_t size) {
  WriteGathering& gathering = *writer.gathering;
  if (writer.lateFailure != 0 || size > gathering.room()) {
    if (const FileFailure failure = writeOutBefore(writer); failure != FileFailure::none) {
      return failure;
    }
  }
  if (gathering.take(data, size)) return FileFailure::none;
  if (const FileFailure failure = writeOutBefore(writer); failure != FileFailure::none) {
    return failure;
  }
  return std::nullopt;
}

// A count short of size is handed back only when the host refuses the rest: a write that a
// signal cut short goes on with the remaining bytes. The run ignores SIGPIPE, so a FIFO whose
// reader has gone refuses with EPIPE.
FileFailure PosixFileSystem::write(FileHandle handle, const char* data, std::size_t size,
                                   std::size_t& count) {
  Writer* const writer = writerOf(handle);
  WriteGathering* const gathering = writer == nullptr ? nullptr : writer->gathering.get();
  if (gathering != nullptr) {
    if (const auto failure = gather(*writer, data, size)) {
      if (*failure == FileFailure::none) count = size;
      return *failure;
    }
  }
  // Regular files are the tracked writers; anything else may be full for a long time.
  const bool mayWait = writer == nullptr;
  std::size_t total = 0;
  int refusal = 0;
  if (pulse_ != nullptr) pulse_->beat();
  while (total < size) {
    // Only a wait before the first byte beats: a signal must not leave with bytes written. Once
    // an ending signal's patience has run out, what the reader has not taken is dropped.
    if (mayWait &&
        !waitToWrite(total == 0 ? pulse_ : nullptr, handle, PosixSystem::outputDeadline)) {
      total = size;
      break;
    }
    const ssize_t put = ::write(handle, data + total, size - total);
    if (put < 0 && (errno == EINTR || (mayWait && (errno == EAGAIN || errno == EWOULDBLOCK)))) {
      continue;
    }
    if (put < 0) {
      refusal = errno;
      break;
    }
    if (put == 0) break;
    total += static_cast<std::size_t>(put);
  }
  if (gathering != nullptr) gathering->wroteDirectly(total);
  if (total == 0 && refusal != 0) return failureOfErrno(refusal, ErrnoScope::file);
  count = total;
  return FileFailure::none;
}

FileFailure PosixFileSystem::cutAtPosition(FileHandle handle) {
  const auto writer = writers_.find(handle);
  WriteGathering* const gathering =
      writer == writers_.end() ? nullptr : writer->second.gathering.get();
  if (gathering != nullptr) {
    if (const FileFailure failure = writeOutBefore(writer->second); failure != FileFailure::none) {
      return failure;
    }
  }
  const off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position < 0) return lastFailure();
  if (retried([&] { return ::ftruncate(handle, position); }) != 0) return lastFailure();
  if (gathering != nullptr) gathering->cutAt(position);
  return FileFailure::none;
}

// Linux has released the descriptor even when close reports EINTR or a failure, so close is
// never repeated; EINTR alone loses nothing. What was gathered is written out first, and a
// failure of that write-out is the close's.
FileFailure PosixFileSystem::close(FileHandle handle) {
  int gatheredFailure = 0;
  if (const auto writer = writers_.find(handle);
      writer != writers_.end() && writer->second.gathering) {
    gatheredFailure = writer->second.lateFailure;
    const int error = writer->second.gathering->finish();
    if (gatheredFailure == 0) gatheredFailure = error;
  }
  readers_.erase(handle);
  writers_.erase(handle);
  forgetLastAsked();
  if (::close(handle) != 0 && errno != EINTR && gatheredFailure == 0) return lastFailure();
  if (gatheredFailure != 0) return failureOfErrno(gatheredFailure, ErrnoScope::file);
  return FileFailure::none;
}

}  // namespace twolist::host
