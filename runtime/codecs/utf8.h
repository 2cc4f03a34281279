#pragma once
// The host's text codec: strict UTF-8 decoding, and the spelling of code page 437 names as host
// (UTF-8) names and back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace twolist::codecs {

// One UTF-8 character at the start of a byte sequence.
struct Utf8Char {
  // incomplete: the bytes end after a lead byte and the continuation bytes that followed it;
  // the value is judged only once all its bytes are there.
  enum class State { complete, incomplete, invalid } state = State::invalid;
  char32_t value = 0;  // the character, when complete
  // Bytes taken, at least 1. Where a continuation byte is due and another byte comes, the
  // sequence ends before that byte, which is left to start what follows.
  std::size_t used = 1;
};

// Decodes the character that bytes (not empty) begin with. Only the shortest form of a value
// up to U+10FFFF that is not a surrogate is complete: overlong forms, surrogates, larger values,
// continuation bytes without a lead and the bytes C0, C1 and F5 to FF are invalid.
Utf8Char decodeUtf8(std::span<const std::uint8_t> bytes);
Utf8Char decodeUtf8(std::string_view text);

// The code page 437 byte of a decoded character: nothing when it is not complete or the code page
// lacks it.
std::optional<std::uint8_t> cp437ByteOf(const Utf8Char& c);

// The code page 437 spelling of a host name, or nothing when the name is not valid UTF-8 or
// holds a character without a code page 437 byte.
std::optional<std::string> cp437NameOf(std::string_view hostName);

// The host spelling of a code page 437 name: bytes 0x20 to 0x7E as they are, 0xFF as the
// no-break space and every other byte as its glyph. cp437NameOf gives back every byte but 0x00.
std::string hostNameOf(std::string_view cp437Name);

}  // namespace twolist::codecs
