#pragma once
// The three comparison passes, always upload, download, common. Each opens listing 1 on channel
// 1, listing 2 on channel 2 and its report, merges the two listings by key in one forward sweep
// holding one entry of each, shows every reported entry on row 20, closes its three channels and
// prints its completion message on row 23:
//   upload   UL.DAT     channel 3  listing-1 lines whose key listing 2 lacks  column 1
//   download DL.DAT     channel 4  listing-2 lines whose key listing 1 lacks  column 26
//   common   COMMON.DAT channel 5  listing-2 lines whose key both hold        column 52
// When listing 2 ends, the upload pass still reports every listing-1 entry left; when listing 1
// ends, the download pass still reports every listing-2 entry left that listing 1 lacks.

#include <string_view>

#include "compare/call_sites.h"
#include "compare/findings.h"
#include "compare/listing.h"
#include "runtime/channels/channel_table.h"
#include "runtime/console/console.h"

namespace twolist {

enum class PassTag { ul, dl, co };

inline constexpr int kProgressRow = 20;
inline constexpr int kCompletionRow = 23;
inline constexpr std::string_view kClosingMessage = "Send money, the kids need new shoes!";

// Runs the three passes, prints an empty line and the closing message and ends the run through
// endProgram. Any failing step ends it through raiseError. What the passes meet goes into
// findings, also when a step fails.
[[noreturn]] void runPasses(Console& console, ChannelTable& channels, const ListingNames& names,
                            RunFindings& findings);

// Blanks columns 2 to 62 of row 20, then shows key1 from column 2 and key2 from column 15 (upload
// and download), or key2 alone from column 2 (common). The cursor ends at row 21, column 1. On
// the screen only the latest row is printed, once it can be seen.
void showProgress(Console& console, PassTag tag, const callsite::PassSites& sites,
                  std::string_view key1, std::string_view key2);

}  // namespace twolist
