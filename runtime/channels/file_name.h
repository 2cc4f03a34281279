#pragma once
// File names as the user types them, and the normalised full paths that name files on drive C.
// Drive C's current directory is always its root; no other drive has a current directory.

#include <string>
#include <string_view>

namespace twolist {

inline constexpr std::size_t kLongestPath = 129;

// The normalised full path of a file name: drive letter, colon, the components in upper case
// with at most 8 + 3 bytes each, "." and ".." detours removed ("ul.dat" gives "C:\UL.DAT"; a
// last "." takes the separator before it unless that is the root's, so "A\." gives "C:\A").
// A slash stays a slash; both it and the backslash separate components. Raises kBadFileName
// for a name that breaks a naming rule, and kDeviceUnavailable for a name without a root on a
// drive other than C.
std::string normaliseName(std::string_view name);

// The name with the letters a to z in capitals, as names are folded; other bytes as they are.
std::string upperCase(std::string_view text);

// A name whose first four bytes, in any case, are a device word and whose fifth is a colon.
bool isDeviceWord(std::string_view name);

// Whether a code page 437 file name, already in upper case, is one component that the
// normalisation leaves exactly as it is: a plain 8.3 name, no pattern, no detour.
bool isPlainComponent(std::string_view name);

}  // namespace twolist
