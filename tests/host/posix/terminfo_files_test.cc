/*
 * Loads terminfo descriptions by terminal name from the system's directories and checks which key
 * each sequence stands for, and that unusable names give no keys.
 */
#include "runtime/host/posix/terminfo_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace twolist::host {
namespace {

// Keeps the key's name alone, so nothing else about a key is compared; of two equal sequences the
// later one wins.
std::map<std::string, KeyName> byBytes(const std::vector<KeySequence>& keys) {
  std::map<std::string, KeyName> m;
  for (const KeySequence& k : keys) m[k.bytes] = k.key.name;
  return m;
}

TEST(TerminfoKeysTest, LoadsTheLinuxConsolesDescription) {
  if (!std::filesystem::exists("/lib/terminfo/l/linux") &&
      !std::filesystem::exists("/usr/share/terminfo/l/linux")) {
    GTEST_SKIP() << "no terminfo description of the Linux console here";
  }
  // A sequence missing from the map makes at() throw, which fails the test.
  const auto m = byBytes(loadTerminfoKeys("linux"));
  EXPECT_EQ(m.at("\x1b[[A"), KeyName::function);
  EXPECT_EQ(m.at("\x1b[1~"), KeyName::home);
  EXPECT_EQ(m.at("\x1b[4~"), KeyName::end);
  EXPECT_EQ(m.at("\x1b[A"), KeyName::up);
  EXPECT_TRUE(loadTerminfoKeys("").empty());
  EXPECT_TRUE(loadTerminfoKeys("../l/linux").empty());
  EXPECT_TRUE(loadTerminfoKeys("no-such-terminal-here").empty());
}

}  // namespace
}  // namespace twolist::host
