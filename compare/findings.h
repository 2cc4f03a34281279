#pragma once
// What made a report wrong: the passes note what they meet on the way (for each entry read, at
// next to no cost: a comparison with the greatest key so far; the rest only as they report an
// entry, or as a line is gathered across reads), and after the run, once the terminal is given
// back, each finding is said on standard error (app/warnings.h). The reports and the exit
// status do not change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/listing.h"
#include "runtime/errors/error_number.h"

namespace twolist {

// Why a pass could not open or read a listing: the run-time error and, for a read, the line.
struct ListingFailure {
  ErrorNumber error;
  bool opening;        // at the open; otherwise at a read
  std::uint64_t line;  // a read: the number of the line it was to take
};

// Of one listing, over every pass that read it. Line numbers count from 1; 0 is none.
struct ListingFindings {
  std::uint64_t lineFeedAt = 0;     // the first line that holds an LF, which ends no line
  std::uint64_t lines = 0;          // the most lines one pass took from it
  std::uint64_t orderBreaksAt = 0;  // the first line whose key sorts before an earlier key
  std::uint64_t paddedNameAt = 0;   // listing 2: the first name padded with blanks, as "FOO  GIF"
  std::optional<ListingFailure> failure;
};

// Two keys (keyOrder) that differ only in case: listing 1's and listing 2's.
struct CaseTwins {
  std::uint64_t mine;
  std::uint64_t board;
};

// An entry of each listing taken for the same name whose extensions differ: the names with
// their extensions, in code page 437 ("BEACH.JPG", "BEACH.GIF").
struct NameAloneMatch {
  std::string mine;
  std::string board;
};

struct RunFindings {
  static constexpr std::size_t kMostUploadsKept = 65536;

  std::optional<ListingNames> names;  // once both are taken
  ListingFindings listing1;
  ListingFindings listing2;
  // The keys that the upload pass reported (the first kMostUploadsKept of each kind): those with
  // a small letter, in the order of their capitals once that pass is done, and those without, in
  // byte order once they are first searched. A key that the download pass reports and that
  // differs from one of them only in case is a name of both listings that the passes take for two.
  std::vector<std::uint64_t> uploadedSmall;
  std::vector<std::uint64_t> uploadedCapitals;
  bool capitalsSorted = false;
  std::optional<CaseTwins> smallInMine;   // the first such pair with a small letter in listing 1
  std::optional<CaseTwins> smallInBoard;  // and the first with one in listing 2
  std::optional<NameAloneMatch> firstNameAloneMatch;
  std::uint64_t nameAloneMatches = 0;

  // Notes a key that the upload pass reports, or that the download pass reports.
  void noteUploaded(std::uint64_t order);
  void sortUploaded();
  void noteDownloaded(std::uint64_t order);
  // Notes the lines of an entry of each listing that the common pass takes for one name.
  void noteCommon(const Listing& mine, const Listing& board);

 private:
  void noteNameAloneMatch(const Listing& mine, const Listing& board);
};

// keyOrder with each letter as its capital (codecs::capitalOf).
std::uint64_t foldedOrder(std::uint64_t order);

}  // namespace twolist
