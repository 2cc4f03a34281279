#include "platform/posix/host_pulse.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace twolist::host {
namespace {

using Clock = HostPulse::Clock;

// What the handlers touch: lock-free atomics only. wakesNoted counts every wake, so that a wait
// sees one that a wait inside its beat took from the descriptor.
std::atomic<int> wakeFd{-1};
std::atomic<std::uint32_t> wakesNoted{0};
static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the signal handlers may only use lock-free atomics");
pid_t wakeOwner = 0;  // a child made by fork shares its parent's descriptor: it makes its own
std::uint32_t wakesTaken = 0;

// Empties the wake-up descriptor (when a wake has come since it was last emptied) and returns the
// wakes counted so far.
std::uint32_t takeWakes() {
  const std::uint32_t noted = wakesNoted.load();
  if (noted != wakesTaken) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd.load(), &count, sizeof count);
    wakesTaken = noted;
  }
  return noted;
}

int pollTimeout(HostPulse::Due until, bool wakes) {
  int timeout = -1;
  if (until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now());
    timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  }
  if (!wakes && (timeout < 0 || timeout > HostPulse::kSlice.count())) {
    timeout = static_cast<int>(HostPulse::kSlice.count());
  }
  return timeout;
}

// One poll on fd and the wake-up descriptor until until (nothing: no limit): fd's revents, or 0
// when the time ran out or a signal came first.
short pollOnce(int fd, short events, HostPulse::Due until) {
  pollfd watched[2] = {{fd, events, 0}, {wakeFd.load(), POLLIN, 0}};
  const int ready = ::poll(watched, 2, pollTimeout(until, watched[1].fd >= 0));
  if (ready < 0) return errno == EINTR ? 0 : POLLERR;
  return watched[0].revents;
}

}  // namespace

HostPulse::Due HostPulse::beat() {
  Due earliest;
  for (const Task& task : tasks_) {
    if (task) earliest = earlierOf(earliest, task());
  }
  return earliest;
}

short waitUntil(HostPulse* pulse, int fd, short events, const WaitEnd& end) {
  prepareSignalWake();
  for (;;) {
    // Emptied before the beat: a signal that comes after it wakes the poll below.
    const std::uint32_t seen = takeWakes();
    const HostPulse::Due due = pulse != nullptr ? pulse->beat() : std::nullopt;
    const HostPulse::Due limit = end();
    if (limit && Clock::now() >= *limit) return 0;
    if (wakesNoted.load() != seen) continue;  // came during the beat: beat again
    if (const short ready = pollOnce(fd, events, HostPulse::earlierOf(due, limit)); ready != 0) {
      return ready;
    }
  }
}

short waitFor(HostPulse* pulse, int fd, short events,
              std::optional<std::chrono::milliseconds> timeout) {
  HostPulse::Due limit;
  if (timeout) limit = Clock::now() + *timeout;
  return waitUntil(pulse, fd, events, [limit] { return limit; });
}

void prepareSignalWake() {
  const pid_t self = ::getpid();
  if (wakeFd.load() >= 0 && wakeOwner == self) return;
  int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Started with a standard stream closed, the descriptor must not pass for it.
  if (fd >= 0 && fd <= STDERR_FILENO) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    fd = high;
  }
  const int inherited = wakeFd.exchange(fd);
  if (inherited >= 0) ::close(inherited);
  wakeOwner = self;
  wakesTaken = wakesNoted.load();
}

void wakeWaits() noexcept {
  const int savedErrno = errno;
  wakesNoted.fetch_add(1);
  if (const int fd = wakeFd.load(); fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
  }
  errno = savedErrno;
}

}  // namespace twolist::host
