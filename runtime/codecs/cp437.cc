#include "runtime/codecs/cp437.h"

#include <array>
#include <cstddef>

namespace twolist::codecs {
namespace {

// Bytes 0x00 to 0x1F, as the PC's character generator draws them.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Bytes 0x80 to 0xFF (0xFF, the no-break space, is drawn as a plain blank).
constexpr std::array<char32_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,  // F8
};

// Stand-ins for 0x00 to 0x1F and 0x80 to 0xFF, in the same order as the glyph tables.
constexpr std::string_view kLowStandIns = " oo******o******><|!PS_|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--24!<>"   // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0
    "+++++++++++#####"   // D0
    "aBGpSsutFOOd8oen"   // E0
    "=+><()/~o..vn2# ";  // F0

constexpr char32_t glyphFor(std::uint8_t b) {
  if (b < 0x20) return kLowGlyphs[b];
  if (b == 0x7F) return 0x2302;
  if (b < 0x80) return b;
  return kHighGlyphs[static_cast<std::size_t>(b - 0x80)];
}

struct Utf8Glyph {
  std::array<char, 4> bytes{};
  std::size_t size = 0;
};

constexpr Utf8Glyph encodeUtf8(char32_t c) {
  Utf8Glyph g;
  if (c < 0x80) {
    g.bytes[0] = static_cast<char>(c);
    g.size = 1;
  } else if (c < 0x800) {
    g.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    g.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    g.size = 2;
  } else {
    g.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    g.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    g.size = 3;
  }
  return g;
}

constexpr std::array<Utf8Glyph, 256> makeUtf8Table() {
  std::array<Utf8Glyph, 256> table{};
  for (std::size_t b = 0; b < 256; ++b)
    table[b] = encodeUtf8(glyphFor(static_cast<std::uint8_t>(b)));
  return table;
}

constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = makeUtf8Table();

static_assert(kLowStandIns.size() == 32 && kHighStandIns.size() == 128);

// The small letters from 0x80 on that code page 437 has a capital for, and those capitals.
constexpr std::string_view kSmallAccented = "\x81\x82\x84\x86\x87\x91\x94\xA4";
constexpr std::string_view kCapitalAccented = "\x9A\x90\x8E\x8F\x80\x92\x99\xA5";
static_assert(kSmallAccented.size() == kCapitalAccented.size());

}  // namespace

char32_t glyphOf(std::uint8_t b) { return glyphFor(b); }

std::string_view utf8GlyphOf(std::uint8_t b) {
  const Utf8Glyph& g = kUtf8Glyphs[b];
  return {g.bytes.data(), g.size};
}

char asciiStandInOf(std::uint8_t b) {
  if (b < 0x20) return kLowStandIns[b];
  if (b == 0x7F) return '^';
  if (b < 0x80) return static_cast<char>(b);
  return kHighStandIns[static_cast<std::size_t>(b - 0x80)];
}

std::optional<std::uint8_t> byteOfGlyph(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  if (c == 0x00A0) return std::uint8_t{0xFF};
  // Typed characters are rare, so a plain search of the 256 glyphs is enough.
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    if (byte != 0x20 && byte != 0xFF && glyphFor(byte) == c) return byte;
  }
  return std::nullopt;
}

std::uint8_t capitalOf(std::uint8_t b) {
  if (b >= 'a' && b <= 'z') return static_cast<std::uint8_t>(b - 'a' + 'A');
  if (b < 0x80) return b;
  const std::size_t at = kSmallAccented.find(static_cast<char>(b));
  return at == std::string_view::npos ? b : static_cast<std::uint8_t>(kCapitalAccented[at]);
}

std::string inCapitals(std::string_view cp437Text) {
  std::string capitals(cp437Text);
  for (char& c : capitals) c = static_cast<char>(capitalOf(static_cast<std::uint8_t>(c)));
  return capitals;
}

}  // namespace twolist::codecs
