/*
 * Runs the program once with its three standard streams on files in the run's directory. The input
 * file is written before the start, and the output files are read back only after the child has
 * been reaped, so they hold all it wrote. Files take output without a reader, so nothing has to be
 * drained during the wait.
 */
#include "tests/redirected/redirected_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "tests/redirected/program_process.h"

namespace twolist {

RedirectedRun RedirectedRun::of(const ScratchDirectory& dir, std::string_view input,
                                const std::vector<std::string>& arguments,
                                const std::function<bool()>& inChild,
                                const std::vector<std::string>& extraEnvironment) {
  dir.write("typed.in", input);
  const pid_t child = startProgram(
      dir,
      [&inChild] {
        const int in = open("typed.in", O_RDONLY);
        const int out = open("shown.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("errors.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) return false;
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        // Called last, so inChild can replace a stream already set up here; an empty inChild
        // counts as success.
        return !inChild || inChild();
      },
      arguments, extraEnvironment);

  RedirectedRun run;
  run.status =
      waitForProgramOrKill(child, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  run.output = dir.read("shown.out");
  run.errors = dir.read("errors.out");
  return run;
}

}  // namespace twolist
