/*
 * Passes the names from the start screen to runPasses, which must not return, since mainRoutine is
 * declared [[noreturn]].
 */
#include "app/main_routine.h"

#include "app/start_screen.h"
#include "compare/passes.h"

namespace twolist {

void mainRoutine(Console& console, ChannelTable& channels, std::span<const std::string> given,
                 RunFindings& findings) {
  const ListingNames names = askListingNames(console, given);
  runPasses(console, channels, names, findings);
}

}  // namespace twolist
