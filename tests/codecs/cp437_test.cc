#include "runtime/codecs/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

#include "runtime/codecs/utf8.h"

namespace twolist::codecs {
namespace {

// The one character of utf8; length is 0 when utf8 does not start with a valid one.
char32_t decodeOne(std::string_view utf8, std::size_t& length) {
  const Utf8Char c = decodeUtf8(utf8);
  length = c.state == Utf8Char::State::complete ? c.used : 0;
  return c.value;
}

TEST(Cp437Test, EveryByteIsOnePrintableGlyphOfOneCell) {
  // glibc's wcwidth tells the width a terminal gives a character (C.UTF-8 is always there).
  const bool haveWidths = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const std::string_view utf8 = utf8GlyphOf(byte);
    std::size_t length = 0;
    ASSERT_FALSE(utf8.empty()) << b;
    const char32_t c = decodeOne(utf8, length);
    EXPECT_EQ(length, utf8.size()) << b;
    EXPECT_EQ(c, glyphOf(byte)) << b;
    EXPECT_TRUE(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) << b << " is a control code";
    if (haveWidths) {
      EXPECT_EQ(wcwidth(static_cast<wchar_t>(c)), 1) << b;
    }
    const char standIn = asciiStandInOf(byte);
    EXPECT_TRUE(standIn >= 0x20 && standIn < 0x7F) << b;
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(Cp437Test, NamedGlyphsAndStandIns) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
    char standIn;
  };
  const Case cases[] = {
      {0x00, U' ', ' '}, {0x01, U'☺', 'o'}, {0x07, U'•', '*'}, {0x0A, U'◙', '*'}, {0x1A, U'→', '>'},
      {0x1B, U'←', '<'}, {0x20, U' ', ' '}, {'A', U'A', 'A'},  {'~', U'~', '~'},  {0x7F, U'⌂', '^'},
      {0x82, U'é', 'e'}, {0x9B, U'¢', 'c'}, {0xB3, U'│', '|'}, {0xBA, U'║', '|'}, {0xC4, U'─', '-'},
      {0xCD, U'═', '='}, {0xC9, U'╔', '+'}, {0xC5, U'┼', '+'}, {0xDB, U'█', '#'}, {0xE1, U'ß', 'B'},
      {0xFE, U'■', '#'}, {0xFF, U' ', ' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glyphOf(c.byte), c.glyph) << int{c.byte};
    EXPECT_EQ(asciiStandInOf(c.byte), c.standIn) << int{c.byte};
  }
  // The printable ASCII bytes stand for themselves.
  for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(asciiStandInOf(static_cast<std::uint8_t>(b)), b);
}

TEST(Cp437Test, TypedCharactersMapBackToTheirByte) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const std::uint8_t expected = (byte == 0x00 || byte == 0xFF) ? 0x20 : byte;  // drawn as blanks
    EXPECT_EQ(byteOfGlyph(glyphOf(byte)), expected) << b;
  }
  EXPECT_EQ(byteOfGlyph(U'\u00A0'), 0xFF);
  EXPECT_EQ(byteOfGlyph(U'€'), std::nullopt);
  EXPECT_EQ(byteOfGlyph(U'😀'), std::nullopt);
  EXPECT_EQ(byteOfGlyph(U'\t'), std::nullopt);  // a control code is not a glyph
  EXPECT_EQ(byteOfGlyph(U'\u0080'), std::nullopt);
}

// The PC's case map: the capital of each small letter that code page 437 holds both of; every
// other byte is its own capital.
TEST(Cp437Test, CapitalsOfTheLettersThatHaveOne) {
  const std::u32string smalls = U"abcdefghijklmnopqrstuvwxyzçüéäåæöñ";
  const std::u32string capitals = U"ABCDEFGHIJKLMNOPQRSTUVWXYZÇÜÉÄÅÆÖÑ";
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const std::size_t at = smalls.find(glyphOf(byte));
    const char32_t expected = at == std::u32string::npos ? glyphOf(byte) : capitals[at];
    EXPECT_EQ(glyphOf(capitalOf(byte)), expected) << b;
  }
  EXPECT_EQ(inCapitals("caf\x82 \xA4 \xA0 \xE1 z{"), "CAF\x90 \xA5 \xA0 \xE1 Z{");
}

}  // namespace
}  // namespace twolist::codecs
