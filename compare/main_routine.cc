/*
 * Hands the names taken at the start screen to the passes; runPasses never returns, so nothing may
 * follow it.
 */
#include "compare/main_routine.h"

#include "compare/passes.h"
#include "compare/start_screen.h"

namespace twolist {

void mainRoutine(Console& console, ChannelTable& channels, std::span<const std::string> given,
                 RunFindings& findings) {
  const ListingNames names = askListingNames(console, given);
  runPasses(console, channels, names, findings);
}

}  // namespace twolist
