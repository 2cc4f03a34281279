#include "tests/redirected/redirected_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace twolist {

RedirectedRun RedirectedRun::of(const ScratchDirectory& dir, std::string_view input) {
  dir.write("typed.in", input);
  const std::string directory = dir.path().string();
  std::string program = TWOLIST_BINARY;
  std::string lang = "LANG=C.UTF-8";
  std::string term = "TERM=xterm-256color";
  char* argv[] = {program.data(), nullptr};
  char* env[] = {lang.data(), term.data(), nullptr};

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();
    if (chdir(directory.c_str()) != 0) _exit(126);
    const int in = open("typed.in", O_RDONLY);
    const int out = open("shown.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("errors.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(in);
    close(out);
    close(err);
    execve(argv[0], argv, env);
    _exit(127);
  }

  RedirectedRun run;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= until) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    poll(nullptr, 0, 10);
  }
  run.output = dir.read("shown.out");
  run.errors = dir.read("errors.out");
  return run;
}

}  // namespace twolist
