#include "compare/main_routine.h"

#include "compare/passes.h"
#include "compare/start_screen.h"

namespace twolist {

void mainRoutine(Console& console, ChannelTable& channels) {
  const ListingNames names = askListingNames(console);
  runPasses(console, channels, names);
}

}  // namespace twolist
