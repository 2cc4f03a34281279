#pragma once
// One run of the real twolist with standard input read from a file and standard output and
// standard error written to files, in a session of its own with no controlling terminal, so
// that no byte of the run can reach a terminal or be read from one.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_directory.h"

namespace twolist {

struct RedirectedRun {
  std::string output;  // the whole standard output
  std::string errors;  // standard error, shown when a test fails
  // The exit code; minus the signal that ended it; nullopt: killed at the deadline.
  std::optional<int> status;

  // Runs the program in dir with input as its standard input, and the arguments. In the child,
  // once the streams are in place, inChild (exec-safe calls only) may set what the run may use
  // or open a stream another way; false from it ends the child with 126. extraEnvironment
  // follows the tests' environment. Waits at most 10 seconds.
  static RedirectedRun of(const ScratchDirectory& dir, std::string_view input,
                          const std::vector<std::string>& arguments = {},
                          const std::function<bool()>& inChild = {},
                          const std::vector<std::string>& extraEnvironment = {});
};

}  // namespace twolist
