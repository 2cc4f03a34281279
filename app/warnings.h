#pragma once
// The words after a run: each thing that made a report wrong, or that kept a listing from being
// read, said as one line on standard error that names the listing. Where a tidy copy of the
// listing mends it, the line ends with the one command that makes that copy under a new name
// beside it (the listing itself is never changed), and a last line gives the command that
// compares the copies. Listings are named by the files the run opened, after the case-blind
// lookup and the naming rules, quoted for the shell where needed.

#include <cstdint>
#include <string>
#include <vector>

#include "compare/findings.h"
#include "runtime/host/file_system.h"

namespace twolist {

// The lines, without line ends and without the program's name in front, after a run that ended
// as endingNumber says (RunTimeFrame::endingNumber): after a normal end or a run-time error, for
// what the passes met until then; nothing after a break or a start-up failure. files: drive C,
// where the listings are looked up again and the names of the tidy copies chosen.
std::vector<std::string> warningsAfterRun(const RunFindings& findings, std::uint16_t endingNumber,
                                          host::FileSystem& files);

}  // namespace twolist
