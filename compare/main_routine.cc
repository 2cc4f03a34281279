#include "compare/main_routine.h"

#include "compare/call_sites.h"
#include "compare/start_screen.h"
#include "runtime/errors/run_time_error.h"

namespace twolist {

void mainRoutine(Console& console, ChannelTable& channels) {
  const ListingNames names = askListingNames(console);
  static_cast<void>(names);
  static_cast<void>(channels);
  atStep(callsite::kEndProgram);
  endProgram();
}

}  // namespace twolist
