// The command line of the real twolist, with both standard streams redirected: names given as
// arguments are typed at their prompts, options that it does not know are refused before
// anything is opened or printed, and --make-listing writes a listing that compares right.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/redirected/redirected_run.h"
#include "tests/support/sample_listings.h"
#include "tests/support/worked_example.h"

namespace twolist {
namespace {

using Words = std::vector<std::string>;

// Called in the streamed part of the expectations, so it costs nothing unless one fails. A run
// without an exit status, one that never ended by itself, shows as "none".
std::string describe(const RedirectedRun& run) {
  return "exit status " + (run.status ? std::to_string(*run.status) : std::string("none")) +
         "\nstandard error:\n" + run.errors;
}

// The worked example's listings, the first also under a name that begins with "-" and under
// one with a letter outside ASCII.
void writeListings(const ScratchDirectory& dir) {
  WorkedExample::writeListings(dir);
  dir.write("-mine.lst", WorkedExample::kMine);
  dir.write("-", WorkedExample::kMine);
  // The bytes C3 A9 are é in UTF-8, as a Linux shell passes it; the same letter is the single byte
  // 82 in code page 437, which the typed run of the matching case uses.
  dir.write("min\xC3\xA9.lst", WorkedExample::kMine);
}

// Each case runs the program twice, once with arguments and once with the same names typed, and
// compares everything the two runs leave: output, status, standard error and reports. No expected
// text is written down here, so a change of wording in the prompts leaves the test alone.
TEST(CommandLineTest, NamesGivenAreTakenAsTyped) {
  struct Case {
    std::string name;
    Words arguments;
    std::string input;  // standard input of the run with the arguments
    std::string typed;  // standard input of the run without them that gives the same
  };
  // In input and typed, each name ends with a carriage return, the Enter key of the prompt. The
  // input holds only what the arguments leave open: with "a,b" given, the first prompt refuses two
  // items and asks again, so both names must still come from the input, while the typed run has to
  // type the refused "a,b" first.
  const std::vector<Case> cases{
      {"both names", {"mine.lst", "board.lst"}, "", "mine.lst\rboard.lst\r"},
      {"the first name, the second typed", {"mine.lst"}, "board.lst\r", "mine.lst\rboard.lst\r"},
      {"-- ends the options", {"--", "-mine.lst", "board.lst"}, "", "-mine.lst\rboard.lst\r"},
      {"- alone is a name", {"-", "board.lst"}, "", "-\rboard.lst\r"},
      {"a name is host text: its characters type their code page 437 bytes",
       {"min\xC3\xA9.lst", "board.lst"},
       "",
       "min\x82.lst\rboard.lst\r"},
      {"an option after a name is still one",
       {"mine.lst", "--", "board.lst"},
       "",
       "mine.lst\rboard.lst\r"},
      {"two items are asked again, from the keyboard",
       {"a,b"},
       "mine.lst\rboard.lst\r",
       "a,b\rmine.lst\rboard.lst\r"},
      {"a name given with blanks around it",
       {"  mine.lst ", "board.lst"},
       "",
       "  mine.lst \rboard.lst\r"},
      {"a missing listing ends in the same error",
       {"missing.lst", "board.lst"},
       "",
       "missing.lst\rboard.lst\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A directory for each run, since both write reports under the same three names and the second
    // run would otherwise replace those of the first.
    ScratchDirectory given;
    ScratchDirectory typed;
    writeListings(given);
    writeListings(typed);
    const RedirectedRun withArguments = RedirectedRun::of(given, c.input, c.arguments);
    const RedirectedRun asTyped = RedirectedRun::of(typed, c.typed);
    EXPECT_EQ(withArguments.output, asTyped.output) << describe(withArguments);
    EXPECT_EQ(withArguments.status, asTyped.status) << describe(withArguments);
    EXPECT_EQ(withArguments.errors, asTyped.errors);
    // A report has to be there after both runs or after neither; the case of the missing listing
    // depends on this as much as the cases that succeed.
    for (const char* report : {"UL.DAT", "DL.DAT", "COMMON.DAT"}) {
      EXPECT_EQ(given.holds(report), typed.holds(report)) << report;
      EXPECT_EQ(given.read(report), typed.read(report)) << report;
    }
  }
}

// A refusal is status 2, nothing on standard output, and on standard error the reason followed by
// the whole usage text.
TEST(CommandLineTest, WhatIsRefusedBeforeAnythingIsOpened) {
  struct Case {
    Words arguments;
    std::string refusal;
  };
  // Options match by their full spelling: neither the shortened --make-list nor the longer
  // --make-listings passes for --make-listing. An unknown option is refused between two good names
  // as well, and --help=all is not taken for --help.
  const std::vector<Case> cases{
      {{"--verbose"}, "unknown option --verbose"},
      {{"mine.lst", "-x", "board.lst"}, "unknown option -x"},
      {{"--help=all"}, "unknown option --help=all"},
      {{"mine.lst", "board.lst", "third.lst"}, "more than two listing names"},
      {{"--make-listing", "a", "b"}, "--make-listing takes one folder"},
      {{"--make-listings"}, "unknown option --make-listings"},
      {{"--make-list"}, "unknown option --make-list"},
      {{"--tidy-listing"}, "--tidy-listing takes one file"},
      {{"--tidy-listing", "a", "b"}, "--tidy-listing takes one file"},
      {{"--make-listing", "--tidy-listing", "a"},
       "--make-listing and --tidy-listing do not go together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    ScratchDirectory dir;
    writeListings(dir);
    // The listings exist and the input answers both prompts, so a run that went on in spite of its
    // arguments would have what it needs to print prompts and write UL.DAT. That is what gives the
    // checks for empty output and no UL.DAT their force.
    const RedirectedRun run = RedirectedRun::of(dir, "mine.lst\rboard.lst\r", c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "twolist: " + c.refusal + "\n" + std::string(kUsage));
    EXPECT_FALSE(dir.holds("UL.DAT"));
  }
}

// The one rule: the first of --help and --version decides over every other argument, an unknown
// option included.
TEST(CommandLineTest, HelpAndVersionDecideOverEveryOtherArgument) {
  const ScratchDirectory dir;
  // The expected texts are taken from the program itself, each option given alone. The two
  // assertions below make sure that they really are the help and the version, as two empty outputs
  // would match in every case.
  const std::string help = RedirectedRun::of(dir, "", {"--help"}).output;
  const std::string version = RedirectedRun::of(dir, "", {"--version"}).output;
  ASSERT_NE(help.find("--tidy-listing FILE"), std::string::npos) << help;
  ASSERT_TRUE(version.starts_with("twolist ")) << version;
  // Without the rule, these would be refused with status 2: an unknown option, three names, two
  // folders. The last two cases set the order: in "--tidy-listing --version --help" the version
  // wins because it comes first, not because of its kind.
  const std::vector<std::pair<Words, std::string>> cases{
      {{"--help", "--bogus"}, help},
      {{"--bogus", "--help"}, help},
      {{"a", "b", "c", "--help", "--version"}, help},
      {{"--make-listing", "x", "y", "--version"}, version},
      {{"--tidy-listing", "--version", "--help"}, version},
  };
  for (const auto& [arguments, expected] : cases) {
    SCOPED_TRACE(arguments.front());
    const RedirectedRun run = RedirectedRun::of(dir, "", arguments);
    EXPECT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.errors, "");
  }
}

TEST(CommandLineTest, AFolderThatCannotBeReadIsSaid) {
  ScratchDirectory dir;
  dir.write("file", "");
  // "missing" is never created and "file" is an ordinary file, so the two reasons can be told
  // apart.
  for (const auto& [folder, why] :
       {std::pair{"missing", "no such folder"}, std::pair{"file", "not a folder"}}) {
    const RedirectedRun run = RedirectedRun::of(dir, "", {"--make-listing", folder});
    EXPECT_EQ(run.status, 2) << folder;
    EXPECT_EQ(run.output, "") << folder;
    EXPECT_EQ(run.errors,
              "twolist: cannot read the folder " + std::string(folder) + ": " + why + "\n");
  }
}

// A Linux user's picture folder, listed and compared with the sample board listing.
TEST(CommandLineTest, AMadeListingOfAMixedCaseFolderGivesTheRightReports) {
  ScratchDirectory dir;
  std::filesystem::create_directories(dir.path() / "pics" / "sub");
  // Five of these have 8.3 names and belong in the listing. The hidden file and the one inside sub
  // are passed over without a word; only longfilename.txt, with 12 characters before its dot, is
  // reported and counted as left out.
  for (const char* name : {"beach.gif", "CASTLE.GIF", "harbor.gif", "Mountain.gif", "sunset.GIF",
                           ".hidden", "longfilename.txt", "sub/inner.gif"}) {
    // Seven bytes in each file, which makes the closing line of the listing 5 files and 5 x 7 = 35
    // bytes.
    dir.write(std::string("pics/") + name, "picture");
  }
  dir.write("BBS.LST", sampleListing("BBS.LST"));

  const RedirectedRun made = RedirectedRun::of(dir, "", {"--make-listing", "pics"});
  EXPECT_EQ(made.status, 0) << describe(made);
  EXPECT_EQ(made.errors,
            "twolist: left out longfilename.txt: no 8.3 name (up to 8 characters, a dot and up "
            "to 3)\ntwolist: 1 file left out of the listing\n");
  EXPECT_FALSE(dir.holds("UL.DAT"));
  // The heading gives the canonical path, so the expected one is resolved too and holds even where
  // the scratch directory is reached through a symbolic link.
  const std::string heading =
      " Directory of " + std::filesystem::canonical(dir.path() / "pics").string() + "\r\n \r\n";
  ASSERT_TRUE(made.output.starts_with(heading)) << made.output;
  EXPECT_TRUE(made.output.ends_with("        5 File(s)         35 bytes\r\n")) << made.output;

  dir.write("MYFILES.LST", made.output);
  const RedirectedRun run = RedirectedRun::of(dir, "", {"MYFILES.LST", "BBS.LST"});
  EXPECT_EQ(run.status, 0) << describe(run);
  EXPECT_EQ(run.errors, "");
  // The name is padded to 8 characters, then come a blank, the extension and the size,
  // right-aligned in 10. The search stops before the rest of the line, which depends on when the
  // file was written.
  const std::size_t harbor = made.output.find("HARBOR   GIF         7 ");
  ASSERT_NE(harbor, std::string::npos) << made.output;
  // harbor.gif is the only picture that the board lacks. Its line is cut from the listing, line
  // feed included, so UL.DAT must repeat it byte for byte.
  EXPECT_EQ(dir.read("UL.DAT"),
            made.output.substr(harbor, made.output.find('\n', harbor) + 1 - harbor));
  // The other reports hold the board's lines. CASTLE.GIF, Mountain.gif and beach.gif all find
  // their partners, so the case of the names on disk must not matter.
  EXPECT_EQ(dir.read("DL.DAT"), sampleBoardLines({"CANYON.GIF", "DESERT.GIF"}));
  EXPECT_EQ(dir.read("COMMON.DAT"),
            sampleBoardLines({"BEACH.GIF", "CASTLE.GIF", "MOUNTAIN.GIF", "SUNSET.GIF"}));
}

}  // namespace
}  // namespace twolist
