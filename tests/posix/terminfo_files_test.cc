/*
 * Holds the terminfo loaders to entries installed on the host: key sequences, cursor shapes and
 * keypad switches must come back as exact bytes, and an unknown terminal name must give empty
 * results. Each test looks for its entry in two directories first and skips itself when neither
 * has it.
 */
#include "platform/posix/terminfo_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace twolist::host {
namespace {

// Keeps the last name when two sequences have the same bytes; a sequence that was not loaded makes
// at() throw, which fails the test.
std::map<std::string, KeyName> byBytes(const std::vector<terminal::KeySequence>& keys) {
  std::map<std::string, KeyName> m;
  for (const terminal::KeySequence& k : keys) m[k.bytes] = k.key.name;
  return m;
}

TEST(TerminfoKeysTest, LoadsTheLinuxConsolesDescription) {
  if (!std::filesystem::exists("/lib/terminfo/l/linux") &&
      !std::filesystem::exists("/usr/share/terminfo/l/linux")) {
    GTEST_SKIP() << "no terminfo description of the Linux console here";
  }
  const auto m = byBytes(loadTerminfoKeys("linux"));
  EXPECT_EQ(m.at("\x1b[[A"), KeyName::function);
  EXPECT_EQ(m.at("\x1b[1~"), KeyName::home);
  EXPECT_EQ(m.at("\x1b[4~"), KeyName::end);
  EXPECT_EQ(m.at("\x1b[A"), KeyName::up);
  EXPECT_TRUE(loadTerminfoKeys("").empty());
  // A name that holds a path gives no keys, even with the linux entry installed.
  EXPECT_TRUE(loadTerminfoKeys("../l/linux").empty());
  EXPECT_TRUE(loadTerminfoKeys("no-such-terminal-here").empty());

  // The console shapes its cursor with sequences of its own.
  const terminal::TerminfoCursor cursor = loadTerminfoCursor("linux");
  EXPECT_EQ(cursor.normal, "\x1b[?25h\x1b[?0c");
  EXPECT_EQ(cursor.veryVisible, "\x1b[?25h\x1b[?8c");
  EXPECT_EQ(loadTerminfoCursor("no-such-terminal-here").normal, "");
}

// The positions of smkx and rmkx, held to an entry that terminfo's own compiler wrote.
TEST(TerminfoKeysTest, LoadsTheKeypadSwitchesOfXterm) {
  if (!std::filesystem::exists("/lib/terminfo/x/xterm-256color") &&
      !std::filesystem::exists("/usr/share/terminfo/x/xterm-256color")) {
    GTEST_SKIP() << "no terminfo description of xterm-256color here";
  }
  const terminal::TerminfoKeypad keypad = loadTerminfoKeypad("xterm-256color");
  // Switches the cursor keys (?1h) and the keypad (=) to application mode; local must undo both.
  EXPECT_EQ(keypad.transmit, "\x1b[?1h\x1b=");
  EXPECT_EQ(keypad.local, "\x1b[?1l\x1b>");
  EXPECT_EQ(loadTerminfoKeypad("no-such-terminal-here").transmit, "");
}

}  // namespace
}  // namespace twolist::host
