#include "platform/posix/posix_standard_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/output_wait.h"
#include "platform/posix/posix_system.h"

namespace twolist::host {
namespace {

// Output is sent on its own once this much has gathered.
constexpr std::size_t kOutputBufferSize = 64 * 1024;
constexpr std::size_t kInputBufferSize = 4096;

}  // namespace

PosixStandardStreams::PosixStandardStreams()
    : outputIsTerminal_(isatty(STDOUT_FILENO) == 1),
      inputIsTerminal_(isatty(STDIN_FILENO) == 1),
      ownOutputFd_(openNonBlockingWriter(STDOUT_FILENO)) {}

PosixStandardStreams::~PosixStandardStreams() {
  writeOut(nullptr);
  if (ownOutputFd_ >= 0) ::close(ownOutputFd_);
}

void PosixStandardStreams::writeOutput(std::string_view bytes) {
  output_ += bytes;
  if (output_.size() >= kOutputBufferSize) flushOutput();
}

void PosixStandardStreams::flushOutput() { writeOut(pulse_); }

void PosixStandardStreams::writeOut(HostPulse* pulse) {
  const int fd = ownOutputFd_ >= 0 ? ownOutputFd_ : STDOUT_FILENO;
  std::size_t sent = 0;
  while (sent < output_.size()) {
    const ssize_t n = ::write(fd, output_.data() + sent, output_.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      // What is out leaves the buffer first: the wait beats, and a signal may end the run there.
      output_.erase(0, sent);
      sent = 0;
      if (!waitToWrite(pulse, fd, PosixSystem::outputDeadline))
        break;  // not taken within an ending's patience: dropped
    } else {
      break;  // refused (a reader that has gone, a full disk): the rest is dropped
    }
  }
  output_.clear();
}

int PosixStandardStreams::readInputByte() {
  if (inputAt_ == input_.size()) {
    // A program at the other end of the pipes sees the prompt before it must answer.
    flushOutput();
    input_.clear();
    inputAt_ = 0;
    for (;;) {
      waitFor(pulse_, STDIN_FILENO, POLLIN);  // a pipe may hold nothing for a while
      input_.resize(kInputBufferSize);
      const ssize_t n = ::read(STDIN_FILENO, input_.data(), input_.size());
      input_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      if (n >= 0) break;
      // A non-blocking input that is empty for now has not ended: wait for its next bytes.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    }
    if (input_.empty()) return -1;
  }
  return input_[inputAt_++];
}

}  // namespace twolist::host
