#pragma once
// A directory file of a host folder, as twolist reads listing 1: the lines a directory listing
// of the folder shows, one for each regular file, in code page 437 with CR LF line ends:
//
//    Directory of /home/me/pics
//
//   BEACH    GIF     48213 11-14-90   9:12p
//   CASTLE   GIF     91022 10-02-90   6:40p
//           2 File(s)     139235 bytes
//
// The header and summary lines begin with a blank, so that listing 1 passes them over (the
// empty-looking line holds one blank). Each name stands in capitals (the PC's case map for code
// page 437) in the 8.3 layout, and the entries are sorted by the key the passes cut from them,
// in the passes' byte order, so that the listing is in the order the merge needs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/host/file_system.h"

namespace twolist {

struct MadeListing {
  std::string text;  // the whole listing, every line ended by CR LF
  // A line for each host name that was left out, saying why ("longfilename.txt: no 8.3 name"),
  // the name as codecs::quotedName shows it. Hidden files, what is not a regular file, the
  // reports twolist writes (UL.DAT, DL.DAT, COMMON.DAT in any case) and the listing's own file
  // are left out without a word.
  std::vector<std::string> leftOut;
};

// Lists the folder that is the root ("") of files. heading: the folder's name as the listing's
// header shows it, a host (UTF-8) name. itself: the file the listing is being written to, when
// it is one. Returns why the folder cannot be read ("not a folder"), or nothing when made holds
// its listing.
std::optional<std::string> makeListing(host::FileSystem& files, std::string_view heading,
                                       std::optional<host::FileIdentity> itself, MadeListing& made);

}  // namespace twolist
