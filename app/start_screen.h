#pragma once
// The start screen: banner, warning, the two listing names, the report announcements.

#include <span>
#include <string>
#include <utility>

#include "compare/listing.h"
#include "runtime/console/console.h"

namespace twolist {

// Clears the screen, shows the banner from row 3 and the warning on row 9, takes both names (as
// typed: no name is checked here) and announces the three report files. given: the names given
// ahead (host texts), none to two: each is typed at its prompt, then Enter.
ListingNames askListingNames(Console& console, std::span<const std::string> given = {});

}  // namespace twolist
