#include "runtime/codecs/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace twolist::codecs {
namespace {

using State = Utf8Char::State;

TEST(DecodeUtf8, TakesOnlyTheShortestFormOfAUnicodeValue) {
  struct Case {
    std::string_view bytes;
    State state;
    std::size_t used;
    char32_t value = 0;  // checked when complete
  };
  const Case cases[] = {
      {"A", State::complete, 1, U'A'},
      {"\x7F", State::complete, 1, 0x7F},
      {"\xC2\x80", State::complete, 2, 0x80},
      {"\xC3\xA9x", State::complete, 2, 0xE9},  // only the first character
      {"\xDF\xBF", State::complete, 2, 0x7FF},
      {"\xE0\xA0\x80", State::complete, 3, 0x800},
      {"\xED\x9F\xBF", State::complete, 3, 0xD7FF},
      {"\xEE\x80\x80", State::complete, 3, 0xE000},
      {"\xF0\x90\x80\x80", State::complete, 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", State::complete, 4, 0x10FFFF},
      // Overlong forms.
      {"\xC0\x80", State::invalid, 1},
      {"\xC1\x81", State::invalid, 1},
      {"\xE0\x81\x81", State::invalid, 3},
      {"\xE0\x9F\xBF", State::invalid, 3},
      {"\xF0\x8F\xBF\xBF", State::invalid, 4},
      // Surrogates, and values above U+10FFFF.
      {"\xED\xA0\x80", State::invalid, 3},
      {"\xED\xBF\xBF", State::invalid, 3},
      {"\xF4\x90\x80\x80", State::invalid, 4},
      {"\xF5\x80\x80\x80", State::invalid, 1},
      // Stray bytes: continuations without a lead, bytes that never lead.
      {"\x80", State::invalid, 1},
      {"\xBF"
       "A",
       State::invalid, 1},
      {"\xF8\x88\x80\x80\x80", State::invalid, 1},
      {"\xFF", State::invalid, 1},
      // A character cut short by another byte leaves that byte; one cut by the end may go on.
      {"\xE2"
       "A",
       State::invalid, 1},
      {"\xE2\x82"
       "A",
       State::invalid, 2},
      {"\xE2\x82\xC3\xA9", State::invalid, 2},
      {"\xC3", State::incomplete, 1},
      {"\xF0\x9F\x98", State::incomplete, 3},
  };
  for (const Case& c : cases) {
    const Utf8Char got = decodeUtf8(c.bytes);
    const std::string shown = testing::PrintToString(c.bytes);
    EXPECT_EQ(got.state, c.state) << shown;
    EXPECT_EQ(got.used, c.used) << shown;
    if (c.state == State::complete) {
      EXPECT_EQ(got.value, c.value) << shown;
    }
  }
}

TEST(Cp437NameOf, SpellsOnlyValidUtf8WithCodePage437Glyphs) {
  struct Case {
    std::string_view hostName;
    std::optional<std::string> spelled;
  };
  const Case cases[] = {
      {"ul.dat", "ul.dat"},
      {"caf\xC3\xA9.txt", "caf\x82.txt"},
      {"\xE2\x8C\x82\xC2\xA0", "\x7F\xFF"},  // the house glyph and the no-break space
      {"", ""},
      {"\xC1\x81.LST", std::nullopt},      // an overlong 'A'
      {"A\x81.LST", std::nullopt},         // a stray byte
      {"caf\xE9.txt", std::nullopt},       // a byte of another code page
      {"A\xC3", std::nullopt},             // cut short by the end of the name
      {"\xED\xA0\x80", std::nullopt},      // a surrogate
      {"A\x7F", std::nullopt},             // a raw DEL: 0x7F is spelled by its glyph
      {"snow\xE2\x98\x83", std::nullopt},  // no code page 437 byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437NameOf(c.hostName), c.spelled) << testing::PrintToString(c.hostName);
  }
}

}  // namespace
}  // namespace twolist::codecs
