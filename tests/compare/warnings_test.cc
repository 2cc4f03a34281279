// The warnings after a run: for each pair of listings, what is said of them on standard error.
// The reports are those the listings give in any case; only the words after the run are new.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/errors/error_number.h"
#include "tests/support/program_run.h"
#include "tests/support/sample_listings.h"

namespace twolist {
namespace {

using Lines = std::vector<std::string>;

// Expected when listing 1 has bare LF line ends. The remedy depends on the side: listing 1 is to
// be made again with --make-listing, while the board listing's case below expects a sed command
// that adds the CR.
const std::string kLfMine =
    "ONE.LST: lines end with LF, not CR LF, so it was read as one line; make it with: twolist "
    "--make-listing FOLDER > ONE.LST";
// `line` counts from 1 over every line of the file, headers included, and names only the first
// break. With a header, SUNSET, BEACH and CASTLE it is 3, where BEACH follows SUNSET; in the board
// case CANYON breaks the order at 3 and ABBEY at 4 adds no second warning.
std::string unsorted(const std::string& file, int line) {
  return file + ": names out of ascending order from line " + std::to_string(line) +
         " on, so the reports may miss names; sort it with: LC_ALL=C sort -t. -k1,1 -o " + file +
         " " + file;
}

TEST(WarningsTest, ListingPairsAndWhatIsSaidOfThem) {
  struct Case {
    std::string name;
    std::string listing1;
    std::string listing2;
    int status;
    // The complete list, in order; empty means that nothing may be said.
    Lines warnings;
  };
  // Ascending and with CR LF ends, so it draws no warning of its own in the cases that use it as
  // listing 2.
  const std::string board = "BEACH.GIF 1\r\nCANYON.GIF 2\r\nCASTLE.GIF 3\r\nSUNSET.GIF 4\r\n";
  // In the last case capitals sort before small letters by byte value (C, M, b, s), so no order
  // warning joins the one on case. Both beach and sunset differ from the board only in case, yet
  // one warning is expected, naming the first pair.
  const std::vector<Case> cases{
      {"the samples", sampleListing("MYFILES.LST"), sampleListing("BBS.LST"), 0, {}},
      {"headers, an empty line and a summary in either listing break no order",
       " Directory of C:\\GIF\r\n\r\nBEACH    GIF 1\r\n\r\nSUNSET   GIF 2\r\n   2 File(s)\r\n",
       " Files on the board\r\n\r\nBEACH.GIF 1\r\n.\r\nSUNSET.GIF 2\r\n  2 files\r\n",
       0,
       {}},
      {"ls > ONE.LST: LF line ends", "CASTLE.GIF\nSUNSET.GIF\n", board, 0, {kLfMine}},
      {"a board listing with LF line ends",
       "BEACH.GIF\r\nSUNSET.GIF\r\n",
       "BEACH.GIF\nSUNSET.GIF\n",
       0,
       {"TWO.LST: lines end with LF, not CR LF, so it was read as one line; convert it with: "
        "sed -i 's/$/\\r/' TWO.LST"}},
      {"said after a run-time error too: an empty board listing",
       "CASTLE.GIF\nSUNSET.GIF\n",
       "",
       kInputPastEnd,
       {kLfMine}},
      {"a listing in directory order",
       " Directory of C:\\GIF\r\nSUNSET   GIF 1\r\nBEACH    GIF 2\r\nCASTLE   GIF 3\r\n",
       board,
       0,
       {unsorted("ONE.LST", 3)}},
      {"a board listing out of order",
       "BEACH.GIF\r\n",
       "BEACH.GIF\r\nCASTLE.GIF\r\nCANYON.GIF\r\nABBEY.GIF\r\n",
       0,
       {unsorted("TWO.LST", 3)}},
      {"a board listing in directory form",
       "BEACH.GIF\r\nSUNSET.GIF\r\n",
       " Volume\r\nBEACH    GIF 1\r\nMOUNTAIN GIF 2\r\nSUNSET   GIF 3\r\n",
       0,
       {"TWO.LST: names padded with blanks as in a directory listing (line 2) never equal a name "
        "of ONE.LST; write them as NAME.EXT (FOO.GIF), as boards do"}},
      {"ls | sed 's/$/\\r/': names that differ only in case",
       "CASTLE.GIF\r\nMountain.gif\r\nbeach.gif\r\nsunset.GIF\r\n",
       board,
       0,
       {"ONE.LST and TWO.LST hold names that differ only in case (beach and BEACH), which never "
        "match; make your listing with: twolist --make-listing FOLDER"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    // runOn stores the listings as ONE.LST and TWO.LST, the names the expected warnings carry.
    EXPECT_EQ(run.runOn(c.listing1, c.listing2), c.status);
    EXPECT_EQ(run.warnings, c.warnings);
  }
}

}  // namespace
}  // namespace twolist
