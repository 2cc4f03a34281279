#pragma once
// A pipe for the posix tests: what is written to it can be read at once, so "nothing yet" is
// certain, and its read end never becomes readable by itself, so it is something to wait on in
// vain. The read end does not block: drain() takes what is there.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace twolist {

class TestPipe {
 public:
  TestPipe() {
    if (::pipe(fds_) == 0) fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~TestPipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;

  bool ok() const { return fds_[0] >= 0; }
  int readEnd() const { return fds_[0]; }
  int writeEnd() const { return fds_[1]; }
  // Everything written and not read yet.
  std::string drain() const {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) {
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int fds_[2]{-1, -1};
};

}  // namespace twolist
