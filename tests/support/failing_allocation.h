#pragma once
// How a test runs the real twolist with one allocation failing: the library of
// failing_allocation.cc preloaded, told which call of the malloc family to fail and where to
// mark that it did. Only the suites that build with the library know its path.

#include <filesystem>
#include <string>
#include <vector>

namespace twolist {

struct FailingAllocation {
#if defined(TWOLIST_FAILING_ALLOCATION)
  static constexpr bool kAvailable = true;
  static constexpr const char* kLibrary = TWOLIST_FAILING_ALLOCATION;
#else
  static constexpr bool kAvailable = false;  // a sanitizer build, with an allocator of its own
  static constexpr const char* kLibrary = "";
#endif
  // No run of the tests' small listings makes this many calls.
  static constexpr long kMostCalls = 20'000;

  // The environment entries that fail the program's call number `call` (from 1) and create the
  // file `mark` once it has failed.
  static std::vector<std::string> environment(long call, const std::filesystem::path& mark) {
    return {std::string("LD_PRELOAD=") + kLibrary,
            "TWOLIST_FAIL_ALLOCATION=" + std::to_string(call),
            "TWOLIST_FAILED_ALLOCATION_MARK=" + mark.string()};
  }
};

}  // namespace twolist
