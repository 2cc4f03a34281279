#pragma once
// A copy of a listing that twolist reads right as either listing. The listing is read by the
// channels' own line rules (a line ends at a CR, a CR LF, the end mark 0x1A or the end of the
// file; NUL bytes are dropped), and an LF that no CR comes before ends a line too. The copy:
//   - every line ended by CR LF, no byte 0x1A (a device's, which would end the copy's data);
//   - each entry's name in capitals (the PC's case map for code page 437), a name padded as in a
//     directory listing ("FOO      GIF") joined as FOO.GIF and one that its blanks pad without
//     an extension ended by a "." ("README." ), so that both listings cut the same key from it;
//   - the entries sorted by that key in the passes' byte order (entries of one key as they came),
//     the rest of each entry's line as it was;
//   - the lines that are not entries (empty, or beginning with a blank, a "." or a TAB, as the
//     description lines of a board's file list) kept after the entry they follow, those before
//     the first entry first, each beginning with a blank (one is put before it where it has
//     none), so that both listings pass it over.

#include <optional>
#include <string>

#include "runtime/host/file_system.h"

namespace twolist {

// Reads the file at path in files and writes its tidy copy into tidied. Returns why the file
// cannot be read ("permission denied", "line 3 is longer than 32,766 bytes"), or nothing.
std::optional<std::string> tidyListing(host::FileSystem& files, const std::string& path,
                                       std::string& tidied);

}  // namespace twolist
