#pragma once
// A pseudo-terminal pair for the host tests: the program's side (slave) and the user's side.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace twolist::host::testing {

using namespace std::chrono_literals;

// A pseudo-terminal of 25x80; the program's side starts in raw mode unless asked otherwise.
class Pty {
 public:
  explicit Pty(bool raw = true) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    winsize size{25, 80, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
    if (raw) {
      termios t{};
      tcgetattr(slave_, &t);
      cfmakeraw(&t);
      tcsetattr(slave_, TCSANOW, &t);
    }
  }
  ~Pty() {
    closeMaster();
    if (slave_ >= 0) ::close(slave_);
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  void type(std::string_view keys) const {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Waits until the program's side holds n unread bytes.
  bool waitForTypeAhead(int n) const {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    int waiting = 0;
    while ((ioctl(slave_, FIONREAD, &waiting) != 0 || waiting < n) &&
           std::chrono::steady_clock::now() < deadline) {
      poll(nullptr, 0, 1);
    }
    return waiting >= n;
  }
  // What the program has drawn, up to and including the first `end` (or all within 5 s).
  std::string readUntil(std::string_view end) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (received_.find(end) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t at = received_.find(end);
    const std::size_t length = at == std::string::npos ? received_.size() : at + end.size();
    std::string out = received_.substr(0, length);
    received_.erase(0, length);
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string received_;
};

}  // namespace twolist::host::testing
