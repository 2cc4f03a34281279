#pragma once
// The program's own work, from the start screen to the closing message.

#include "runtime/channels/channel_table.h"
#include "runtime/console/console.h"

namespace twolist {

// The start screen, then the three comparison passes; ends the run through endProgram.
[[noreturn]] void mainRoutine(Console& console, ChannelTable& channels);

}  // namespace twolist
