// The words after a run, on real files, as a user meets them: for each pair of listings, the
// names typed, what is said on standard error, and, where a command is given, what following
// every command as it stands (each through sh -c) makes: a run with no word left and the right
// reports, the user's own files as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/redirected/redirected_run.h"
#include "tests/redirected/shell_run.h"
#include "tests/support/sample_listings.h"

namespace twolist {
namespace {

using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

// What UL.DAT, DL.DAT and COMMON.DAT must hold, byte for byte. The rows fill it by position, so
// the order of the fields matters: upload, download, common.
struct Reports {
  std::string upload;
  std::string download;
  std::string common;
};

// One case of the table, filled by position. The paths in files keep their exact case, since each
// is written and later read back under that spelling, while typed may spell the same file
// differently, as my.lst does for MY.LST.
struct Row {
  std::string name;
  Files files;  // the user's files in the directory the program starts in
  Lines typed;  // the names given, each typed at its prompt
  // The exit status of the first run alone; the commands followed afterwards must each end with 0,
  // also when this is not 0, as in the row with the line that is too long (5).
  int status;
  // Compared in full and in order, so an extra word fails the row just as a missing one does; an
  // empty list demands a silent run.
  Lines said;  // standard error, each line without "twolist: "
  // After the commands said are followed, or of the run itself when none is said.
  std::optional<Reports> reports;
};

// Turns CR LF line ends into LF alone by dropping every CR, wherever it stands in the text.
std::string withoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Lowers the letters up to the first blank of each line and leaves the rest alone: "BEACH.GIF 1
// Big" becomes "beach.gif 1 Big". A line that begins with a blank stays as it is.
std::string lowerCaseNames(const std::string& listing) {
  std::string lowered = listing;
  // The text starts at the beginning of a line, with no LF before it to say so.
  bool inName = true;
  for (char& c : lowered) {
    // A blank ends the name and an LF starts the next one; other characters leave the state as it
    // was, so further blanks in a line change nothing.
    if (c == ' ' || c == '\n') inName = c == '\n';
    if (inName && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// The constants from here to kRows are initialized from top to bottom when the program starts, so
// each has to stay below the ones it is built from; a string used before its turn would not be
// constructed yet.
const std::string kBoard = sampleListing("BBS.LST");
const std::string kMine = sampleListing("MYFILES.LST");
std::string boardLine(const std::string& name) { return sampleBoardLines({name}); }
// The reports quote the board's own lines, for the names that are on the board alone here and for
// those in both listings below; so these two stay the same when only the user's listing was
// tidied.
const std::string kDownloads = sampleBoardLines({"CANYON.GIF", "DESERT.GIF"});
const std::string kCommon =
    sampleBoardLines({"BEACH.GIF", "CASTLE.GIF", "MOUNTAIN.GIF", "SUNSET.GIF"});
// The user's one picture that the board lacks, in the padded directory layout of MYFILES.LST. It
// is expected in this form wherever that listing is compared as it stands.
const std::string kMyHarbor = "HARBOR   GIF     35510 11-30-90   8:05p\r\n";
const Reports kSampleReports{kMyHarbor, kDownloads, kCommon};
// The same picture when the comparison reads a tidy copy of a listing that holds bare names:
// harbor.gif or HARBOR.GIF comes out as HARBOR.GIF with a CR LF line end.
const Reports kTidyHarbor{"HARBOR.GIF\r\n", kDownloads, kCommon};

// Must stay the last part of a line said, because commandsIn() takes everything after "with: " up
// to the LF as the command. The names go in as the shell needs them, so a row with a blank in a
// name passes it already quoted. The copy has a name of its own, which keeps the redirection from
// emptying the listing being read.
std::string tidy(const std::string& listing, const std::string& copy) {
  return "; make a tidy copy with: twolist --tidy-listing " + listing + " > " + copy;
}
std::string thenCompare(const std::string& mine, const std::string& board) {
  return "then compare the tidy copies with: twolist " + mine + " " + board;
}

// In order if case is ignored, but not by byte value, where CASTLE.GIF would come before
// beach.gif. Four of the five names are on the board once in capitals, which leaves harbor.gif to
// upload.
const std::string kMyPicturesByLs = "beach.gif\nCASTLE.GIF\nharbor.gif\nMountain.gif\nsunset.GIF\n";
// The same five pictures with the name last on each line. The tidy copy has to bring it to the
// front, as the row's expected "HARBOR.GIF  -rw-r--r-- 1 me me 35510 Nov 30  1990" shows, and the
// "total 20" line must not turn up in a report.
const std::string kMyPicturesByLsLong =
    "total 20\n"
    "-rw-r--r-- 1 me me 48213 Nov 14  1990 beach.gif\n"
    "-rw-r--r-- 1 me me 91022 Oct  2  1990 CASTLE.GIF\n"
    "-rw-r--r-- 1 me me 35510 Nov 30  1990 harbor.gif\n"
    "-rw-r--r-- 1 me me 120331 Sep 21  1990 Mountain.gif\n"
    "-rw-r--r-- 1 me me 67002 Dec  1  1990 sunset.GIF\n";
const std::string kMyPicturesOutOfOrder =
    "SUNSET.GIF\r\nBEACH.GIF\r\nCASTLE.GIF\r\nHARBOR.GIF\r\nMOUNTAIN.GIF\r\n";
const std::string kBoardOutOfOrder = boardLine("SUNSET.GIF") + boardLine("BEACH.GIF") +
                                     boardLine("CANYON.GIF") + boardLine("MOUNTAIN.GIF") +
                                     boardLine("CASTLE.GIF") + boardLine("DESERT.GIF");

// 3,000 names and the user's pictures, as ls lists them: one line of 36,000 bytes to twolist.
std::string manyPicturesByLs() {
  // The number runs from 1000 to 3999, always four digits, so each added name takes 12 bytes with
  // its LF. With the 56 bytes of the pictures above that makes 36,056, past the 32,766 that one
  // line may have. The added names follow sunset.GIF, so the tidy copy also has to sort them in.
  std::string names = kMyPicturesByLs;
  for (int i = 0; i < 3000; ++i) names += "pic" + std::to_string(1000 + i) + ".gif\n";
  return names;
}
// HARBOR sorts before the PIC names, and those ascend with their numbers, so this is the order the
// upload report has once the copy is sorted. None of the added names is on the board, so all 3,000
// are due here.
std::string manyPicturesToUpload() {
  std::string lines = "HARBOR.GIF\r\n";
  for (int i = 0; i < 3000; ++i) lines += "PIC" + std::to_string(1000 + i) + ".GIF\r\n";
  return lines;
}

// The listing pairs, each with what is said of it and what following that makes.
const std::vector<Row> kRows = {
    {"the samples",
     {{"MYFILES.LST", kMine}, {"BBS.LST", kBoard}},
     {"MYFILES.LST", "BBS.LST"},
     0,
     {},
     kSampleReports},
    {"made by ls: LF line ends and small letters, typed in small letters",
     {{"MY.LST", kMyPicturesByLs}, {"BBS.LST", kBoard}},
     {"my.lst", "bbs.lst"},
     0,
     {"MY.LST: lines end with LF alone, not CR LF, so it was read as one line" +
          tidy("MY.LST", "MY1.LST"),
      "MY.LST: names in small letters never equal the same names in BBS.LST (beach and "
      "BEACH)" +
          tidy("MY.LST", "MY1.LST"),
      thenCompare("MY1.LST", "BBS.LST")},
     kTidyHarbor},
    {"made by ls -l: the names at the ends of the lines",
     {{"MY.LST", kMyPicturesByLsLong}, {"BBS.LST", kBoard}},
     {"MY.LST", "BBS.LST"},
     0,
     {"MY.LST: lines end with LF alone, not CR LF, so it was read as one line" +
          tidy("MY.LST", "MY1.LST"),
      thenCompare("MY1.LST", "BBS.LST")},
     Reports{"HARBOR.GIF  -rw-r--r-- 1 me me 35510 Nov 30  1990\r\n", kDownloads, kCommon}},
    {"a board listing with LF line ends and small letters",
     {{"MYFILES.LST", kMine}, {"bbs.lst", lowerCaseNames(withoutCr(kBoard))}},
     {"MYFILES.LST", "BBS.LST"},
     0,
     {"bbs.lst: lines end with LF alone, not CR LF, so it was read as one line" +
          tidy("bbs.lst", "BBS1.LST"),
      "bbs.lst: names in small letters never equal the same names in MYFILES.LST (beach and "
      "BEACH)" +
          tidy("bbs.lst", "BBS1.LST"),
      thenCompare("MYFILES.LST", "BBS1.LST")},
     kSampleReports},
    {"both listings made by ls",
     {{"MY.LST", kMyPicturesByLs}, {"bbs.lst", lowerCaseNames(withoutCr(kBoard))}},
     {"MY.LST", "BBS.LST"},
     0,
     {"MY.LST: lines end with LF alone, not CR LF, so it was read as one line" +
          tidy("MY.LST", "MY1.LST"),
      "bbs.lst: lines end with LF alone, not CR LF, so it was read as one line" +
          tidy("bbs.lst", "BBS1.LST"),
      thenCompare("MY1.LST", "BBS1.LST")},
     kTidyHarbor},
    {"out of order, ended by 0x1A with no last line end",
     {{"MINE.LST",
       " Directory of C:\\GIF\r\n \r\nSUNSET   GIF 67002\r\nBEACH    GIF 48213\r\n"
       "CASTLE   GIF 91022\r\nMOUNTAIN GIF 120331\r\nHARBOR   GIF 35510\x1A"},
      {"BBS.LST", kBoard}},
     {"MINE.LST", "BBS.LST"},
     0,
     {"MINE.LST: names out of ascending order from line 4 on, so the reports may miss names" +
          tidy("MINE.LST", "MINE1.LST"),
      thenCompare("MINE1.LST", "BBS.LST")},
     Reports{"HARBOR.GIF 35510\r\n", kDownloads, kCommon}},
    {"a file list with description lines, out of order",
     {{"MYFILES.LST", kMine},
      {"BOARD.LST", boardLine("SUNSET.GIF") + "              with boats\r\n" +
                        boardLine("BEACH.GIF") + "              and dunes\r\n" +
                        boardLine("CANYON.GIF") + boardLine("MOUNTAIN.GIF") +
                        boardLine("CASTLE.GIF") + boardLine("DESERT.GIF")}},
     {"MYFILES.LST", "BOARD.LST"},
     0,
     {"BOARD.LST: names out of ascending order from line 3 on, so the reports may miss names" +
          tidy("BOARD.LST", "BOARD1.LST"),
      thenCompare("MYFILES.LST", "BOARD1.LST")},
     kSampleReports},
    {"a board listing in directory layout",
     {{"MYFILES.LST", kMine},
      {"BOARD.LST",
       " Volume in drive C is BBS\r\n Directory of C:\\FILES\r\n\r\n"
       "BEACH    GIF     48213 11-14-90\r\nCANYON   GIF     77120 10-11-90\r\n"
       "CASTLE   GIF     91022 10-02-90\r\nDESERT   GIF     54001 09-15-90\r\n"
       "MOUNTAIN GIF    120331 09-21-90\r\nSUNSET   GIF     67002 12-01-90\r\n"
       "        6 File(s)\r\n"}},
     {"MYFILES.LST", "BOARD.LST"},
     0,
     {"BOARD.LST: names padded with blanks as in a directory listing (line 4) never equal a "
      "name of MYFILES.LST" +
          tidy("BOARD.LST", "BOARD1.LST"),
      thenCompare("MYFILES.LST", "BOARD1.LST")},
     Reports{kMyHarbor, "CANYON.GIF     77120 10-11-90\r\nDESERT.GIF     54001 09-15-90\r\n",
             "BEACH.GIF     48213 11-14-90\r\nCASTLE.GIF     91022 10-02-90\r\n"
             "MOUNTAIN.GIF    120331 09-21-90\r\nSUNSET.GIF     67002 12-01-90\r\n"}},
    {"a listing in a subfolder typed the DOS way",
     {{"MYFILES.LST", kMine}, {"lists/BOARD.LST", kBoardOutOfOrder}},
     {"MYFILES.LST", "LISTS\\board.lst"},
     0,
     {"lists/BOARD.LST: names out of ascending order from line 2 on, so the reports may miss "
      "names" +
          tidy("lists/BOARD.LST", "lists/BOARD1.LST"),
      thenCompare("MYFILES.LST", "lists/BOARD1.LST")},
     kSampleReports},
    {"one stray LF in a listing of CR LF lines",
     {{"MINE.LST", "BEACH.GIF\r\nCASTLE.GIF\nHARBOR.GIF\r\nMOUNTAIN.GIF\r\nSUNSET.GIF\r\n"},
      {"BBS.LST", kBoard}},
     {"MINE.LST", "BBS.LST"},
     0,
     {"MINE.LST: line 2 holds an LF without a CR, which ends no line, so lines were joined "
      "there" +
          tidy("MINE.LST", "MINE1.LST"),
      thenCompare("MINE1.LST", "BBS.LST")},
     kTidyHarbor},
    {"descriptions indented by a TAB are names to the passes, out of order",
     {{"MINE.LST", "BEACH.GIF\r\nCASTLE.GIF\r\nHARBOR.GIF\r\n"},
      {"BOARD.LST", "BEACH.GIF 1\r\n\tSandy beach\r\nCASTLE.GIF 2\r\n\tOn a hill\r\n"}},
     {"MINE.LST", "BOARD.LST"},
     0,
     {"BOARD.LST: names out of ascending order from line 2 on, so the reports may miss names" +
          tidy("BOARD.LST", "BOARD1.LST"),
      thenCompare("MINE.LST", "BOARD1.LST")},
     Reports{"HARBOR.GIF\r\n", "", "BEACH.GIF 1\r\nCASTLE.GIF 2\r\n"}},
    {"one name with two extensions is matched by the name alone",
     {{"ONE.LST", "BEACH.JPG\r\nCASTLE.GIF\r\n"},
      {"TWO.LST", "BEACH.GIF 1\r\nBEACH.JPG 2\r\nCASTLE.GIF 3\r\n"}},
     {"ONE.LST", "TWO.LST"},
     0,
     {"ONE.LST and TWO.LST: 1 name was matched by the name alone, the extensions differing "
      "(BEACH.JPG taken for BEACH.GIF): names are compared without extensions"},
     Reports{"", "BEACH.JPG 2\r\n", "BEACH.GIF 1\r\nCASTLE.GIF 3\r\n"}},
    {"ls | sed 's/$/\\r/': names that differ only in case",
     {{"ONE.LST", "CASTLE.GIF\r\nMountain.gif\r\nbeach.gif\r\nsunset.GIF\r\n"},
      {"TWO.LST", "BEACH.GIF 1\r\nCANYON.GIF 2\r\nCASTLE.GIF 3\r\nSUNSET.GIF 4\r\n"}},
     {"ONE.LST", "TWO.LST"},
     0,
     {"ONE.LST: names in small letters never equal the same names in TWO.LST (beach and "
      "BEACH)" +
          tidy("ONE.LST", "ONE1.LST"),
      thenCompare("ONE1.LST", "TWO.LST")},
     Reports{"MOUNTAIN.GIF\r\n", "CANYON.GIF 2\r\n",
             "BEACH.GIF 1\r\nCASTLE.GIF 3\r\nSUNSET.GIF 4\r\n"}},
    {"names that differ only in case: z is a letter too",
     {{"ONE.LST", "zebra.gif\r\n"}, {"TWO.LST", "ZEBRA.GIF\r\n"}},
     {"ONE.LST", "TWO.LST"},
     0,
     {"ONE.LST: names in small letters never equal the same names in TWO.LST (zebra and "
      "ZEBRA)" +
          tidy("ONE.LST", "ONE1.LST"),
      thenCompare("ONE1.LST", "TWO.LST")},
     Reports{"", "", "ZEBRA.GIF\r\n"}},
    {"names that differ only in case: the small letters of code page 437",
     {{"ONE.LST", "CAF\x82.GIF\r\n"}, {"TWO.LST", "CAF\x90.GIF\r\n"}},
     {"ONE.LST", "TWO.LST"},
     0,
     {"ONE.LST: names in small letters never equal the same names in TWO.LST (CAF\xC3\xA9 and "
      "CAF\xC3\x89)" +
          tidy("ONE.LST", "ONE1.LST"),
      thenCompare("ONE1.LST", "TWO.LST")},
     Reports{"", "", "CAF\x90.GIF\r\n"}},
    {"bytes from 0x80 on that are no letters differ in more than case",
     {{"ONE.LST", "\xE1.GIF\r\n"}, {"TWO.LST", "\xC1.GIF\r\n"}},
     {"ONE.LST", "TWO.LST"},
     0,
     {},
     Reports{"\xE1.GIF\r\n", "\xC1.GIF\r\n", ""}},
    {"headers, an empty line and a summary in either listing break no order",
     {{"ONE.LST",
       " Directory of C:\\GIF\r\n\r\nBEACH    GIF 1\r\n\r\nSUNSET   GIF 2\r\n   2 File(s)\r\n"},
      {"TWO.LST", " Files on the board\r\n\r\nBEACH.GIF 1\r\n.\r\nSUNSET.GIF 2\r\n  2 files\r\n"}},
     {"ONE.LST", "TWO.LST"},
     0,
     {},
     std::nullopt},
    {"a name that begins with -",
     {{"-mine.lst", kMyPicturesOutOfOrder}, {"BBS.LST", kBoard}},
     {"--", "-mine.lst", "BBS.LST"},
     0,
     {"-mine.lst: names out of ascending order from line 2 on, so the reports may miss names" +
          tidy("./-mine.lst", "./-MINE1.LST"),
      thenCompare("./-MINE1.LST", "BBS.LST")},
     kTidyHarbor},
    {"a name with a blank",
     {{"my list.lst", kMyPicturesOutOfOrder}, {"BBS.LST", kBoard}},
     {"my list.lst", "BBS.LST"},
     0,
     {"'my list.lst': names out of ascending order from line 2 on, so the reports may miss "
      "names" +
          tidy("'my list.lst'", "'MY LIST1.LST'"),
      thenCompare("'MY LIST1.LST'", "BBS.LST")},
     kTidyHarbor},
    {"a listing that does not exist",
     {{"BBS.LST", kBoard}},
     {"missing.lst", "BBS.LST"},
     53,
     {"missing.lst: cannot be opened: no such file (names are found whatever their case)"},
     std::nullopt},
    {"a name that two files have, differing only in case",
     {{"a.lst", kMyPicturesOutOfOrder}, {"A.lst", kMyPicturesOutOfOrder}, {"BBS.LST", kBoard}},
     {"a.lst", "BBS.LST"},
     75,
     {"a.lst: cannot be opened: two or more files have the name, differing only in case"},
     std::nullopt},
    {"a folder",
     {{"sub/x.lst", ""}, {"BBS.LST", kBoard}},
     {"BBS.LST", "sub"},
     75,
     {"sub: cannot be opened: it is a folder"},
     std::nullopt},
    {"an empty board listing, and what was met before it",
     {{"MY.LST", kMyPicturesByLs}, {"EMPTY.LST", ""}},
     {"MY.LST", "EMPTY.LST"},
     62,
     {"MY.LST: lines end with LF alone, not CR LF, so it was read as one line" +
          tidy("MY.LST", "MY1.LST"),
      "EMPTY.LST: cannot be read: it holds no line (it is empty, or begins with the end mark "
      "0x1A)"},
     std::nullopt},
    {"made by ls of a large folder: one line too long to read",
     {{"MINE.LST", manyPicturesByLs()}, {"BBS.LST", kBoard}},
     {"MINE.LST", "BBS.LST"},
     5,
     {"MINE.LST: cannot be read: line 1 is longer than 32,766 bytes (a listing whose lines end "
      "with LF alone is one line)" +
          tidy("MINE.LST", "MINE1.LST"),
      thenCompare("MINE1.LST", "BBS.LST")},
     Reports{manyPicturesToUpload(), kDownloads, kCommon}},
};

// Puts back the prefix and the LF that the rows leave out. No lines give an empty text, which is
// how a row without advice demands that nothing is written.
std::string standardError(const Lines& said) {
  std::string text;
  for (const std::string& line : said) text += "twolist: " + line + "\n";
  return text;
}

// The commands that the lines say, each after its "with: ", in order.
Lines commandsIn(const std::string& errors) {
  Lines commands;
  // The blank belongs to the mark, so the command starts right behind it: "then compare the tidy
  // copies with: twolist MY1.LST BBS.LST" gives "twolist MY1.LST BBS.LST".
  constexpr std::string_view kWith = "with: ";
  for (std::size_t at = 0; at < errors.size();) {
    const std::size_t end = errors.find('\n', at);
    const std::string_view line = std::string_view(errors).substr(at, end - at);
    // A line without the mark, such as one about a file that cannot be opened, adds no command. A
    // line gives one command at most, cut at the first mark in it.
    if (const std::size_t with = line.find(kWith); with != std::string_view::npos) {
      commands.emplace_back(line.substr(with + kWith.size()));
    }
    at = end + 1;
  }
  return commands;
}

TEST(AdviceTest, ListingPairsWhatIsSaidOfThemAndWhatFollowingItMakes) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own directory, so a report or tidy copy of an earlier row cannot stand in
    // for one that this row failed to make.
    ScratchDirectory dir;
    for (const auto& [path, bytes] : row.files) {
      // Needed for paths such as lists/BOARD.LST, whose folder has to exist before the file is
      // written; for a plain name the parent is the directory itself and nothing is made.
      std::filesystem::create_directories((dir.path() / path).parent_path());
      dir.write(path, bytes);
    }
    const RedirectedRun run = RedirectedRun::of(dir, "", row.typed);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.errors, standardError(row.said));
    // Takes the commands from what the program really wrote, not from row.said, so the very text a
    // user would copy is run. Their order counts: the comparison reads copies made before it.
    // Where two lines about one listing give the same tidy command, as for MY.LST made by ls, it
    // runs twice and the second run writes MY1.LST anew.
    for (const std::string& command : commandsIn(run.errors)) {
      SCOPED_TRACE(command);
      const ShellRun followed = runInShell(dir, command);
      // These are EXPECTs, so a command that fails does not keep the later ones from running, and
      // the trace tells which command it was.
      EXPECT_EQ(followed.status, 0);
      EXPECT_EQ(followed.errors, "") << "a word is left";
    }
    // Read only after the commands, so a comparison that was followed must have replaced the
    // reports of the first run. With no command, as in the row on differing extensions, the first
    // run's reports count. A row without reports, such as one whose listing cannot be opened,
    // leaves them unchecked.
    if (row.reports) {
      EXPECT_EQ(dir.read("UL.DAT"), row.reports->upload);
      EXPECT_EQ(dir.read("DL.DAT"), row.reports->download);
      EXPECT_EQ(dir.read("COMMON.DAT"), row.reports->common);
    }
    // Comes last so that it covers the commands as well as the first run: a tidy copy written over
    // its own listing, or over the user's other one, would show here.
    for (const auto& [path, bytes] : row.files) {
      EXPECT_EQ(dir.read(path), bytes) << path << " was changed";
    }
  }
}

}  // namespace
}  // namespace twolist
