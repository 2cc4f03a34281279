#include "compare/passes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/call_sites.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/program_run.h"

namespace twolist {
namespace {

using Lines = std::vector<std::string>;

const Lines kExample1{"AAA.GIF", "BBB.GIF", "DDD.GIF", "FFF.GIF", "HHH.GIF", "ZZZ.GIF"};
const Lines kExample2{"BBB.GIF", "CCC.GIF", "DDD.GIF", "EEE.GIF", "HHH.GIF", "YYY.GIF"};

TEST(PassesTest, ReportsOfSmallListings) {
  struct Case {
    std::string name;
    std::string listing1;
    std::string listing2;
    Lines ul;
    Lines dl;
    Lines common;
  };
  const std::vector<Case> cases{
      {"the worked example: the last lines take part too", crlfLines(kExample1),
       crlfLines(kExample2), Lines{"AAA.GIF", "FFF.GIF", "ZZZ.GIF"},
       Lines{"CCC.GIF", "EEE.GIF", "YYY.GIF"}, Lines{"BBB.GIF", "DDD.GIF", "HHH.GIF"}},
      {"two identical listings", crlfLines(kExample1), crlfLines(kExample1), {}, {}, kExample1},
      {"a listing 1 of one line",
       "FFF.GIF   12\r\n",
       crlfLines(kExample2),
       Lines{"FFF.GIF   12"},
       Lines{"BBB.GIF", "CCC.GIF", "DDD.GIF", "EEE.GIF", "HHH.GIF", "YYY.GIF"},
       {}},
      {"a listing 1 of one line that listing 2 holds",
       "DDD.GIF",
       crlfLines(kExample2),
       {},
       Lines{"BBB.GIF", "CCC.GIF", "EEE.GIF", "HHH.GIF", "YYY.GIF"},
       Lines{"DDD.GIF"}},
      {"a listing 2 of one line",
       crlfLines(kExample1),
       "DDD.GIF 100",
       Lines{"AAA.GIF", "BBB.GIF", "FFF.GIF", "HHH.GIF", "ZZZ.GIF"},
       {},
       Lines{"DDD.GIF 100"}},
      {"listing 2 runs past the end of listing 1",
       "BBB.GIF\r\n",
       crlfLines({"AAA.GIF", "BBB.GIF", "CCC.GIF", "DDD.GIF"}),
       {},
       Lines{"AAA.GIF", "CCC.GIF", "DDD.GIF"},
       Lines{"BBB.GIF"}},
      {"listing 1 runs past the end of listing 2",
       crlfLines({"AAA", "BBB", "CCC", "DDD"}),
       "BBB\r\n",
       Lines{"AAA", "CCC", "DDD"},
       {},
       Lines{"BBB"}},
      // Listing 2 keeps the trailing blanks of its key, so FOO there is another file than FOO.
      {"padded names", crlfLines({"FOO       GIF 1", "ZOO.GIF"}),
       crlfLines({"FOO       GIF 2", "ZOO.GIF"}), Lines{"FOO       GIF 1"},
       Lines{"FOO       GIF 2"}, Lines{"ZOO.GIF"}},
      {"empty keys in listing 2", crlfLines({"AAA", "BBB"}), crlfLines({"", ".X", "BBB", ".Y"}),
       Lines{"AAA"}, Lines{"", ".X", ".Y"}, Lines{"BBB"}},
      {"empty keys in listing 1",
       crlfLines({"", ".CFG", "BBB", ""}),
       crlfLines({"AAA", "BBB"}),
       {},
       Lines{"AAA"},
       Lines{"BBB"}},
      // An empty key on both sides: download takes the two as equal, common reports line 2.
      {"empty keys on both sides",
       crlfLines({".A", "BBB"}),
       crlfLines({".B", "BBB"}),
       {},
       {},
       Lines{".B", "BBB"}},
      {"blank-led lines in listing 1 are passed over",
       crlfLines({" AAA", "BBB", "  ", " CCC"}),
       crlfLines({"AAA", "BBB", "CCC"}),
       {},
       Lines{"AAA", "CCC"},
       Lines{"BBB"}},
      // The upload pass compares the blank-led key and passes it by; the others pass it over.
      {"blank-led lines in listing 2",
       crlfLines({"AAA", "BBB"}),
       crlfLines({" AAA", "AAA", " BBB"}),
       Lines{"BBB"},
       {},
       Lines{"AAA"}},
      // Unsorted: the blank-led key comes before an empty one. Passed over, it leaves the empty
      // key of listing 1 to meet the empty one of listing 2 in the common pass.
      {"a blank-led line of listing 2 before an empty key",
       crlfLines({".CFG", "BBB"}),
       crlfLines({" X", ".Y", "BBB"}),
       {},
       {},
       Lines{".Y", "BBB"}},
      {"letters are not folded", crlfLines({"ABC.GIF", "abc.gif"}),
       crlfLines({"ABC.GIF", "Abc.gif"}), Lines{"abc.gif"}, Lines{"Abc.gif"}, Lines{"ABC.GIF"}},
      // Unsorted listings: each pass runs on and reports what its rules meet.
      {"unsorted listings", crlfLines({"MMM", "CCC", "ZZZ", "AAA"}),
       crlfLines({"CCC", "MMM", "AAA", "ZZZ"}), Lines{"CCC", "AAA"}, Lines{"CCC", "AAA"},
       Lines{"MMM", "ZZZ"}},
      {"the last line of listing 1 is empty", "AAA\r\nBBB\r\n\r\n", crlfLines({"BBB", "CCC"}),
       Lines{"AAA"}, Lines{"CCC"}, Lines{"BBB"}},
      // With no entry in listing 1 a listing 2 without any line is never read: no error.
      {"listing 1 without entries, listing 2 without lines", " X\r\n", "", {}, {}, {}},
      {"listing 1 without entries",
       " X\r\n ",
       crlfLines({"AAA", " BBB", "CCC"}),
       {},
       Lines{"AAA", "CCC"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun program;
    EXPECT_EQ(program.runOn(c.listing1, c.listing2), 0);
    EXPECT_EQ(program.streams.output, "");
    EXPECT_EQ(program.report("UL.DAT"), crlfLines(c.ul));
    EXPECT_EQ(program.report("DL.DAT"), crlfLines(c.dl));
    EXPECT_EQ(program.report("COMMON.DAT"), crlfLines(c.common));
  }
}

TEST(PassesTest, ShowsEachReportedEntryOnTheProgressRow) {
  struct Case {
    std::string name;
    Lines listing1;
    Lines listing2;
    Lines shown;
  };
  const std::vector<Case> cases{
      {"the worked example", kExample1, kExample2,
       Lines{progressRow("AAA", "BBB"), progressRow("FFF", "HHH"), progressRow("ZZZ", ""),
             progressRow("DDD", "CCC"), progressRow("FFF", "EEE"), progressRow("ZZZ", "YYY"),
             progressRow("BBB"), progressRow("DDD"), progressRow("HHH")}},
      // The entries left when listing 1 ends show an empty key1.
      {"listing 2 runs past the end of listing 1", Lines{"BBB"}, Lines{"AAA", "BBB", "CCC", "DDD"},
       Lines{progressRow("BBB", "AAA"), progressRow("", "CCC"), progressRow("", "DDD"),
             progressRow("BBB")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun program;
    ASSERT_EQ(program.runOn(crlfLines(c.listing1), crlfLines(c.listing2)), 0);
    EXPECT_EQ(program.display.shown, c.shown);
  }
}

// A terminal draws far more seldom than the passes report: what it shows of the progress row is
// the latest row, and as each pass ends, its last one.
TEST(PassesTest, AsEachPassEndsTheProgressRowShowsItsLastReportedEntry) {
  ProgramRun program;
  program.display.drawsAtEveryChange = false;
  ASSERT_EQ(program.runOn(crlfLines(kExample1), crlfLines(kExample2)), 0);
  EXPECT_EQ(program.display.shown, Lines{}) << "no row printed while the passes ran";
  EXPECT_EQ(program.display.atCompletion,
            (Lines{progressRow("ZZZ", ""), progressRow("ZZZ", "YYY"), progressRow("HHH")}));
  EXPECT_EQ(rowText(program.console.cells(), 18), progressRow("HHH"));
}

TEST(PassesTest, FinalScreenHoldsTheCompletionsAndTheClosingMessage) {
  ProgramRun program;
  ASSERT_EQ(program.runOn(crlfLines(kExample1), crlfLines(kExample2)), 0);
  // The closing lines scroll the window up by two rows.
  const host::ScreenCells& cells = program.console.cells();
  EXPECT_EQ(rowText(cells, 18), progressRow("HHH"));
  EXPECT_EQ(rowText(cells, 19), "");
  EXPECT_EQ(rowText(cells, 20), "");
  EXPECT_EQ(rowText(cells, 21),
            "Upload completed...      Download completed...     "
            "Common completed...");
  EXPECT_EQ(rowText(cells, 22), "");
  EXPECT_EQ(rowText(cells, 23), std::string(kClosingMessage));
  EXPECT_EQ(rowText(cells, 24), "");
  EXPECT_EQ(program.console.row(), 24);
  EXPECT_EQ(program.console.column(), 1);
  EXPECT_EQ(program.system.pauses, 0) << "a normal end shows no key prompt";
}

TEST(PassesTest, ReportsReplaceOldFilesAndEmptyOnesHaveNoByte) {
  ProgramRun program;
  program.dir.write("UL.DAT", "old upload report\r\n");
  program.dir.write("COMMON.DAT", std::string(2000, 'x'));
  ASSERT_EQ(program.runOn(crlfLines(kExample1), crlfLines(kExample1)), 0);
  EXPECT_TRUE(program.dir.holds("UL.DAT"));
  EXPECT_EQ(program.report("UL.DAT"), "");
  EXPECT_TRUE(program.dir.holds("DL.DAT"));
  EXPECT_EQ(program.report("DL.DAT"), "");
  EXPECT_EQ(program.report("COMMON.DAT"), crlfLines(kExample1));
  // The listings are left as they were.
  EXPECT_EQ(program.dir.read("ONE.LST"), crlfLines(kExample1));
}

TEST(ShowProgressTest, BlanksTheWholeRowBeforeEachPair) {
  fakes::FakeDisplay display;
  fakes::FakeKeyboard keyboard;
  fakes::FakeStreams streams;
  Console console(display, keyboard, streams);
  console.locate(20, 1);
  console.printText("#");  // column 1 is not part of the progress row
  console.locate(20, 63);
  console.printText("#");  // nor is column 63

  showProgress(console, PassTag::ul, callsite::kUpload, "LONGNAME", std::string(48, 'K'));
  EXPECT_EQ(rowText(console.cells(), 20), "#LONGNAME     " + std::string(48, 'K') + "#");
  showProgress(console, PassTag::dl, callsite::kDownload, "A", "B");
  EXPECT_EQ(rowText(console.cells(), 20), "#A            B" + std::string(47, ' ') + "#");
  showProgress(console, PassTag::co, callsite::kCommon, "IGNORED", "C");
  EXPECT_EQ(rowText(console.cells(), 20), "#C" + std::string(60, ' ') + "#");
  EXPECT_EQ(console.row(), 21);
  EXPECT_EQ(console.column(), 1);
}

}  // namespace
}  // namespace twolist
