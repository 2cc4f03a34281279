#pragma once
// The POSIX stand-ins' common beat. What the host must do whatever the program does next (draw
// a screen whose drawing is due, act on a signal that has arrived) is a task of the pulse. Every
// stand-in call that may take time runs the tasks first (beat). A wait of a stand-in sleeps in one
// poll until its file is ready, its own time runs out, the earliest task is due, or a signal's
// handler wakes it (wakeWaits); then it beats and waits on. So a waiting program wakes only when
// there is something to do, and a signal is acted on at once however it waits.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace twolist::host {

class HostPulse {
 public:
  using Clock = std::chrono::steady_clock;
  // When a task has work next; nothing: not before a signal or a stand-in call gives it some.
  using Due = std::optional<Clock::time_point>;
  using Task = std::function<Due()>;

  // The longest a wait sleeps between two beats when signals cannot wake it (no wake-up
  // descriptor could be had).
  static constexpr std::chrono::milliseconds kSlice{10};

  // Adds a task that every beat runs, in the order added, and returns its number for remove.
  // A task returns when it is due next (nothing: only a signal or a stand-in call gives it
  // work). A task may throw; the exception then leaves the stand-in call that beat.
  std::size_t add(Task task) {
    tasks_.push_back(std::move(task));
    return tasks_.size() - 1;
  }
  // The task added as number no longer runs (its owner is going away). Owners call it from
  // their destructors, so it never throws; a number never handed out changes nothing.
  void remove(std::size_t number) noexcept {
    if (number < tasks_.size()) tasks_[number] = nullptr;
  }

  // Runs every task; returns the earliest moment one of them is due again.
  Due beat();

  static Due earlierOf(Due a, Due b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
  }

 private:
  std::vector<Task> tasks_;
};

// The moment a wait gives up; nothing: no limit. Asked again after every wake, since a signal
// may bring it (an ending signal limits how long output waits).
using WaitEnd = std::function<HostPulse::Due()>;

// Waits until fd is ready for one of events (POLLIN, POLLOUT) or has failed or hung up, or until
// end() has passed, beating pulse (null: none) first and whenever a task is due or a signal has
// come. Returns poll's revents, or 0 when the time ran out. fd -1: only the time ends it.
short waitUntil(HostPulse* pulse, int fd, short events, const WaitEnd& end);

// The same with a timeout counted from now (nothing: no limit).
short waitFor(HostPulse* pulse, int fd, short events,
              std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// Makes (once a process) the descriptor that signals wake waits by; call it before installing
// a handler that calls wakeWaits. Its number is above the standard streams'.
void prepareSignalWake();
// Wakes the wait under way, or the next one, at once. Async-signal-safe: for handlers.
void wakeWaits() noexcept;

}  // namespace twolist::host
