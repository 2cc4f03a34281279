#include "runtime/host/posix/posix_standard_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace twolist::host {
namespace {

// Output is sent on its own once this much has gathered.
constexpr std::size_t kOutputBufferSize = 64 * 1024;
constexpr std::size_t kInputBufferSize = 4096;

}  // namespace

PosixStandardStreams::PosixStandardStreams()
    : outputIsTerminal_(isatty(STDOUT_FILENO) == 1), inputIsTerminal_(isatty(STDIN_FILENO) == 1) {}

PosixStandardStreams::~PosixStandardStreams() { flushOutput(); }

void PosixStandardStreams::writeOutput(std::string_view bytes) {
  output_ += bytes;
  if (output_.size() >= kOutputBufferSize) flushOutput();
}

void PosixStandardStreams::flushOutput() {
  std::string_view rest = output_;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      waitFor(pulse_, STDOUT_FILENO, POLLOUT);
    } else {
      break;
    }
  }
  output_.clear();
}

int PosixStandardStreams::readInputByte() {
  if (inputAt_ == input_.size()) {
    input_.resize(kInputBufferSize);
    inputAt_ = 0;
    ssize_t n = 0;
    for (;;) {
      waitFor(pulse_, STDIN_FILENO, POLLIN);  // a pipe may hold nothing for a while
      n = ::read(STDIN_FILENO, input_.data(), input_.size());
      if (n >= 0) break;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A non-blocking input that is empty for now has not ended: wait for its next bytes.
        continue;
      } else if (errno != EINTR) {
        break;
      }
    }
    input_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (input_.empty()) return -1;
  }
  return input_[inputAt_++];
}

}  // namespace twolist::host
