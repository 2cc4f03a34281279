// The words after a run over the fakes: when they are said, and the names of the tidy copies
// they give. What each listing kind makes them say, and following them, is the table of
// tests/redirected/advice_test.cc.

#include "app/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/errors/message_catalogue.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/program_run.h"

namespace twolist {
namespace {

using Lines = std::vector<std::string>;

const std::string kOutOfOrder = "B.GIF\r\nA.GIF\r\n";

// The findings are filled in by hand, without a run, so that the ending is the only thing that
// differs between the cases.
TEST(WarningsTest, SaidAfterANormalEndAndARunTimeErrorOnly) {
  fakes::FakeFileSystem files;
  files.addFile("ONE.LST", kOutOfOrder);
  files.addFile("TWO.LST", "A.GIF\r\n");
  RunFindings findings;
  findings.names = ListingNames{"ONE.LST", "TWO.LST"};
  // Gives the warnings something to say; without it the result would be empty for every ending and
  // the silent cases would prove nothing.
  findings.listing1.orderBreaksAt = 2;
  struct Case {
    std::uint16_t ending;
    bool said;
  };
  const Case cases[] = {
      {0, true},
      {errorEntry(kDiskFull), true},
      {MessageCatalogue::kBreak, false},
      {MessageCatalogue::kSystemTooOld, false},
      {MessageCatalogue::kStartUpOutOfMemory, false},
  };
  for (const Case& c : cases) {
    // Only whether something is said is checked here; the exact words are compared in the next
    // test.
    EXPECT_EQ(warningsAfterRun(findings, c.ending, files).empty(), !c.said) << c.ending;
  }
}

// A tidy copy never takes the name of a file there is, in any case, nor that of the other copy.
TEST(WarningsTest, TidyCopiesTakeNamesNoFileHas) {
  // The first two names are passed to the program as its listings; the others exist only to occupy
  // names that a copy might take.
  struct Case {
    std::string name;
    std::vector<std::string> names;  // listing 1, listing 2, then other files; all out of order
    Lines said;
  };
  // MY.LST gets the number 3 because my1.lst and MY2.LST exist, the first blocking MY1.LST
  // although its case differs. LISTINGS already fills the 8 characters, so its last letter is
  // dropped for the digit. In the sub folder A1.LST is free although A1.TXT exists, so the
  // extension counts in the comparison, while A.TXT has to go on to A2.TXT. The last case is the
  // one where both copies share a name, since both arguments are the same file.
  const std::vector<Case> cases{
      {"the first number no file has",
       {"MY.LST", "BBS.LST", "my1.lst", "MY2.LST"},
       {"MY.LST: names out of ascending order from line 2 on, so the reports may miss names; "
        "make a tidy copy with: twolist --tidy-listing MY.LST > MY3.LST",
        "BBS.LST: names out of ascending order from line 2 on, so the reports may miss names; "
        "make a tidy copy with: twolist --tidy-listing BBS.LST > BBS1.LST",
        "then compare the tidy copies with: twolist MY3.LST BBS1.LST"}},
      {"a first part of 8 characters gives way to the number",
       {"LISTINGS.TXT", "BBS.LST"},
       {"LISTINGS.TXT: names out of ascending order from line 2 on, so the reports may miss "
        "names; make a tidy copy with: twolist --tidy-listing LISTINGS.TXT > LISTING1.TXT",
        "BBS.LST: names out of ascending order from line 2 on, so the reports may miss names; "
        "make a tidy copy with: twolist --tidy-listing BBS.LST > BBS1.LST",
        "then compare the tidy copies with: twolist LISTING1.TXT BBS1.LST"}},
      {"two listings of one first part",
       {"sub/A.LST", "sub/A.TXT", "sub/A1.TXT"},
       {"sub/A.LST: names out of ascending order from line 2 on, so the reports may miss names; "
        "make a tidy copy with: twolist --tidy-listing sub/A.LST > sub/A1.LST",
        "sub/A.TXT: names out of ascending order from line 2 on, so the reports may miss names; "
        "make a tidy copy with: twolist --tidy-listing sub/A.TXT > sub/A2.TXT",
        "then compare the tidy copies with: twolist sub/A1.LST sub/A2.TXT"}},
      {"a listing compared with itself has one copy",
       {"A.LST", "A.LST"},
       {"A.LST: names out of ascending order from line 2 on, so the reports may miss names; "
        "make a tidy copy with: twolist --tidy-listing A.LST > A1.LST",
        "A.LST: names out of ascending order from line 2 on, so the reports may miss names; "
        "make a tidy copy with: twolist --tidy-listing A.LST > A1.LST",
        "then compare the tidy copies with: twolist A1.LST A1.LST"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The numbers depend on which files exist, so each case has a ProgramRun of its own; files
    // left from another case would shift them.
    ProgramRun run;
    // A name given twice, as in the last case, is just written again with the same bytes.
    for (const std::string& name : c.names) run.dir.write(name, kOutOfOrder);
    // Names out of order do not make the run fail: it ends with 0, the normal end after which the
    // warnings are said.
    EXPECT_EQ(run.run(c.names[0], c.names[1]), 0);
    EXPECT_EQ(run.warnings, c.said);
  }
}

}  // namespace
}  // namespace twolist
