/*
 * Checks tidyListing, which turns a listing into a sorted copy with cleaned names, over a fake
 * file system. A table of small listings fixes the copy's exact bytes, and a second test feeds
 * such copies to the whole program to see that the reports come out right without warnings. The
 * remaining tests cover the messages for input that cannot be tidied and the reading of a FIFO,
 * where 0x1A does not end the data as it does in a file.
 */
#include "app/listing_tidier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_file_system.h"
#include "tests/support/program_run.h"
#include "tests/support/sample_listings.h"

namespace twolist {
namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Runs on a fresh file system each time. A failure is recorded by the EXPECT, but the copy is
// still returned, so the caller's comparison runs as well.
std::string tidied(const std::string& bytes) {
  fakes::FakeFileSystem files;
  files.addFile("in/list.txt", bytes);
  std::string copy;
  EXPECT_EQ(tidyListing(files, "in/list.txt", copy), std::nullopt);
  return copy;
}

// Some cases rest on fine points. In the first, the CR after D.GIF's LF ends an empty line of its
// own, which the copy shows as a single blank. In the sorting case BEACH.JPG 2 stays ahead of
// BEACH.GIF 1, so the extension is no part of the key, and _X.GIF comes last because the byte of _
// (0x5F) is above that of Z (0x5A).
TEST(ListingTidierTest, ListingsAndTheirTidyCopies) {
  struct Case {
    std::string name;
    std::string listing;
    Lines copy;
  };
  // Literals are split after \x1A and \x01 because a hex escape takes in every hex digit that
  // follows, and the C or A of the name is one. The s suffix keeps the NUL bytes, at the first of
  // which a plain literal would be cut off when made a string.
  const std::vector<Case> cases{
      {"every line end the program reads, and LF alone",
       "A.GIF\rB.GIF\r\nC.GIF\nD.GIF\n\rE.GIF",
       {"A.GIF", "B.GIF", "C.GIF", "D.GIF", " ", "E.GIF"}},
      {"the end mark ends the data, a last line without its end included",
       "B.GIF\r\nA.GIF\x1A"
       "C.GIF\r\n",
       {"A.GIF", "B.GIF"}},
      {"NUL bytes are dropped, also between a CR and its LF",
       "A\0.GIF\r\0\nB.GIF"s,
       {"A.GIF", "B.GIF"}},
      {"names in capitals, code page 437 letters too; the rest of the line as it was",
       "caf\x82.gif  12 Caf\x82 at night\r\nbeach.gif 7 Sandy beach\r\n",
       {"BEACH.GIF 7 Sandy beach", "CAF\x90.GIF  12 Caf\x82 at night"}},
      {"a name padded as in a directory listing is joined; one without extension ends in a point",
       "SUNSET   GIF     67002 12-01-90   9:30a\r\nreadme           120 12-01-90\r\n"
       "A B      JPG 5\r\nLONGNAME GIF 1\r\nwords   and more\r\n",
       {
           "A B.JPG 5",
           "LONGNAME.GIF 1",
           "README.           120 12-01-90",
           "SUNSET.GIF     67002 12-01-90   9:30a",
           "WORDS.   and more",
       }},
      {"sorted by the key, in byte order; entries of one key keep their order",
       "sunset.gif\r\nBEACH.JPG 2\r\n_X.GIF\r\nBEACH.GIF 1\r\nZEBRA.GIF\r\nbeach.gif 3\r\n",
       {"BEACH.JPG 2", "BEACH.GIF 1", "BEACH.GIF 3", "SUNSET.GIF", "ZEBRA.GIF", "_X.GIF"}},
      {"lines that are no entries stay after the entry they follow, a heading first, each "
       "beginning with a blank",
       " Files on the board\r\n\r\nSUNSET.GIF 1 Sunset\r\n  over the bay\r\n.\r\n"
       "BEACH.GIF 2 Beach\r\n\twith boats\r\n",
       {" Files on the board", " ", "BEACH.GIF 2 Beach", " \twith boats", "SUNSET.GIF 1 Sunset",
        "  over the bay", " ."}},
      {"the long form of ls: a file's name before the rest of its line, other lines passed over",
       "total 24\n"
       "drwxr-xr-x 2 me me  4096 Dec 26 10:27 .\n"
       "-rw-r--r-- 1 me me 48213 Nov 14  1990 sunset.gif\n"
       "-rw-r--r-- 1 me me   512 Dec 26 10:27 my 1991 pic.jpg\n"
       "-rw-r--r--@ 1 me staff 91 2026-12-26 10:27:31.670621615 +0000 Beach.gif\n"
       "lrwxrwxrwx 1 me me     9 Dec 26 10:27 castle.gif -> beach.gif\n"
       "crw-rw-rw- 1 root root 1, 3 Dec 26 10:27 null\n",
       {" total 24", " drwxr-xr-x 2 me me  4096 Dec 26 10:27 .",
        "BEACH.GIF  -rw-r--r--@ 1 me staff 91 2026-12-26 10:27:31.670621615 +0000",
        "CASTLE.GIF  lrwxrwxrwx 1 me me     9 Dec 26 10:27",
        " crw-rw-rw- 1 root root 1, 3 Dec 26 10:27 null",
        "MY 1991 PIC.JPG  -rw-r--r-- 1 me me   512 Dec 26 10:27",
        "SUNSET.GIF  -rw-r--r-- 1 me me 48213 Nov 14  1990"}},
      {"a name that begins with a control byte is a name",
       "B.GIF\r\n\x01"
       "A.GIF\r\n",
       {"\x01"
        "A.GIF",
        "B.GIF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tidied(c.listing), crlfLines(c.copy));
  }
}

// The copy compares right as either listing: no warning, and the reports of listings made right.
TEST(ListingTidierTest, TheCopyServesAsEitherListing) {
  // Only HARBOR is in this listing alone and only CANYON in the board's alone; the other four
  // names are in both. Each source is out of order and has small letters, and the board's also has
  // padded names, a heading and a description line, so the tidying has to mend all of these first.
  const std::string mine = tidied("sunset.GIF\nharbor.gif\nbeach.gif\nMountain.gif\nCASTLE.GIF\n");
  const std::string board = tidied(
      " Files\r\n\r\nSUNSET   GIF 1\r\n  Sunset\r\nCANYON   GIF 2\r\n"
      "BEACH    GIF 3\r\ncastle   gif 4\r\nMOUNTAIN GIF 5\r\n");
  ProgramRun run;
  EXPECT_EQ(run.runOn(mine, board), 0);
  EXPECT_EQ(run.warnings, Lines{});
  EXPECT_EQ(run.report("UL.DAT"), crlfLines({"HARBOR.GIF"}));
  EXPECT_EQ(run.report("DL.DAT"), crlfLines({"CANYON.GIF 2"}));
  // The numbers after the names are the board's, which shows that the common report takes its
  // lines from the second listing.
  EXPECT_EQ(run.report("COMMON.DAT"),
            crlfLines({"BEACH.GIF 3", "CASTLE.GIF 4", "MOUNTAIN.GIF 5", "SUNSET.GIF 1"}));
  // With the listings swapped, CANYON is the name that only the first one has, so it moves from
  // DL.DAT to UL.DAT. A second ProgramRun keeps the results apart from those above.
  ProgramRun reversed;
  EXPECT_EQ(reversed.runOn(board, mine), 0);
  EXPECT_EQ(reversed.warnings, Lines{});
  EXPECT_EQ(reversed.report("UL.DAT"), crlfLines({"CANYON.GIF 2"}));
}

TEST(ListingTidierTest, WhatCannotBeReadIsSaid) {
  fakes::FakeFileSystem files;
  files.addFile("empty.lst", "");
  files.addFile("mark.lst",
                "\x1A"
                "A.GIF\r\n");
  // The second line is 32767 bytes long, one more than the longest allowed, and the message must
  // name that line.
  files.addFile("long.lst", "A.GIF\r\n" + std::string(32767, 'x') + "\r\n");
  files.addDirectory("folder");
  struct Case {
    std::string path;
    std::string why;
  };
  // The end mark at the very start of mark.lst hides the name after it, so the file counts as
  // empty.
  const std::vector<Case> cases{
      {"missing.lst", "no such file"},
      {"folder", "it is a folder"},
      {"empty.lst", "it holds no line"},
      {"mark.lst", "it holds no line"},
      {"long.lst", "line 2 is longer than 32,766 bytes"},
  };
  for (const Case& c : cases) {
    std::string copy;
    EXPECT_EQ(tidyListing(files, c.path, copy), c.why) << c.path;
  }
  // The planned failure hits the first read, so it gets a file system of its own, away from the
  // reads of the table above.
  fakes::FakeFileSystem failing;
  failing.addFile("ok.lst", "A.GIF\r\n");
  failing.failCall(fakes::FakeFileSystem::Call::read, 1, host::FileFailure::ioError);
  std::string copy;
  EXPECT_EQ(tidyListing(failing, "ok.lst", copy), "an input/output error");
}

// A FIFO or a device is read a byte at a time: the LF after the CR that an LF alone gets waits
// for the next read; its 0x1A is a byte of the line, which the copy leaves out.
TEST(ListingTidierTest, ADeviceIsReadAByteAtATime) {
  fakes::FakeFileSystem files;
  files.addDevice("pipe", "B.GIF\nA\x1A.GIF\r\n", host::FileKind::fifo);
  std::string copy;
  EXPECT_EQ(tidyListing(files, "pipe", copy), std::nullopt);
  // Were 0x1A taken as the end mark here, the second line would stop after its A and lose .GIF.
  EXPECT_EQ(copy, crlfLines({"A.GIF", "B.GIF"}));
}

}  // namespace
}  // namespace twolist
