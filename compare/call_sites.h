#pragma once
// The call site of every step of the program's own code that calls a run-time operation which
// can fail. The error report names the failing step by this number, so each step keeps its own.
// (Printing and clearing the screen cannot fail and need none.)

#include <algorithm>
#include <array>
#include <cstdint>

#include "runtime/errors/run_time_error.h"

namespace twolist::callsite {

// The start screen.
inline constexpr std::uint16_t kLocateBanner = 0x0012;
inline constexpr std::uint16_t kLocateWarning = 0x0045;
inline constexpr std::uint16_t kAskListing1 = 0x0061;
inline constexpr std::uint16_t kAskListing2 = 0x0077;

// The steps of one comparison pass.
struct PassSites {
  std::uint16_t openListing1;
  std::uint16_t openListing2;
  std::uint16_t openReport;
  std::uint16_t readListing1;
  std::uint16_t testEndListing1;
  std::uint16_t readListing2;
  std::uint16_t testEndListing2;
  std::uint16_t locateProgress;
  std::uint16_t writeReport;
  std::uint16_t closePass;
  std::uint16_t locateCompletion;
};

inline constexpr PassSites kUpload{0x0108, 0x0114, 0x0120, 0x012C, 0x0134, 0x0140,
                                   0x0148, 0x0154, 0x0168, 0x0174, 0x0180};
inline constexpr PassSites kDownload{0x0208, 0x0214, 0x0220, 0x022C, 0x0234, 0x0240,
                                     0x0248, 0x0254, 0x0268, 0x0274, 0x0280};
inline constexpr PassSites kCommon{0x0308, 0x0314, 0x0320, 0x032C, 0x0334, 0x0340,
                                   0x0348, 0x0354, 0x0368, 0x0374, 0x0380};

// The end of the run (the ending closes whatever is still open).
inline constexpr std::uint16_t kEndProgram = 0x0410;

// Every step, in the order of the run.
inline constexpr std::array<std::uint16_t, 38> kEverySite = [] {
  std::array<std::uint16_t, 38> sites{kLocateBanner, kLocateWarning, kAskListing1, kAskListing2};
  std::size_t next = 4;
  for (const PassSites& pass : {kUpload, kDownload, kCommon}) {
    for (const std::uint16_t site :
         {pass.openListing1, pass.openListing2, pass.openReport, pass.readListing1,
          pass.testEndListing1, pass.readListing2, pass.testEndListing2, pass.locateProgress,
          pass.writeReport, pass.closePass, pass.locateCompletion}) {
      sites[next++] = site;
    }
  }
  sites[next] = kEndProgram;
  return sites;
}();

namespace detail {
constexpr bool allDistinct() {
  std::array<std::uint16_t, kEverySite.size()> sites = kEverySite;
  std::sort(sites.begin(), sites.end());
  return std::adjacent_find(sites.begin(), sites.end()) == sites.end();
}
}  // namespace detail
// A shared number would make two steps' failures indistinguishable in the error report, and
// kNoStep is what a call made without a step reports.
static_assert(detail::allDistinct());
static_assert(std::find(kEverySite.begin(), kEverySite.end(), kNoStep) == kEverySite.end());

}  // namespace twolist::callsite
