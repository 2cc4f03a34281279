/*
 * Runs a command line through /bin/sh in a forked child and collects its exit status and both
 * output streams. The strings and pointer arrays are built before the fork, so the child only has
 * to set up its signals, session, streams and directory before execve. The parent waits, then
 * reads the streams back from files.
 */
#include "tests/redirected/shell_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "tests/redirected/program_process.h"
#include "tests/support/child_signals.h"
#include "tests/support/program_environment.h"

namespace twolist {

ShellRun runInShell(const ScratchDirectory& dir, const std::string& command) {
  const ScratchDirectory streams;  // kept apart, so that the command's directory holds its files
  const std::string out = (streams.path() / "out").string();
  const std::string err = (streams.path() / "err").string();
  const std::string directory = dir.path().string();
  std::vector<std::string> environment = programEnvironment();
  environment.push_back("PATH=" + std::filesystem::path(TWOLIST_BINARY).parent_path().string() +
                        ":/usr/bin:/bin");
  // These pointers lead into the strings of `environment`, which must stay unchanged until execve.
  std::vector<char*> env;
  env.reserve(environment.size() + 1);
  for (std::string& entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);
  std::string shell = "/bin/sh";
  std::string dashC = "-c";
  std::string line = command;
  char* const argv[] = {shell.data(), dashC.data(), line.data(), nullptr};

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // As a user's shell starts what they paste, whatever started the test.
    takeDefaultSignals();
    // A new session has no controlling terminal, so the command cannot reach the tester's through
    // /dev/tty.
    setsid();
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    if (chdir(directory.c_str()) != 0 || in < 0 || o < 0 || e < 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    execve(argv[0], argv, env.data());
    // Reached only when execve fails; sh also gives 127 for a command it cannot find.
    _exit(127);
  }
  ShellRun run;
  run.status =
      waitForProgramOrKill(child, std::chrono::steady_clock::now() + std::chrono::seconds(20));
  run.output = streams.read("out");
  run.errors = streams.read("err");
  return run;
}

}  // namespace twolist
