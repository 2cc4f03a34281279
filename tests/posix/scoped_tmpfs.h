#pragma once
// A small tmpfs mounted over a directory for one test and always unmounted again: a disk that
// fills up, or one that is write-protected. Mounting needs root; mounted() tells whether it
// worked and error() why not.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace twolist {

class ScopedTmpfs {
 public:
  // options as mount(8) takes them, e.g. "size=16k".
  ScopedTmpfs(std::string directory, const std::string& options)
      : directory_(std::move(directory)) {
    mounted_ = ::mount("tmpfs", directory_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~ScopedTmpfs() {
    if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  // From now on the disk refuses every change; false (with errno) when the remount fails.
  bool remountReadOnly() {
    return ::mount("tmpfs", directory_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string directory_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace twolist
