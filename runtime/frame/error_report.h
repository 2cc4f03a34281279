#pragma once
// The bytes of the error report that ends a run on a run-time error.

#include <cstdint>
#include <string>
#include <string_view>

namespace twolist {

// The program's module name as the report shows it: always 8 bytes.
inline constexpr std::string_view kModuleName = "TWOLIST ";

// Stands for the place where the program's code lies; the first group of the report's address.
inline constexpr std::uint16_t kCodeBase = 0x0F5E;

// CR LF, the error's text, " in ", "module ", the module name, " at address ", the code base and
// the failing step's call site as four upper-case hexadecimal digits each, CR LF.
std::string errorReport(int number, std::uint16_t callSite);

}  // namespace twolist
