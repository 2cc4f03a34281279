#pragma once
// One run of the real twolist with standard input and output as pipes to the test, as a program
// that drives it does: the test reads what it prints while it runs and answers its prompts.
// The run has a session of its own and no controlling terminal; standard error goes to a file.

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/support/scratch_directory.h"

namespace twolist {

class PipedRun {
 public:
  // Long enough for a loaded machine; reached only when a test fails.
  static constexpr int kDeadlineSeconds = 10;

  struct Limits {
    std::optional<rlim_t> fileSize;      // bytes (RLIMIT_FSIZE); pipes are not limited
    std::optional<rlim_t> addressSpace;  // bytes (RLIMIT_AS), and then no core file
  };

  // Starts the program in dir.
  explicit PipedRun(const ScratchDirectory& dir, Limits limits = {});
  // Kills the program if it still runs, then reaps it.
  ~PipedRun();
  PipedRun(const PipedRun&) = delete;
  PipedRun& operator=(const PipedRun&) = delete;

  // Reads the program's output until it holds text (true), the output ends or the deadline
  // passes (false).
  bool readUntil(std::string_view text);
  // Everything read so far.
  const std::string& output() const { return output_; }
  pid_t pid() const { return child_; }

  void write(std::string_view bytes) const;
  void closeInput();
  // The reader goes away: later writes of the program find no reader.
  void closeOutput();

  // Reads the rest of the output while the program runs; its exit code, or minus the signal
  // that ended it; nullopt when it still runs at the deadline.
  std::optional<int> waitForExit();

 private:
  pid_t child_ = -1;
  int input_ = -1;
  int output_fd_ = -1;
  std::string output_;
  std::optional<int> status_;
};

}  // namespace twolist
