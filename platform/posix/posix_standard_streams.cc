#include "platform/posix/posix_standard_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/posix/output_wait.h"
#include "platform/posix/posix_system.h"
#include "runtime/host/system.h"

namespace twolist::host {
namespace {

// Every write is taken whole in pieces of at most this much (the program's are far shorter),
// for which the room keeps a margin past kOutputBufferSize.
constexpr std::size_t kPiece = 4096;
constexpr std::size_t kOutputRoom = PosixStandardStreams::kOutputBufferSize + kPiece;
constexpr std::size_t kInputBufferSize = 4096;

// Where the next byte written to fd lands in its file; 0 where it has no position.
std::uint64_t positionOf(int fd) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  return at > 0 ? static_cast<std::uint64_t>(at) : 0;
}

}  // namespace

PosixStandardStreams::PosixStandardStreams()
    : outputIsTerminal_(isatty(STDOUT_FILENO) == 1),
      inputIsTerminal_(isatty(STDIN_FILENO) == 1),
      output_(std::make_unique_for_overwrite<char[]>(kOutputRoom)),
      ownOutputFd_(openNonBlockingWriter(STDOUT_FILENO)),
      outputAt_(positionOf(STDOUT_FILENO)) {}

PosixStandardStreams::~PosixStandardStreams() {
  writeOut(nullptr, held_);
  if (ownOutputFd_ >= 0) ::close(ownOutputFd_);
}

bool PosixStandardStreams::outputMayBlock() const {
  return ownOutputFd_ < 0 && writesMayBlock(STDOUT_FILENO);
}

void PosixStandardStreams::writeOutput(std::string_view bytes) {
  // The usual case, a printed line that leaves the buffer short of full: nothing is written out.
  if (held_ < kOutputBufferSize && bytes.size() < kOutputBufferSize - held_) {
    if (bytes.empty()) return;
    std::memcpy(output_.get() + held_, bytes.data(), bytes.size());
    held_ += bytes.size();
    return;
  }
  // A signal that ends the run leaves this call only once all of its bytes are held or out:
  // after it, the rest is written out without beats (so without a second throw).
  std::optional<EndingSignal> ending;
  while (!bytes.empty()) {
    const std::string_view piece = bytes.substr(0, kPiece);
    try {
      // Full only when a signal cut a write-out short (the ending writes on): out first.
      while (held_ + piece.size() > kOutputRoom) writeOut(ending ? nullptr : pulse_, held_);
      std::memcpy(output_.get() + held_, piece.data(), piece.size());
      held_ += piece.size();
      bytes.remove_prefix(piece.size());
      if (held_ >= kOutputBufferSize) writeOut(ending ? nullptr : pulse_, heldToBoundary());
    } catch (const EndingSignal& signal) {
      ending = signal;
    }
  }
  if (ending) throw *ending;
}

void PosixStandardStreams::flushOutput() { writeOut(pulse_, held_); }

// A file takes whole pages of its cache much faster than pieces across them: a full room goes
// out up to the last multiple of kOutputBufferSize in the output, the rest stays held.
std::size_t PosixStandardStreams::heldToBoundary() const {
  return held_ - static_cast<std::size_t>((outputAt_ + held_) % kOutputBufferSize);
}

void PosixStandardStreams::writeOut(HostPulse* pulse, std::size_t count) {
  const int fd = ownOutputFd_ >= 0 ? ownOutputFd_ : STDOUT_FILENO;
  while (count > 0) {
    const ssize_t n = PosixSystem::writeThatMayBlock(fd, output_.get(), count);
    if (n > 0) {
      // What is out leaves the room first: the wait beats, and a signal may end the run there.
      const auto sent = static_cast<std::size_t>(n);
      std::memmove(output_.get(), output_.get() + sent, held_ - sent);
      held_ -= sent;
      count -= sent;
      outputAt_ += sent;
      if (count == 0) return;
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      held_ = 0;  // refused (a reader that has gone, a full disk): the rest is dropped
      return;
    }
    // Full for now, or a blocking write that a signal cut short.
    if (!waitToWrite(pulse, fd, PosixSystem::outputDeadline)) {
      held_ = 0;  // not taken within an ending's patience: dropped
      return;
    }
  }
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
