#pragma once
// What made a report wrong: the passes note what they meet on the way (for each entry read, at
// next to no cost: a comparison with the greatest key so far; the rest only as they report an
// entry), and after the run, once the terminal is given back, each finding is said as one line
// on standard error that names the listing and says what to do. The reports and the exit status
// do not change.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/listing.h"

namespace twolist {

// Of one listing, over every pass that read it. Line numbers count from 1; 0 is none.
struct ListingFindings {
  bool lfLineEnds = false;          // its first line holds an LF: the lines end with LF alone
  std::uint64_t orderBreaksAt = 0;  // the first line whose key sorts before an earlier key
  std::uint64_t paddedNameAt = 0;   // listing 2: the first name padded with blanks, as "FOO  GIF"
};

// A listing-1 key as the letters a to z in capitals and as it stands, both packed as keyOrder is.
struct KeySpelling {
  std::uint64_t folded;
  std::uint64_t order;
};

struct RunFindings {
  static constexpr std::size_t kMostUploadsKept = 65536;

  std::optional<ListingNames> names;  // once both are taken
  ListingFindings listing1;
  ListingFindings listing2;
  // The keys with a small letter that the upload pass reported (the first kMostUploadsKept), in
  // folded order once that pass is done; a key that the download pass reports and that differs
  // from one of them only in case is a name of both listings that the passes take for two.
  std::vector<KeySpelling> uploaded;
  std::optional<KeySpelling> caseTwinOfMine;  // the first such pair: listing 1's spelling
  std::uint64_t caseTwinOfBoard = 0;          // and listing 2's, as keyOrder

  // Notes a key that the upload pass reports, or that the download pass reports.
  void noteUploaded(std::uint64_t order);
  void sortUploaded();
  void noteDownloaded(std::uint64_t order);
};

// The warning lines after a run that ended as endingNumber says (RunTimeFrame::endingNumber),
// without line ends and without the program's name in front: after a normal end or a run-time
// error, for what the passes met until then; nothing after a break or a start-up failure.
std::vector<std::string> warningsAfterRun(const RunFindings& findings, std::uint16_t endingNumber);

}  // namespace twolist
