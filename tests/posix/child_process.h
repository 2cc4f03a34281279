#pragma once
// Runs a piece of a test in a forked child process, for what may end a process (a signal, a
// crash, _exit) or must not touch the test's own (a lowered limit, another user): the child
// hands back what it has to say through a pipe, and the parent learns how it ended.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/child_signals.h"

namespace twolist {

struct ChildRun {
  std::string said;  // what the action returned
  int status = 0;    // how the child ended, as waitpid tells
};

// Runs action (returning a std::string) in a child process without core dumps, with the signals
// as a shell hands them over; the child ends with exit code 0 once action returns, unless action
// has ended it.
template <typename Action>
ChildRun inChild(Action action) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {"no pipe", -1};
  const pid_t child = ::fork();
  if (child == 0) {
    takeDefaultSignals();
    ::close(pipeFds[0]);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const std::string said = action();
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], said.data(), said.size());
    std::_Exit(0);
  }
  ::close(pipeFds[1]);
  ChildRun run;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    run.said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  ::waitpid(child, &run.status, 0);
  return run;
}

// For a body that says nothing: only how the child ended, as waitpid tells.
inline int statusOfChild(const std::function<void()>& body) {
  return inChild([&] {
           body();
           return std::string();
         })
      .status;
}

}  // namespace twolist
