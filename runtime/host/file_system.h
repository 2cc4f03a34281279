#pragma once
// The host's file services, as thin as the channels need them. Every file call of the program
// goes through this interface, so a test can stand in for the host and fail any call.
//
// Paths are host byte strings relative to the program's drive C directory, with "/" between
// components; "" is that directory itself. Each call returns FileFailure::none on success, or the
// kind of refusal, and leaves its out-parameters unspecified on failure. No call throws, but read
// and write may leave by EndingSignal (system.h) when a signal ends the run; they have then
// transferred no byte. What a DirectoryVisitor throws leaves visitDirectory as it came.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace twolist::host {

// Why the host refused a call, sorted into the kinds that the run-time errors tell apart.
enum class FileFailure {
  none,
  notFound,            // the file itself does not exist
  pathNotFound,        // a directory part does not exist or is not a directory
  accessDenied,        // refused for want of rights, or a directory named as a file
  sharingConflict,     // another program is using or locking the file
  noFreeHandle,        // no file handle left
  noSpace,             // the disk or the directory has no room left
  fileTooLarge,        // the file may not grow any further
  writeProtected,      // the medium is read-only
  unitMissing,         // no device stands behind the name
  notReady,            // the drive or device does not answer
  unrecognisedMedium,  // the medium is not one the host can read
  ioError,             // the hardware failed in some other way
  writeFault,          // the hardware reported a fault while writing
  outOfPaper,          // a printer has no paper
  outOfMemory,         // the host had no memory for the call
  other,               // any other refusal
};

enum class FileKind { regular, directory, characterDevice, fifo, other };

// Which file an open handle or a path designates: two handles with equal identities reach the
// same file, whatever names they were opened by.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// When a file was last changed, in the host's local time, to the minute.
struct FileTime {
  int year = 1980;  // in full
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  int hour = 0;     // 0 to 23
  int minute = 0;   // 0 to 59
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

struct FileStatus {
  FileKind kind = FileKind::other;
  FileIdentity identity;
  std::uint64_t size = 0;  // in bytes
  FileTime modified;
};

using FileHandle = int;

// Takes the names of a directory from FileSystem::visitDirectory, one at a time, and what each
// designates. A name is valid only during the call that hands it over.
class DirectoryVisitor {
 public:
  virtual ~DirectoryVisitor() = default;
  // Whether the status of the name is wanted; a name not wanted is passed over.
  virtual bool wants(std::string_view name) = 0;
  // A wanted name with what it designates, following links (failure none), or why the host gave
  // no status (status then unspecified).
  virtual void take(std::string_view name, FileFailure failure, const FileStatus& status) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The names in a directory, without "." and "..", in the host's order.
  [[nodiscard]] virtual FileFailure listDirectory(const std::string& directory,
                                                  std::vector<std::string>& names) = 0;

  // The names in a directory, as listDirectory gives them, each handed to the visitor with its
  // status when it wants that. The status is taken relative to the open directory, so that a
  // big folder does not cost a walk of the directory's path for each of its names.
  [[nodiscard]] virtual FileFailure visitDirectory(const std::string& directory,
                                                   DirectoryVisitor& visitor) = 0;

  // What a path designates, following links.
  [[nodiscard]] virtual FileFailure statusOf(const std::string& path, FileStatus& status) = 0;

  // Opens an existing file for reading only. Never waits for a device (a FIFO without a writer
  // opens at once).
  [[nodiscard]] virtual FileFailure openForReading(const std::string& path, FileHandle& handle) = 0;

  // Opens an existing file for writing only; its content is left as it is. Never waits for a
  // device (a FIFO without a reader is refused as unitMissing).
  [[nodiscard]] virtual FileFailure openForWriting(const std::string& path, FileHandle& handle) = 0;

  // Creates a new empty file with ordinary rights and opens it for writing.
  [[nodiscard]] virtual FileFailure create(const std::string& path, FileHandle& handle) = 0;

  // What an open handle designates.
  [[nodiscard]] virtual FileFailure statusOf(FileHandle handle, FileStatus& status) = 0;

  // Makes a device handle pass its bytes unprocessed and wait for data when it has none.
  [[nodiscard]] virtual FileFailure prepareDevice(FileHandle handle) = 0;

  // Reads up to size bytes at the current position; count is 0 at the end of the file.
  [[nodiscard]] virtual FileFailure read(FileHandle handle, char* buffer, std::size_t size,
                                         std::size_t& count) = 0;

  // Writes size bytes at the current position; count may come back smaller than size.
  [[nodiscard]] virtual FileFailure write(FileHandle handle, const char* data, std::size_t size,
                                          std::size_t& count) = 0;

  // Cuts the file at its current position (the platform's write of zero bytes).
  [[nodiscard]] virtual FileFailure cutAtPosition(FileHandle handle) = 0;

  // Closes the handle. The handle is gone afterwards even when a failure is returned.
  [[nodiscard]] virtual FileFailure close(FileHandle handle) = 0;
};

}  // namespace twolist::host
