/*
 * Drives a child process through two pipes and gathers what it prints. The constructor starts the
 * child and keeps the writing end of its input and the reading end of its output. readUntil
 * appends to output_, and waitForExit goes on doing so while it polls for the end. Once status_ is
 * set the child has been reaped, so its pid must not be signalled or waited for again.
 */
#include "tests/redirected/piped_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>

#include "tests/redirected/program_process.h"

namespace twolist {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadline() {
  return Clock::now() + std::chrono::seconds(PipedRun::kDeadlineSeconds);
}

}  // namespace

PipedRun::PipedRun(const ScratchDirectory& dir, Limits limits) {
  // A program that has gone must not take the test with it when it is written to.
  signal(SIGPIPE, SIG_IGN);
  int in[2];
  int out[2];
  // Close-on-exec drops these descriptors in the child at execve, while the copies dup2 makes stay
  // open. A program still holding the writing end of its own input would never see that input end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  child_ = startProgram(dir, [&] {
    const int err = open("errors.out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err < 0) return false;
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err, 2);
    if (limits.fileSize) {
      const rlimit limit{*limits.fileSize, *limits.fileSize};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (limits.addressSpace) {
      const rlimit noCore{0, 0};
      const rlimit limit{*limits.addressSpace, *limits.addressSpace};
      if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_AS, &limit) != 0) return false;
    }
    return true;
  });
  ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  output_fd_ = out[0];
}

PipedRun::~PipedRun() {
  closeInput();
  closeOutput();
  if (!status_) {
    kill(child_, SIGKILL);
    int status = 0;
    waitpid(child_, &status, 0);
  }
}

bool PipedRun::readUntil(std::string_view text) {
  const auto until = deadline();
  while (output_.find(text) == std::string::npos) {
    if (output_fd_ < 0 || Clock::now() >= until) return false;
    pollfd p{output_fd_, POLLIN, 0};
    // Waits in slices of 20 ms, so the deadline is checked even while the program prints nothing.
    if (poll(&p, 1, 20) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      closeOutput();
      return false;
    }
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

void PipedRun::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = ::write(input_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the program has gone
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PipedRun::closeInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void PipedRun::closeOutput() {
  if (output_fd_ >= 0) ::close(output_fd_);
  output_fd_ = -1;
}

std::optional<int> PipedRun::waitForExit() {
  if (status_) return status_;
  status_ = waitForProgram(child_, deadline(), [this] {
    // The length is given because the text starts with a zero byte: measured as a C string it
    // would be empty and found at once.
    if (output_fd_ >= 0) readUntil(std::string_view("\0never", 6));  // drains until the end
  });
  return status_;
}

}  // namespace twolist
