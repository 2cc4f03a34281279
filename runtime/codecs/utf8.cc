/*
 * Decodes one UTF-8 character at a time and builds the conversions between host names and code
 * page 437 on that. The lead byte picks a row of a small table, which gives the sequence's length
 * and the bounds of its value. Name conversion steps on by the count of bytes each decoding used.
 */
#include "runtime/codecs/utf8.h"

#include <algorithm>
#include <iterator>

#include "runtime/codecs/cp437.h"

namespace twolist::codecs {
namespace {

// The lead bytes of a sequence of 2, 3 or 4 bytes: the value bits a lead byte gives, and the
// least value that needs the sequence's length (a smaller one is an overlong form).
struct LeadForm {
  std::uint8_t first;
  std::uint8_t last;
  std::size_t length;
  std::uint8_t valueBits;
  char32_t shortest;
};

// C0, C1 and F5 to FF are in no row, nor are the continuation bytes 80 to BF, so the lookup fails
// for them.
constexpr LeadForm kLeadForms[] = {
    {0xC2, 0xDF, 2, 0x1F, 0x80},
    {0xE0, 0xEF, 3, 0x0F, 0x800},
    {0xF0, 0xF4, 4, 0x07, 0x10000},
};

}  // namespace

Utf8Char decodeUtf8(std::span<const std::uint8_t> bytes) {
  Utf8Char c;
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) {
    c.state = Utf8Char::State::complete;
    c.value = lead;
    return c;
  }
  const LeadForm* const form =
      std::find_if(std::begin(kLeadForms), std::end(kLeadForms),
                   [lead](const LeadForm& f) { return lead >= f.first && lead <= f.last; });
  // The defaults stand: invalid, with one byte used, so a caller's loop still moves on.
  if (form == std::end(kLeadForms)) return c;
  c.value = lead & form->valueBits;
  std::size_t i = 1;
  for (; i < form->length && i < bytes.size(); ++i) {
    if ((bytes[i] & 0xC0u) != 0x80u) {
      c.used = i;
      return c;
    }
    // Each continuation byte adds six bits: C3 A9 starts as 3, then (3 << 6) | 0x29 gives 0xE9.
    c.value = (c.value << 6) | (bytes[i] & 0x3Fu);
  }
  c.used = i;
  if (i < form->length) {
    c.state = Utf8Char::State::incomplete;
    return c;
  }
  // These can be judged only on the whole value: E0 80 80 has a valid shape but gives 0, below the
  // 0x800 that three bytes need.
  const bool surrogate = c.value >= 0xD800 && c.value <= 0xDFFF;
  c.state = (c.value < form->shortest || c.value > 0x10FFFF || surrogate)
                ? Utf8Char::State::invalid
                : Utf8Char::State::complete;
  return c;
}

Utf8Char decodeUtf8(std::string_view text) {
  return decodeUtf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::optional<std::uint8_t> cp437ByteOf(const Utf8Char& c) {
  if (c.state != Utf8Char::State::complete) return std::nullopt;
  return byteOfGlyph(c.value);
}

std::optional<std::string> cp437NameOf(std::string_view hostName) {
  std::string spelled;
  for (std::size_t at = 0; at < hostName.size();) {
    const Utf8Char c = decodeUtf8(hostName.substr(at));
    const std::optional<std::uint8_t> b = cp437ByteOf(c);
    // One character without a byte fails the whole name; no partial spelling is returned.
    if (!b) return std::nullopt;
    spelled += static_cast<char>(*b);
    at += c.used;
  }
  return spelled;
}

std::string hostNameOf(std::string_view cp437Name) {
  std::string name;
  for (const char c : cp437Name) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x20 && b < 0x7F) {
      name += c;
    } else if (b == 0xFF) {
      name += "\xC2\xA0";  // the no-break space, which maps back to 0xFF
    } else {
      name += utf8GlyphOf(b);
    }
  }
  return name;
}

}  // namespace twolist::codecs
