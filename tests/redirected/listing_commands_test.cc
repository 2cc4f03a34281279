// --make-listing and --tidy-listing of the real twolist, as a user's shell runs them: what they
// leave out, what they refuse, and that no byte of a file name can reach the terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/redirected/redirected_run.h"
#include "tests/redirected/shell_run.h"

namespace twolist {
namespace {

// Each line of text without its line end.
std::vector<std::string> linesOf(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  // Text that stops with a line end gives no empty line after it, and empty text gives no lines.
  // "a\nb" gives "a", then finds no further end: the length computed from npos exceeds what is
  // left, substr stops at the end of the text with "b", and the loop is over.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t stop = text.find(end, at);
    lines.push_back(text.substr(at, stop - at));
    at = stop == std::string::npos ? text.size() : stop + end.size();
  }
  return lines;
}

// Written into the folder it lists, a listing lists neither itself nor twolist's reports.
TEST(ListingCommandsTest, AListingOfTheFolderItIsWrittenIntoHoldsOnlyThePictures) {
  ScratchDirectory dir;
  for (const char* name : {"beach.gif", "caf\xC3\xA9.gif", "UL.DAT", "dl.dat", "Common.Dat"}) {
    dir.write(name, "x");
  }
  // The shell creates MINE.LST before the program starts, so the file is already in the folder
  // when it is read. It and the three reports, whatever the case of their names, must be left out
  // without a message.
  const ShellRun run = runInShell(dir, "twolist --make-listing > MINE.LST");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  const std::vector<std::string> lines = linesOf(dir.read("MINE.LST"), "\r\n");
  // Heading, blank line, two pictures and the closing line. This is an assertion because the lines
  // below index up to lines[4].
  ASSERT_EQ(lines.size(), 5u) << dir.read("MINE.LST");
  EXPECT_EQ(lines[0], " Directory of " + std::filesystem::canonical(dir.path()).string());
  // The first 23 characters hold name, extension and size. The rest varies with the time of the
  // run, so it is taken from the line itself and not tested.
  EXPECT_EQ(lines[2], "BEACH    GIF         1 " + lines[2].substr(23));
  EXPECT_EQ(lines[3], "CAF\x90     GIF         1 " + lines[3].substr(23));  // É, a capital
  EXPECT_EQ(lines[4], "        2 File(s)          2 bytes");
}

// A name with a control byte is left out of the listing and reported in shell quoting: plain
// stretches in single quotes, each control byte as an octal escape such as $'\033' for 1B.
TEST(ListingCommandsTest, NoControlByteOfANameReachesStandardError) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() / "pics");
  // The first name would clear the screen and set the window title if a terminal received it raw;
  // the others hold a line feed, a carriage return and a delete.
  for (const char* name :
       {"\x1B[2J\x1B]0;PWNED\a.GIF", "new\nline.gif", "back\rover.gif", "del\x7F.gif", "ok.gif"}) {
    dir.write(std::string("pics/") + name, "x");
  }
  const RedirectedRun made = RedirectedRun::of(dir, "", {"--make-listing", "pics"});
  EXPECT_EQ(made.status, 0);
  const auto leftOut = [](const std::string& quoted) {
    return "twolist: left out " + quoted + ": holds a control character, which a name may not hold";
  };
  // The messages come in the order of the names' bytes, not in the order of creation: 1B first,
  // then back, del, new.
  EXPECT_EQ(linesOf(made.errors, "\n"),
            (std::vector<std::string>{
                leftOut("$'\\033''[2J'$'\\033'']0;PWNED'$'\\007''.GIF'"),
                leftOut("'back'$'\\r''over.gif'"), leftOut("'del'$'\\177''.gif'"),
                leftOut("'new'$'\\n''line.gif'"), "twolist: 4 files left out of the listing"}));
  const RedirectedRun folder = RedirectedRun::of(dir, "", {"--make-listing", "\x1B]0;x\a"});
  EXPECT_EQ(folder.errors,
            "twolist: cannot read the folder $'\\033'']0;x'$'\\007': no such folder\n");
  const RedirectedRun file = RedirectedRun::of(dir, "", {"--tidy-listing", "a\nb\x1B[2J"});
  EXPECT_EQ(file.errors, "twolist: cannot read 'a'$'\\n''b'$'\\033''[2J': no such file\n");
  // A line feed is allowed here because it ends each message; one that came raw from a name is
  // caught by the exact comparisons above. The cast matters where char is signed, as bytes from 80
  // up would otherwise count as negative and fail.
  for (const RedirectedRun* run : {&made, &folder, &file}) {
    for (const char c : run->errors) {
      const auto b = static_cast<unsigned char>(c);
      EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "byte " << int{b};
    }
  }
}

// The copy never overwrites its listing; a shell that has emptied the listing for the output
// before the program ran is named as what did it.
TEST(ListingCommandsTest, ATidyCopyIsNeverWrittenOverItsListing) {
  ScratchDirectory dir;
  const std::string listing = "B.GIF\r\nA.GIF\r\n";
  dir.write("MINE.LST", listing);
  // With >> the shell opens the file without emptying it, so the listing must still be whole after
  // the refusal.
  const ShellRun appended = runInShell(dir, "twolist --tidy-listing MINE.LST >> MINE.LST");
  EXPECT_EQ(appended.status, 2);
  EXPECT_EQ(appended.errors,
            "twolist: standard output is MINE.LST itself, which the copy must not overwrite: "
            "send the copy to a new file\n");
  EXPECT_EQ(dir.read("MINE.LST"), listing);
  // With > the shell empties the file before the program starts. The argument is spelled
  // ./MINE.LST here, so the two must be recognised as one file in spite of different spellings;
  // the message repeats the name as given.
  const ShellRun emptied = runInShell(dir, "twolist --tidy-listing ./MINE.LST > MINE.LST");
  EXPECT_EQ(emptied.status, 2);
  EXPECT_EQ(emptied.errors,
            "twolist: standard output is ./MINE.LST itself, which the copy must not overwrite "
            "(the shell has emptied it already): send the copy to a new file\n");
}

// Status 2 stands for a listing that cannot be read, status 1 for output that cannot be written.
TEST(ListingCommandsTest, WhatTheListingCommandsCannotDoIsSaid) {
  ScratchDirectory dir;
  dir.write("MINE.LST", "B.GIF\r\nA.GIF\r\n");
  std::filesystem::create_directory(dir.path() / "sub");
  struct Case {
    std::string command;
    int status;
    std::string said;  // the start of standard error
  };
  // On Linux, /dev/full opens normally and fails writes as a full disk would. Those two
  // expectations stop at the colon, so the reason that follows is not compared.
  const std::vector<Case> cases{
      {"twolist --tidy-listing missing.lst", 2, "twolist: cannot read missing.lst: no such file\n"},
      {"twolist --tidy-listing sub", 2, "twolist: cannot read sub: it is a folder\n"},
      {"twolist --tidy-listing sub/", 2, "twolist: cannot read sub/: it is a folder\n"},
      {"twolist --tidy-listing MINE.LST > /dev/full", 1,
       "twolist: cannot write to standard output: "},
      {"twolist --make-listing > /dev/full", 1, "twolist: cannot write to standard output: "},
  };
  for (const Case& c : cases) {
    const ShellRun run = runInShell(dir, c.command);
    EXPECT_EQ(run.status, c.status) << c.command;
    EXPECT_TRUE(run.errors.starts_with(c.said)) << c.command << ": " << run.errors;
  }
}

}  // namespace
}  // namespace twolist
