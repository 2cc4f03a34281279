#pragma once
// The start screen: banner, warning, the two listing names, the report announcements.

#include <span>
#include <string>
#include <utility>

#include "runtime/console/console.h"

namespace twolist {

struct ListingNames {
  std::string listing1;  // the user's own directory file
  std::string listing2;  // the board's directory listing
};

// Clears the screen, shows the banner from row 3 and the warning on row 9, takes both names (as
// typed: no name is checked here) and announces the three report files. given: the names given
// ahead (host texts), none to two: each is typed at its prompt, then Enter.
ListingNames askListingNames(Console& console, std::span<const std::string> given = {});

}  // namespace twolist
