#include "runtime/channels/file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/codecs/utf8.h"
#include "runtime/errors/run_time_error.h"
#include "tests/support/raised_error.h"

namespace twolist {
namespace {

using fakes::errorOf;
using fakes::failsWith;

// The normalised path, or what failsWith gives for its error.
std::string normalised(std::string_view name) {
  try {
    return normaliseName(name);
  } catch (const RunTimeError& error) {
    return failsWith(error.number);
  }
}

TEST(NormaliseName, GivesTheFullUpperCasePath) {
  struct Case {
    std::string_view name;
    std::string_view path;
  };
  const Case cases[] = {
      {"ul.dat", "C:\\UL.DAT"},
      {"UL.DAT", "C:\\UL.DAT"},
      {".\\UL.DAT", "C:\\UL.DAT"},
      {"C:UL.DAT", "C:\\UL.DAT"},
      {"c:ul.dat", "C:\\UL.DAT"},
      {"\\UL.DAT", "C:\\UL.DAT"},
      {"C:\\UL.DAT", "C:\\UL.DAT"},
      {"./ul.dat", "C:\\UL.DAT"},
      {"/ul.dat", "C:/UL.DAT"},  // a slash stays a slash
      {"sub\\a.lst", "C:\\SUB\\A.LST"},
      {"sub/a.lst", "C:\\SUB/A.LST"},
      {"sub\\..\\ul.dat", "C:\\UL.DAT"},
      {"a\\b\\..\\..\\ul.dat", "C:\\UL.DAT"},
      {"sub\\.\\a.lst", "C:\\SUB\\A.LST"},
      {"LIST1.TXT\\.", "C:\\LIST1.TXT"},  // a last "." takes the separator before it
      {"sub/.", "C:\\SUB"},
      {"C:\\.", "C:\\"},  // but not the root's own
      {".", "C:\\"},
      {"/.", "C:/"},
      {"sub\\", "C:\\SUB\\"},
      {"sub\\..", "C:\\"},
      {"", "C:\\"},
      {"C:", "C:\\"},
      {"ABCDEFGHIJ", "C:\\ABCDEFGH.IJ"},
      {"ABCDEFGH.IJKL", "C:\\ABCDEFGH.IJK"},
      {"ABCDEFGHIJKLM", "C:\\ABCDEFGH.IJK"},
      {"abcdefghij\\x", "C:\\ABCDEFGH.IJ\\X"},
      {"ABC.", "C:\\ABC."},
      {" a b .t x", "C:\\ A B .T X"},         // blanks are ordinary bytes
      {"caf\x82.txt", "C:\\CAF\x82.TXT"},     // only a to z change case
      {"*\\a", "C:\\*\\A"},                   // a pattern only matters in the last component
      {"ABCDEFGH.TXT*", "C:\\ABCDEFGH.TXT"},  // a dropped * marks nothing
      {"D:\\ul.dat", "D:\\UL.DAT"},           // rooted: the drive is checked at the open
  };
  for (const Case& c : cases) EXPECT_EQ(normalised(c.name), c.path) << c.name;
}

TEST(NormaliseName, RefusesNamesThatBreakTheRules) {
  struct Case {
    std::string_view name;
    ErrorNumber error;
  };
  const Case cases[] = {
      {"ABCDEFGHIJ.TXT", kBadFileName},  // the 9th byte already began the extension
      {"A.B.C", kBadFileName},
      {"FOO?.TXT", kBadFileName},
      {"sub\\*.txt", kBadFileName},
      {"ABCDEFGH.TX*Y", kBadFileName},  // the * is kept, the Y dropped
      {"FOO?\\.", kBadFileName},        // a detour leaves the pattern last
      {"a*\\b\\..\\.", kBadFileName},
      {"FO|O", kBadFileName},
      {"A\x01"
       "B",
       kBadFileName},
      {"A\"B", kBadFileName},
      {"A+B", kBadFileName},
      {"A,B", kBadFileName},
      {"AB:C", kBadFileName},
      {"A;B", kBadFileName},
      {"A<B", kBadFileName},
      {"A=B", kBadFileName},
      {"A>B", kBadFileName},
      {"A[B", kBadFileName},
      {"A]B", kBadFileName},
      {"..", kBadFileName},  // above the root
      {"sub\\..\\..\\x", kBadFileName},
      {"..\\x", kBadFileName},
      {".x", kBadFileName},
      {"..x", kBadFileName},
      {"...", kBadFileName},
      {"sub\\.profile", kBadFileName},
      {"D:ul.dat", kDeviceUnavailable},  // no current directory on any other drive
      {"d:", kDeviceUnavailable},
      {"D:FO|O", kDeviceUnavailable},  // the drive is looked at first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalised(c.name), failsWith(c.error)) << c.name;
  }
}

TEST(NormaliseName, LimitsThePathTo129Bytes) {
  std::string directories;  // "C:\" and these make 120 bytes
  for (int i = 0; i < 13; ++i) directories += "ABCDEFGH\\";
  EXPECT_EQ(normalised(directories + "ABCDEFG.I"), "C:\\" + directories + "ABCDEFG.I");
  EXPECT_EQ(normalised(directories + "ABCDEFGH.I"), failsWith(kBadFileName));
  EXPECT_EQ(normalised(directories + "ABCDEFGHI"), failsWith(kBadFileName));
  // Bytes that are dropped do not count, nor do detours that are removed.
  EXPECT_EQ(normalised(directories + "ABCDE.IJKLMNOP"), "C:\\" + directories + "ABCDE.IJK");
  EXPECT_EQ(normalised(".\\" + directories + "ABCDEFG.I"), "C:\\" + directories + "ABCDEFG.I");
}

TEST(IsDeviceWord, NeedsTheWordAndItsColon) {
  struct Case {
    std::string_view name;
    bool device;
  };
  const Case cases[] = {
      {"KYBD:", true},  {"scrn:", true},     {"Cons:", true},   {"COM1:", true},
      {"COM2:x", true}, {"LPT1:", true},     {"LPT2:", true},   {"lpt3:", true},
      {"PIPE:", true},  {"pipe:sort", true}, {"PIPE", false},   {"PIPE.TXT", false},
      {"COM3:", false}, {"LPT1", false},     {"XPIPE:", false}, {"CON:", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isDeviceWord(c.name), c.device) << c.name;
}

TEST(IsPlainComponent, AcceptsOnlyNamesTheNormalisationKeeps) {
  struct Case {
    std::string_view name;
    bool plain;
  };
  const Case cases[] = {
      {"UL.DAT", true},     {"ABCDEFGH.IJK", true}, {"A", true},
      {"A B", true},        {"CAF\x82.TXT", true},  {"ABC.", true},
      {"ABCDEFGHI", false}, {"A.TEXT", false},      {"A.B.C", false},
      {".PROFILE", false},  {".", false},           {"..", false},
      {"A*", false},        {"A?", false},          {"A\\B", false},
      {"A/B", false},       {"A+B", false},         {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPlainComponent(c.name), c.plain) << c.name;
}

// A name is looked up and created on the host under hostNameOf of its components, and host
// entries are read back with cp437NameOf: every byte that a name may hold must survive both.
TEST(HostNameOf, GivesBackEveryByteThatANameMayHold) {
  int admitted = 0;
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    // The byte in the middle of a directory's name: a colon there is no drive's.
    if (errorOf([&] { normaliseName("AB" + byte + "\\C"); }) != 0) continue;
    ++admitted;
    EXPECT_EQ(codecs::cp437NameOf(codecs::hostNameOf(byte)), byte) << "byte " << b;
  }
  EXPECT_EQ(admitted, 256 - 32 - 11);  // all but the control bytes and the 11 forbidden ones
}

}  // namespace
}  // namespace twolist
