/*
 * Lets output wait for a terminal or pipe in poll, with the pulse beating, rather than inside a
 * blocking write.
 */
#include "platform/posix/output_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace twolist::host {

int openNonBlockingWriter(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return -1;
  // A regular file's new description would start at offset 0 and overwrite earlier output.
  if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode)) return -1;
  // Opening the descriptor's own link makes a new description of the same terminal or pipe.
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  int own = -1;
  do {
    // O_NONBLOCK belongs to the description; set on fd, it would reach every process sharing it.
    own = ::open(link.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (own < 0 && errno == EINTR);
  return own;
}

bool writesMayBlock(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return false;
  if (!S_ISSOCK(info.st_mode) && !S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode)) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) == 0;
}

bool waitToWrite(HostPulse* pulse, int fd, const OutputDeadline& deadline) {
  // True also on an error or hang-up; false only once the deadline has passed.
  return waitUntil(pulse, fd, POLLOUT, deadline) != 0;
}

}  // namespace twolist::host
