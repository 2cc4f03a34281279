#pragma once
// The POSIX stand-ins' common beat. What the host must do whatever the program does next (draw
// a screen whose drawing is due, act on a signal that has arrived) is a task of the pulse. Every
// stand-in call that may take time runs the tasks first (beat), and every wait of a stand-in
// sleeps at most kSlice between beats, so that a task runs soon also while the program waits on
// a slow listing, a pipe or the keyboard.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace twolist::host {

class HostPulse {
 public:
  // The longest a wait sleeps between two beats.
  static constexpr std::chrono::milliseconds kSlice{10};

  using Task = std::function<void()>;

  // Adds a task that every beat runs, in the order added, and returns its number for remove.
  // A task may throw; the exception then leaves the stand-in call that beat.
  std::size_t add(Task task) {
    tasks_.push_back(std::move(task));
    return tasks_.size() - 1;
  }
  // The task added as number no longer runs (its owner is going away). Owners call it from
  // their destructors, so it never throws; a number never handed out changes nothing.
  void remove(std::size_t number) noexcept {
    if (number < tasks_.size()) tasks_[number] = nullptr;
  }

  void beat() {
    for (const Task& task : tasks_) {
      if (task) task();
    }
  }

 private:
  std::vector<Task> tasks_;
};

// Waits until fd is ready for one of events (POLLIN, POLLOUT) or has failed or hung up, or until
// timeout has passed (nothing: no limit), beating before each slice of the wait. Returns poll's
// revents, or 0 when the time ran out. pulse may be null: then the wait only sleeps.
short waitFor(HostPulse* pulse, int fd, short events,
              std::optional<std::chrono::milliseconds> timeout = std::nullopt);

}  // namespace twolist::host
