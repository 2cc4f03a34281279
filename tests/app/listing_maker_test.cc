#include "app/listing_maker.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_file_system.h"
#include "tests/support/program_run.h"
#include "tests/support/sample_listings.h"

namespace twolist {
namespace {

using Lines = std::vector<std::string>;
using host::FileTime;

// The name columns ("NAME     EXT") of the listing's entry lines: those between the two
// header lines and the summary line.
Lines namesOf(const std::string& text) {
  Lines lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  Lines names;
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) names.push_back(lines[i].substr(0, 12));
  return names;
}

MadeListing made(fakes::FakeFileSystem& files,
                 std::optional<host::FileIdentity> itself = std::nullopt) {
  MadeListing listing;
  const std::optional<std::string> failure = makeListing(files, "/home/me/pics", itself, listing);
  EXPECT_EQ(failure, std::nullopt);
  return listing;
}

TEST(ListingMakerTest, FoldersAndTheirListings) {
  struct Case {
    std::string name;
    std::function<void(fakes::FakeFileSystem&)> fill;
    Lines entries;  // the name columns, in order
    Lines leftOut;
  };
  const std::vector<Case> cases{
      {"mixed case",
       [](fakes::FakeFileSystem& f) {
         for (const char* name :
              {"sunset.GIF", "beach.gif", "Mountain.gif", "CASTLE.GIF", "harbor.gif"}) {
           f.addFile(name, "x");
         }
       },
       {"BEACH    GIF", "CASTLE   GIF", "HARBOR   GIF", "MOUNTAIN GIF", "SUNSET   GIF"},
       {}},
      {"long names",
       [](fakes::FakeFileSystem& f) {
         f.addFile("longfilename.txt", "");
         f.addFile("photo.jpeg", "");
         f.addFile("a.b.c", "");
         f.addFile("ok.txt", "");
       },
       {"OK       TXT"},
       {"a.b.c: no 8.3 name (up to 8 characters, a dot and up to 3)",
        "longfilename.txt: no 8.3 name (up to 8 characters, a dot and up to 3)",
        "photo.jpeg: no 8.3 name (up to 8 characters, a dot and up to 3)"}},
      {"hidden files, a subfolder and a device are passed over without a word",
       [](fakes::FakeFileSystem& f) {
         f.addFile(".profile", "");
         f.addFile(".GIF", "");
         f.addFile("sub/inner.gif", "");
         f.addDevice("null");
         f.addFile("x.gif", "");
       },
       {"X        GIF"},
       {}},
      {"names code page 437 lacks",
       [](fakes::FakeFileSystem& f) {
         f.addFile("caf\xC3\xA9.gif", "");   // é is in code page 437 and is not folded
         f.addFile("\xE2\x98\x83.gif", "");  // a snowman is not
         f.addFile("\xFF.gif", "");          // nor a byte that is not UTF-8
       },
       {"CAF\x90     GIF"},
       {"\xE2\x98\x83.gif: holds a character that code page 437 lacks",
        "$'\\377''.gif': holds bytes that are no UTF-8 character"}},
      {"small letters of code page 437 in capitals, as the PC's case map has them",
       [](fakes::FakeFileSystem& f) {
         f.addFile("ni\xC3\xB1o.gif", "");   // ñ as Ñ
         f.addFile("\xC3\xA1rbol.gif", "");  // á, which has no capital in code page 437
         f.addFile("caf\xC3\xA9.gif", "");   // é as É
         f.addFile("CAF\xC3\x89.GIF", "");   // and so the same name as this one
       },
       {"CAF\x90     GIF", "NI\xA5O     GIF", "\xA0RBOL    GIF"},
       {"caf\xC3\xA9.gif: the same name in capitals as CAF\xC3\x89.GIF"}},
      {"why a name cannot be listed",
       [](fakes::FakeFileSystem& f) {
         f.addFile("a+b.gif", "");
         f.addFile("tab\t.gif", "");
         f.addFile("del\x7F.gif", "");
         f.addFile("x[1].gif", "");
       },
       {},
       {"a+b.gif: holds +, which a name may not hold",
        "'del'$'\\177''.gif': holds a control character, which a name may not hold",
        "'tab'$'\\t''.gif': holds a control character, which a name may not hold",
        "'x[1].gif': holds [, which a name may not hold"}},
      {"twolist's own reports are not the user's pictures",
       [](fakes::FakeFileSystem& f) {
         f.addFile("UL.DAT", "");
         f.addFile("dl.dat", "");
         f.addFile("Common.Dat", "");
         f.addFile("OLD.DAT", "");
       },
       {"OLD      DAT"},
       {}},
      {"an empty folder", [](fakes::FakeFileSystem&) {}, {}, {}},
      {"names that differ only in case: one is kept, in any host order",
       [](fakes::FakeFileSystem& f) {
         f.addFile("a.gif", "");
         f.addFile("A.GIF", "");
         f.reverseListings();
       },
       {"A        GIF"},
       {"a.gif: the same name in capitals as A.GIF"}},
      {"sorted by the key the passes cut, not by the whole name",
       [](fakes::FakeFileSystem& f) {
         for (const char* name :
              {"sun-1.gif", "sun.jpg", "sun.gif", "sunset.gif", "a b.gif", "readme"}) {
           f.addFile(name, "");
         }
       },
       {"A B      GIF", "README      ", "SUN      GIF", "SUN      JPG", "SUN-1    GIF",
        "SUNSET   GIF"},
       {}},
      {"left out in the byte order of the names, whatever order the host lists them in",
       [](fakes::FakeFileSystem& f) {
         for (const char* name :
              {"zz.gif", "longfilename.txt", "a.gif", "a+b.gif", "A.gif", "A.GIF", "b.gif"}) {
           f.addFile(name, "");
         }
         f.reverseListings();
         // The host lists zz.gif first now: its status is the first one asked for.
         f.failCall(fakes::FakeFileSystem::Call::statusOfEntry, 1, host::FileFailure::accessDenied);
       },
       {"A        GIF", "B        GIF"},
       {"A.gif: the same name in capitals as A.GIF", "a+b.gif: holds +, which a name may not hold",
        "a.gif: the same name in capitals as A.GIF",
        "longfilename.txt: no 8.3 name (up to 8 characters, a dot and up to 3)",
        "zz.gif: cannot be read"}},
      {"a name that begins with a blank",
       [](fakes::FakeFileSystem& f) {
         f.addFile(" a.gif", "");
         f.addFile("b.gif", "");
       },
       {"B        GIF"},
       {"' a.gif': begins with a blank, so its line would be passed over"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::FakeFileSystem files;
    c.fill(files);
    const MadeListing listing = made(files);
    EXPECT_EQ(namesOf(listing.text), c.entries);
    EXPECT_EQ(listing.leftOut, c.leftOut);
  }
}

TEST(ListingMakerTest, LinesHoldSizeAndDateAsADirectoryListingShowsThem) {
  fakes::FakeFileSystem files;
  files.addFile("night.gif", std::string(48213, 'x'));
  files.setModified("night.gif", FileTime{1990, 11, 14, 0, 5});
  files.addFile("noon.gif", "");
  files.setModified("noon.gif", FileTime{2026, 1, 2, 12, 30});
  files.addFile("evening.gif", std::string(7, 'x'));
  files.setModified("evening.gif", FileTime{2000, 12, 31, 21, 7});
  EXPECT_EQ(made(files).text,
            " Directory of /home/me/pics\r\n"
            " \r\n"
            "EVENING  GIF         7 12-31-00   9:07p\r\n"
            "NIGHT    GIF     48213 11-14-90  12:05a\r\n"
            "NOON     GIF         0 01-02-26  12:30p\r\n"
            "        3 File(s)      48220 bytes\r\n");
}

// Sizes past ten digits widen their column; years of any century show their last two digits.
TEST(ListingMakerTest, BigSizesAndOtherCenturiesAreShownWhole) {
  fakes::FakeFileSystem files;
  files.addFile("big.iso", "");
  files.setStatusSize("big.iso", 123456789012U);
  files.setModified("big.iso", FileTime{1901, 2, 3, 23, 59});
  files.addFile("late.gif", "");
  files.setStatusSize("late.gif", 9999999999U);
  files.setModified("late.gif", FileTime{2099, 10, 9, 1, 0});
  EXPECT_EQ(made(files).text,
            " Directory of /home/me/pics\r\n"
            " \r\n"
            "BIG      ISO123456789012 02-03-01  11:59p\r\n"
            "LATE     GIF9999999999 10-09-99   1:00a\r\n"
            "        2 File(s) 133456789011 bytes\r\n");
}

// Names that differ in their blanks only have the same name columns; their lines are in the
// order of the rest of their bytes (the size, then the date).
TEST(ListingMakerTest, LinesOfTheSameNameColumnsAreInTheOrderOfTheirBytes) {
  fakes::FakeFileSystem files;
  files.addFile("a .gif", std::string(12345, 'x'));
  files.addFile("a.gif", "x");
  files.addFile("a  .gif", std::string(12, 'x'));
  files.setModified("a  .gif", FileTime{1999, 1, 1, 0, 0});
  files.addFile("a   .gif", std::string(12, 'x'));
  files.setModified("a   .gif", FileTime{1998, 1, 1, 0, 0});
  const MadeListing listing = made(files);
  EXPECT_EQ(listing.text,
            " Directory of /home/me/pics\r\n"
            " \r\n"
            "A        GIF         1 01-01-80  12:00a\r\n"
            "A        GIF        12 01-01-98  12:00a\r\n"
            "A        GIF        12 01-01-99  12:00a\r\n"
            "A        GIF     12345 01-01-80  12:00a\r\n"
            "        4 File(s)      12370 bytes\r\n");
  EXPECT_EQ(listing.leftOut, Lines{});
}

TEST(ListingMakerTest, AFolderThatCannotBeListedIsSaid) {
  fakes::FakeFileSystem files;
  files.failCall(fakes::FakeFileSystem::Call::visitDirectory, 1, host::FileFailure::accessDenied);
  MadeListing listing;
  EXPECT_EQ(makeListing(files, "pics", std::nullopt, listing), "permission denied");
}

// A file whose status the host does not give (a link to nothing, a name it refuses) is no
// entry, and the user is told.
TEST(ListingMakerTest, AFileWhoseStatusCannotBeReadIsSaid) {
  fakes::FakeFileSystem files;
  files.addFile("a.gif", "");
  files.addFile("b.gif", "");
  // The fake lists its names in byte order: the first status is a.gif's.
  files.failCall(fakes::FakeFileSystem::Call::statusOfEntry, 1, host::FileFailure::accessDenied);
  const MadeListing listing = made(files);
  EXPECT_EQ(namesOf(listing.text), Lines{"B        GIF"});
  EXPECT_EQ(listing.leftOut, Lines{"a.gif: cannot be read"});
}

// A listing written into the folder it lists does not list itself, whatever its name.
TEST(ListingMakerTest, TheListingsOwnFileIsLeftOut) {
  fakes::FakeFileSystem files;
  files.addFile("beach.gif", "");
  files.addFile("mine.lst", "");
  host::FileStatus status;
  ASSERT_EQ(files.statusOf("mine.lst", status), host::FileFailure::none);
  const MadeListing listing = made(files, status.identity);
  EXPECT_EQ(namesOf(listing.text), Lines{"BEACH    GIF"});
  EXPECT_EQ(listing.leftOut, Lines{});
}

// The pictures of a user who names files as Linux users do, against the sample board listing.
TEST(ListingMakerTest, AMixedCaseFolderMatchesTheBoardsNames) {
  fakes::FakeFileSystem pictures;
  for (const char* name : {"beach.gif", "CASTLE.GIF", "harbor.gif", "Mountain.gif", "sunset.GIF"}) {
    pictures.addFile(name, "x");
  }
  const std::string board = sampleListing("BBS.LST");
  ASSERT_FALSE(board.empty());
  ProgramRun run;
  EXPECT_EQ(run.runOn(made(pictures).text, board), 0);
  EXPECT_EQ(run.report("UL.DAT"), "HARBOR   GIF         1 01-01-80  12:00a\r\n");
  EXPECT_EQ(run.report("DL.DAT"), sampleBoardLines({"CANYON.GIF", "DESERT.GIF"}));
  EXPECT_EQ(run.report("COMMON.DAT"),
            sampleBoardLines({"BEACH.GIF", "CASTLE.GIF", "MOUNTAIN.GIF", "SUNSET.GIF"}));
  EXPECT_EQ(run.warnings, Lines{});
}

}  // namespace
}  // namespace twolist
