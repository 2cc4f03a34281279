#pragma once
// One command line run as a user's shell runs what they paste: sh -c, in a directory, with the
// tests' environment and the twolist under test first on the PATH as "twolist"; standard input
// empty, standard output and standard error kept.

#include <optional>
#include <string>

#include "tests/support/scratch_directory.h"

namespace twolist {

struct ShellRun {
  std::string output;
  std::string errors;
  std::optional<int> status;  // as RedirectedRun's: minus a signal, nullopt at the deadline
};

ShellRun runInShell(const ScratchDirectory& dir, const std::string& command);

}  // namespace twolist
