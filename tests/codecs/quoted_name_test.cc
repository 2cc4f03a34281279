/*
 * Checks quotedName against one table of names in two ways: the exact text it gives, and the bytes
 * bash reads back from that text. The second test starts a real shell, so the host needs bash and
 * od.
 */
#include "runtime/codecs/quoted_name.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace twolist::codecs {
namespace {

struct Case {
  std::string name;
  std::string shown;
};

const Case kCases[] = {
    {"MYFILES.LST", "MYFILES.LST"},
    {"sub/BBS.LST", "sub/BBS.LST"},
    {"caf\xC3\xA9.gif", "caf\xC3\xA9.gif"},  // printable outside ASCII
    {"", "''"},
    {"a b.gif", "'a b.gif'"},
    {" a.gif", "' a.gif'"},
    {"it's", "'it'\\''s'"},
    {"$HOME*.gif", "'$HOME*.gif'"},
    {"~me", "'~me'"},
    {"\x1B[2J\x1B]0;PWNED\a.GIF", "$'\\033''[2J'$'\\033'']0;PWNED'$'\\007''.GIF'"},
    {"two\nlines", "'two'$'\\n''lines'"},
    {"back\rover", "'back'$'\\r''over'"},
    {"tab\t", "'tab'$'\\t'"},
    {"del\x7F", "'del'$'\\177'"},
    {"c1\xC2\x9B"
     "2J",
     "'c1'$'\\302\\233''2J'"},       // U+009B, a terminal's one-byte CSI
    {"\xFF.gif", "$'\\377''.gif'"},  // no UTF-8 character
    {"rtl\xE2\x80\xAEgif.exe", "'rtl'$'\\342\\200\\256''gif.exe'"},  // U+202E turns the text
};

TEST(QuotedNameTest, NamesAsMessagesShowThem) {
  for (const Case& c : kCases) {
    EXPECT_EQ(quotedName(c.name), c.shown) << c.name;
    // No raw control byte may reach a terminal. The cast keeps bytes from 0x80 up, as in é, from
    // counting as negative where char is signed.
    for (const char b : quotedName(c.name)) {
      const auto byte = static_cast<unsigned char>(b);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << c.name;
    }
  }
}

// What a user pastes into bash is the name again.
TEST(QuotedNameTest, BashReadsTheQuotedNameBack) {
  for (const Case& c : kCases) {
    const std::string script = "printf %s " + quotedName(c.name) + " | od -An -tx1";
    // Quoted a second time because popen's sh reads the command first: it strips this layer and
    // hands bash the script as one argument.
    const std::string command = "bash -c " + quotedName(script);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    ASSERT_NE(pipe, nullptr);
    std::string read;
    std::array<char, 256> chunk{};
    while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) {
      read.append(chunk.data(), n);
    }
    std::string expected;
    for (const char b : c.name) {
      // Room for a blank, two digits and the NUL: 'a' gives " 61", as od prints it.
      std::array<char, 4> hex{};
      std::snprintf(hex.data(), hex.size(), " %02x", static_cast<unsigned char>(b));
      expected += hex.data();
    }
    // od starts a new line after 16 bytes; a newline in the name itself arrives as " 0a" and
    // stays.
    std::erase(read, '\n');
    EXPECT_EQ(read, expected) << c.name;
  }
}

}  // namespace
}  // namespace twolist::codecs
