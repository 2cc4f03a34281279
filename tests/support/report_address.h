#pragma once
// The address that an error report shows for the failing step, spelt out apart from the code
// that writes the report, for the tests that compare a whole run's output.

#include <cstdint>
#include <string>

#include "runtime/frame/error_report.h"

namespace twolist {

// The code base and the step's call site, four upper-case hexadecimal digits each: "0F5E:0108".
inline std::string reportAddress(std::uint16_t callSite) {
  const auto hex4 = [](std::uint16_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    for (int shift = 12; shift >= 0; shift -= 4) digits += kDigits[(value >> shift) & 0xF];
    return digits;
  };
  return hex4(kCodeBase) + ":" + hex4(callSite);
}

}  // namespace twolist
