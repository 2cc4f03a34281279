// --make-listing of the real twolist, as a user's shell runs it: what it leaves out, and that no
// byte of a file name can reach the terminal.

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
  const ShellRun run = runInShell(dir, "twolist --make-listing > MINE.LST");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  const std::vector<std::string> lines = linesOf(dir.read("MINE.LST"), "\r\n");
  ASSERT_EQ(lines.size(), 5u) << dir.read("MINE.LST");
  EXPECT_EQ(lines[0], " Directory of " + std::filesystem::canonical(dir.path()).string());
  EXPECT_EQ(lines[2], "BEACH    GIF         1 " + lines[2].substr(23));
  EXPECT_EQ(lines[3], "CAF\x90     GIF         1 " + lines[3].substr(23));  // É, a capital
  EXPECT_EQ(lines[4], "        2 File(s)          2 bytes");
}

TEST(ListingCommandsTest, NoControlByteOfANameReachesStandardError) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() / "pics");
  for (const char* name :
       {"\x1B[2J\x1B]0;PWNED\a.GIF", "new\nline.gif", "back\rover.gif", "del\x7F.gif", "ok.gif"}) {
    dir.write(std::string("pics/") + name, "x");
  }
  const RedirectedRun made = RedirectedRun::of(dir, "", {"--make-listing", "pics"});
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(linesOf(made.errors, "\n"),
            (std::vector<std::string>{
                "twolist: left out $'\\033''[2J'$'\\033'']0;PWNED'$'\\007''.GIF': holds a control "
                "character, which a name may not hold",
                "twolist: left out 'back'$'\\r''over.gif': holds a control character, which a "
                "name may not hold",
                "twolist: left out 'del'$'\\177''.gif': holds a control character, which a name "
                "may not hold",
                "twolist: left out 'new'$'\\n''line.gif': holds a control character, which a name "
                "may not hold",
                "twolist: 4 files left out of the listing"}));
  const RedirectedRun folder = RedirectedRun::of(dir, "", {"--make-listing", "\x1B]0;x\a"});
  EXPECT_EQ(folder.errors,
            "twolist: cannot read the folder $'\\033'']0;x'$'\\007': no such folder\n");
  for (const RedirectedRun* run : {&made, &folder}) {
    for (const char c : run->errors) {
      const auto b = static_cast<unsigned char>(c);
      EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "byte " << int{b};
    }
  }
}

}  // namespace
}  // namespace twolist
