#pragma once
// Code page 437: the glyph that each cell byte shows, and the byte that a typed character gives.
// Every glyph is one cell wide and none is a control code, so any byte may be drawn as it is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace twolist::codecs {

// The Unicode character drawn for byte b. 0x00, 0x20 and 0xFF are all drawn as U+0020.
char32_t glyphOf(std::uint8_t b);

// glyphOf(b) encoded as UTF-8 (1 to 3 bytes).
std::string_view utf8GlyphOf(std::uint8_t b);

// A printable ASCII character (0x20 to 0x7E) that stands in for b where the terminal cannot
// show UTF-8: the ASCII bytes as themselves, box pieces as + - | =, letters without accents.
char asciiStandInOf(std::uint8_t b);

// The byte whose glyph is c (U+0020 gives 0x20, U+00A0 gives 0xFF), or nothing when code page
// 437 has no such glyph. byteOfGlyph(glyphOf(b)) == b for every b but the blanks 0x00 and 0xFF.
std::optional<std::uint8_t> byteOfGlyph(char32_t c);

// The capital of a letter as the PC's case map for code page 437 has it: a to z, and the eight
// small letters that the code page has a capital for (0x82 é as 0x90 É, 0xA4 ñ as 0xA5 Ñ, ...).
// Every other byte, an accented letter without a capital among them, is its own capital.
std::uint8_t capitalOf(std::uint8_t b);
std::string inCapitals(std::string_view cp437Text);

}  // namespace twolist::codecs
