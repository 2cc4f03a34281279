/*
 * Forks and executes the program under test, then polls for its end. The child takes default
 * signals, a new session, its directory and its streams, in that order, before execve. The waiting
 * functions turn the wait status into one number, where an exit code of 3 gives 3 and a death by
 * SIGKILL gives -9.
 */
#include "tests/redirected/program_process.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/child_signals.h"
#include "tests/support/program_environment.h"

namespace twolist {

pid_t startProgram(const ScratchDirectory& dir, const std::function<bool()>& streams,
                   const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnvironment) {
  // Everything the child needs is made before the fork.
  const std::string directory = dir.path().string();
  std::vector<std::string> words = {TWOLIST_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // The pointers refer into words, which must not change from here until execve.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = programEnvironment();
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> env;
  env.reserve(environment.size() + 1);
  for (std::string& entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    takeDefaultSignals();
    setsid();
    // The directory comes first because streams() opens files by relative names. _exit leaves
    // without flushing the stdio buffers copied from the test, which would otherwise be written
    // twice.
    if (chdir(directory.c_str()) != 0 || !streams()) _exit(126);
    execve(argv[0], argv.data(), env.data());
    _exit(127);
  }
  return child;
}

std::optional<int> waitForProgram(pid_t child, std::chrono::steady_clock::time_point until,
                                  const std::function<void()>& meanwhile) {
  for (;;) {
    if (meanwhile) meanwhile();
    int status = 0;
    // Looked at before the deadline, so a child that ended while meanwhile() used up the time
    // still reports its status.
    if (waitpid(child, &status, WNOHANG) == child) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    poll(nullptr, 0, 10);
  }
}

std::optional<int> waitForProgramOrKill(pid_t child, std::chrono::steady_clock::time_point until) {
  const std::optional<int> status = waitForProgram(child, until);
  if (!status) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  // Still nullopt after a kill, which tells the caller that the deadline passed.
  return status;
}

}  // namespace twolist
