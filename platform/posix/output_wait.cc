#include "platform/posix/output_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace twolist::host {

int openNonBlockingWriter(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return -1;
  if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode)) return -1;
  // Opening the descriptor's own link makes a new description of the same terminal or pipe.
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  int own = -1;
  do {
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
  for (;;) {
    if (pulse != nullptr) pulse->beat();
    auto slice = HostPulse::kSlice;
    if (const auto end = deadline()) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      slice = std::min(slice, left);
    }
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(slice.count()));
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
  }
}

}  // namespace twolist::host
