#pragma once
// How the redirected runs start the real twolist and learn how it ended: in a session of its
// own with no controlling terminal, in the run's directory, with the tests' environment.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"

namespace twolist {

// Starts the program in dir with arguments, and the entries of extraEnvironment ("NAME=value")
// after the tests' own. In the child, once it is in dir, streams() puts the standard streams in
// place, with exec-safe calls only; when it returns false the child ends with 126. Throws when
// there is no child.
pid_t startProgram(const ScratchDirectory& dir, const std::function<bool()>& streams,
                   const std::vector<std::string>& arguments = {},
                   const std::vector<std::string>& extraEnvironment = {});

// Waits for child until `until`, running meanwhile (when given) before each look: its exit code,
// or minus the signal that ended it; nullopt when it still runs at `until`.
std::optional<int> waitForProgram(pid_t child, std::chrono::steady_clock::time_point until,
                                  const std::function<void()>& meanwhile = {});

// As waitForProgram, but a child that still runs at `until` is killed and reaped, so that a
// hung run fails its test instead of outliving it.
std::optional<int> waitForProgramOrKill(pid_t child, std::chrono::steady_clock::time_point until);

}  // namespace twolist
