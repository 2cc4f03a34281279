#include "platform/posix/host_pulse.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace twolist::host {

short waitFor(HostPulse* pulse, int fd, short events,
              std::optional<std::chrono::milliseconds> timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
  for (;;) {
    if (pulse != nullptr) pulse->beat();
    auto slice = HostPulse::kSlice;
    if (timeout) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return 0;
      slice = std::min(slice, left);
    }
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(slice.count()));
    if (ready > 0) return p.revents;
    if (ready < 0 && errno != EINTR) return POLLERR;
  }
}

}  // namespace twolist::host
