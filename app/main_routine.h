#pragma once
// The program's own work, from the start screen to the closing message.

#include <span>
#include <string>

#include "compare/findings.h"
#include "runtime/channels/channel_table.h"
#include "runtime/console/console.h"

namespace twolist {

// The start screen (given: the listing names given ahead, typed at their prompts), then the three
// comparison passes, which note in findings what they meet; ends the run through endProgram.
[[noreturn]] void mainRoutine(Console& console, ChannelTable& channels,
                              std::span<const std::string> given, RunFindings& findings);

}  // namespace twolist
