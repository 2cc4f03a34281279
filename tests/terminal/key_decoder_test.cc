#include "runtime/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace twolist::terminal {
namespace {

enum class Setup { standard, eraseIs8, ascii, withTerminfo };

KeyDecoder decoderFor(Setup setup) {
  switch (setup) {
    case Setup::standard: return KeyDecoder(KeyDecoder::Settings{});
    case Setup::eraseIs8: return KeyDecoder(KeyDecoder::Settings{8, true, {}});
    case Setup::ascii: return KeyDecoder(KeyDecoder::Settings{127, false, {}});
    case Setup::withTerminfo:
      // As a terminal description might give them: a form the common ones lack, one that
      // overrides a common form, and entries that are not escape sequences (never used).
      return KeyDecoder(KeyDecoder::Settings{127,
                                             true,
                                             {{"\x1b[M", Key::named(KeyName::function, 1)},
                                              {"\x1b[1~", Key::named(KeyName::insert)},
                                              {"\x1b[30~", Key::named(KeyName::end)},
                                              {"\x08", Key::named(KeyName::left)},
                                              {"\x1b", Key::named(KeyName::home)}}});
  }
  return KeyDecoder{};
}

constexpr Key named(KeyName n, std::uint8_t b = 0) { return Key::named(n, b); }
constexpr Key byte(std::uint8_t b) { return Key::ofByte(b); }

struct DecodeCase {
  std::string bytes;
  bool moreMayCome;
  std::optional<Key> key;  // nothing: more bytes needed
  std::size_t used;
  Setup setup = Setup::standard;
};

std::string describe(const DecodeCase& c) {
  std::string s;
  for (const char ch : c.bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1B) {
      s += "ESC ";
    } else if (b >= 0x21 && b < 0x7F) {
      s += static_cast<char>(b);
      s += ' ';
    } else {
      s += "\\x" + std::to_string(b) + ' ';
    }
  }
  return s + (c.moreMayCome ? "(more may come)" : "(no more)");
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Whether more bytes may come after those of a case, or none will.
constexpr bool more = true;
constexpr bool last = false;

const std::vector<DecodeCase> kDecodeCases = {
    // Plain bytes.
    {"a", more, byte('a'), 1},
    {"\r", more, byte(13), 1},
    {"\x03", more, byte(3), 1},
    {"\t", more, byte(9), 1},
    {"\x08", more, byte(8), 1},
    {"\x7f", more, byte(8), 1},                     // the erase byte is Backspace
    {"\x7f", more, byte(127), 1, Setup::eraseIs8},  // ... and 127 is typed when it is not
    {"\x08", more, byte(8), 1, Setup::eraseIs8},
    {std::string("\0", 1), more, named(KeyName::ctrl2), 1},
    {"ab", more, byte('a'), 1},
    // Esc alone is only known when nothing more may come.
    {"\x1b", more, std::nullopt, 0},
    {"\x1b", last, byte(27), 1},
    {"\x1b\x1b", more, std::nullopt, 0},
    {"\x1b\x1b", last, byte(27), 1},
    {"\x1b\x1bx", more, byte(27), 1},
    // Cursor keys, CSI and SS3.
    {"\x1b[A", more, named(KeyName::up), 3},
    {"\x1b[B", more, named(KeyName::down), 3},
    {"\x1b[C", more, named(KeyName::right), 3},
    {"\x1b[D", more, named(KeyName::left), 3},
    {"\x1bOA", more, named(KeyName::up), 3},
    {"\x1bOD", more, named(KeyName::left), 3},
    {"\x1b[Dx", more, named(KeyName::left), 3},
    {"\x1b[", more, std::nullopt, 0},
    {"\x1b[1;5", more, std::nullopt, 0},
    // Home and End in all their forms.
    {"\x1b[H", more, named(KeyName::home), 3},
    {"\x1b[F", more, named(KeyName::end), 3},
    {"\x1bOH", more, named(KeyName::home), 3},
    {"\x1bOF", more, named(KeyName::end), 3},
    {"\x1b[1~", more, named(KeyName::home), 4},
    {"\x1b[4~", more, named(KeyName::end), 4},
    {"\x1b[7~", more, named(KeyName::home), 4},
    {"\x1b[8~", more, named(KeyName::end), 4},
    // Ins, Del, PgUp, PgDn.
    {"\x1b[2~", more, named(KeyName::insert), 4},
    {"\x1b[3~", more, named(KeyName::del), 4},
    {"\x1b[5~", more, named(KeyName::pageUp), 4},
    {"\x1b[6~", more, named(KeyName::pageDown), 4},
    // F1 to F12.
    {"\x1bOP", more, named(KeyName::function, 1), 3},
    {"\x1bOS", more, named(KeyName::function, 4), 3},
    {"\x1b[11~", more, named(KeyName::function, 1), 5},
    {"\x1b[14~", more, named(KeyName::function, 4), 5},
    {"\x1b[15~", more, named(KeyName::function, 5), 5},
    {"\x1b[17~", more, named(KeyName::function, 6), 5},
    {"\x1b[21~", more, named(KeyName::function, 10), 5},
    {"\x1b[23~", more, named(KeyName::function, 11), 5},
    {"\x1b[24~", more, named(KeyName::function, 12), 5},
    {"\x1b[[A", more, named(KeyName::function, 1), 4},
    {"\x1b[[E", more, named(KeyName::function, 5), 4},
    {"\x1b[[", more, std::nullopt, 0},
    {"\x1b[2", more, std::nullopt, 0},
    // Shift-Tab.
    {"\x1b[Z", more, named(KeyName::shiftTab), 3},
    // Ctrl with the cursor keys (xterm's modifier parameter, rxvt's own forms).
    {"\x1b[1;5D", more, named(KeyName::ctrlLeft), 6},
    {"\x1b[1;5C", more, named(KeyName::ctrlRight), 6},
    {"\x1b[1;5A", more, named(KeyName::ctrlUp), 6},
    {"\x1b[1;5B", more, named(KeyName::ctrlDown), 6},
    {"\x1b[1;5H", more, named(KeyName::ctrlHome), 6},
    {"\x1b[1;5F", more, named(KeyName::ctrlEnd), 6},
    {"\x1b[5;5~", more, named(KeyName::ctrlPageUp), 6},
    {"\x1b[6;5~", more, named(KeyName::ctrlPageDown), 6},
    {"\x1b[7^", more, named(KeyName::ctrlHome), 4},
    {"\x1b[8^", more, named(KeyName::ctrlEnd), 4},
    {"\x1bOd", more, named(KeyName::ctrlLeft), 3},
    {"\x1bOc", more, named(KeyName::ctrlRight), 3},
    // Shift with a cursor key is the plain key, as on a PC keyboard; Ctrl+Shift is Ctrl.
    {"\x1b[1;2D", more, named(KeyName::left), 6},
    {"\x1b[1;6D", more, named(KeyName::ctrlLeft), 6},
    {"\x1b[3;2~", more, named(KeyName::del), 6},
    {"\x1b[2$", more, named(KeyName::insert), 4},
    {"\x1b[a", more, named(KeyName::up), 3},
    {"\x1b[5@", more, named(KeyName::ctrlPageUp), 4},
    // Other modifiers on cursor keys are ignored, whole.
    {"\x1b[1;3C", more, named(KeyName::ignored), 6},
    {"\x1b[3;5~", more, named(KeyName::ignored), 6},
    // Function keys with any modifier.
    {"\x1b[1;2P", more, named(KeyName::modifiedFunction, 1), 6},
    {"\x1b[15;5~", more, named(KeyName::modifiedFunction, 5), 7},
    {"\x1b[24;3~", more, named(KeyName::modifiedFunction, 12), 7},
    {"\x1bO5P", more, named(KeyName::modifiedFunction, 1), 4},
    {"\x1b[11^", more, named(KeyName::modifiedFunction, 1), 5},
    {"\x1b[25~", more, named(KeyName::modifiedFunction, 13), 5},
    // Alt with a letter, a digit, minus or equals.
    {"\x1bx", more, named(KeyName::alt, 'x'), 2},
    {"\x1bX", more, named(KeyName::alt, 'X'), 2},
    {"\x1b"
     "5",
     more, named(KeyName::alt, '5'), 2},
    {"\x1b-", more, named(KeyName::alt, '-'), 2},
    {"\x1b=", more, named(KeyName::alt, '='), 2},
    {"\x1bO", last, named(KeyName::alt, 'O'), 2},
    {"\x1bO", more, std::nullopt, 0},
    // Other Alt keys and unknown sequences are ignored and taken whole.
    {"\x1b\r", more, named(KeyName::ignored), 2},
    {"\x1b[", last, named(KeyName::ignored), 2},
    {"\x1b[1;5", last, named(KeyName::ignored), 5},
    {"\x1b[E", more, named(KeyName::ignored), 3},
    {"\x1b[99~", more, named(KeyName::ignored), 5},
    {"\x1b[<0;3;4M", more, named(KeyName::ignored), 9},
    {"\x1b[?1;2c", more, named(KeyName::ignored), 7},
    {"\x1b[12 q", more, named(KeyName::ignored), 6},
    {"\x1b[1\r", more, named(KeyName::ignored), 3},    // cut short: the CR is the next key
    {"\x1b\x1b[A", more, named(KeyName::ignored), 4},  // rxvt's Alt-Up
    {"\x1b\x1b[", more, std::nullopt, 0},
    // A final byte must come among the first 32 bytes; else those 32 are garbage, not a key,
    // and what follows them is read afresh, however the reads split the bytes.
    {"\x1b[" + std::string(28, '0') + "1~", more, named(KeyName::home), 32},
    {"\x1b[" + std::string(29, '0') + "1~", more, named(KeyName::ignored), 32},
    {"\x1b[" + std::string(40, '1'), more, named(KeyName::ignored), 32},
    {"\x1b[" + std::string(30, '1'), more, named(KeyName::ignored), 32},
    {"\x1b[" + std::string(29, '1'), more, std::nullopt, 0},
    {"\x1b[" + std::string(29, '1'), last, named(KeyName::ignored), 31},
    {"\x1b[1;" + std::string(29, ' ') + "q", more, named(KeyName::ignored), 32},
    {"\x1b\x1b[" + std::string(40, '1'), more, named(KeyName::ignored), 33},
    {"\x1b\xc3\xa9", more, named(KeyName::ignored), 3},
    // Typed characters beyond ASCII: their code page 437 byte, or refused.
    {"\xc3\xa9", more, byte(0x82), 2},                   // e acute
    {"\xe2\x95\x94", more, byte(0xC9), 3},               // a box corner
    {"\xe2\x98\xba", more, byte(0x01), 3},               // the smiling face
    {"\xc2\xa0", more, byte(0xFF), 2},                   // no-break space
    {"\xe2\x82\xac", more, named(KeyName::refused), 3},  // the euro sign has no byte
    {"\xf0\x9f\x98\x80", more, named(KeyName::refused), 4},
    {"\xe2\x95", more, std::nullopt, 0},
    {"\xe2\x95", last, named(KeyName::refused), 2},
    {"\xe2"
     "a",
     more, named(KeyName::refused), 1},  // broken: 'a' is the next key
    {"\x80", more, named(KeyName::refused), 1},
    {"\xe0\x80\x80", more, named(KeyName::refused), 3},  // overlong
    {"\xc0\x81", more, named(KeyName::refused), 1},      // never a lead byte
    {"\xed\xa0\x80", more, named(KeyName::refused), 3},  // a surrogate
    {"\xc3\xa9", more, named(KeyName::refused), 1, Setup::ascii},
    {"\xe9", more, named(KeyName::refused), 1, Setup::ascii},
    {"\x1b[A", more, named(KeyName::up), 3, Setup::ascii},
    // The terminal's own sequences add forms and win where they differ.
    {"\x1b[M", more, named(KeyName::function, 1), 3, Setup::withTerminfo},
    {"\x1b[1~", more, named(KeyName::insert), 4, Setup::withTerminfo},
    {"\x1b[3", more, std::nullopt, 0, Setup::withTerminfo},
    {"\x1b[30~", more, named(KeyName::end), 5, Setup::withTerminfo},
    {"\x1b[A", more, named(KeyName::up), 3, Setup::withTerminfo},
    {"\x08", more, byte(8), 1, Setup::withTerminfo},
    {"\x1b", last, byte(27), 1, Setup::withTerminfo},
    {"\x1b[M", more, named(KeyName::ignored), 3},  // without them, not a key
};

TEST(KeyDecoderTest, DecodesTheKeysOfTheLineEditor) {
  for (const DecodeCase& c : kDecodeCases) {
    const KeyDecoder decoder = decoderFor(c.setup);
    const std::optional<DecodedKey> decoded = decoder.decode(bytesOf(c.bytes), c.moreMayCome);
    if (!c.key) {
      EXPECT_FALSE(decoded.has_value()) << describe(c);
      continue;
    }
    if (!decoded) {
      ADD_FAILURE() << describe(c) << ": needs more bytes";
      continue;
    }
    EXPECT_EQ(decoded->key.name, c.key->name) << describe(c);
    EXPECT_EQ(decoded->key.byte, c.key->byte) << describe(c);
    EXPECT_EQ(decoded->used, c.used) << describe(c);
  }
}

// The terminal's answers to the cursor's shape query are taken whole and never act as keys;
// bytes that only begin like one decode as the keys they are.
TEST(KeyDecoderTest, TakesTheTerminalsAnswersWhole) {
  struct AnswerCase {
    std::string bytes;
    bool moreMayCome;
    std::optional<TerminalAnswer> answer;  // nothing: more bytes needed
    std::size_t used = 0;
    int cursorStyle = 0;
    Key key = named(KeyName::ignored);
  };
  constexpr std::string_view kXtermAttributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  const AnswerCase cases[] = {
      {"\x1bP1$r2 q\x1b\\", more, TerminalAnswer::cursorStyle, 10, 2},
      {"\x1bP1$r6 q\x1b\\typed", more, TerminalAnswer::cursorStyle, 10, 6},
      {"\x1bP0$r12 q\x1b\\", last, TerminalAnswer::cursorStyle, 11, 12},  // either status digit
      {"\x1bP0$r\x1b\\", more, TerminalAnswer::otherStatus, 7},           // the query was refused
      {"\x1bP1$r0m\x1b\\", more, TerminalAnswer::otherStatus, 9},         // another setting
      {"\x1b[?62;22c", more, TerminalAnswer::deviceAttributes, 9},
      {"\x1b[?1;2c", last, TerminalAnswer::deviceAttributes, 7},
      {std::string(kXtermAttributes), more, TerminalAnswer::deviceAttributes, 35},  // long
      {std::string(kXtermAttributes.substr(0, 34)), more, std::nullopt},
      // Still on its way: waited for while more may come.
      {"\x1bP", more, std::nullopt},
      {"\x1bP1$r2 q", more, std::nullopt},
      {"\x1bP1$r2 q\x1b", more, std::nullopt},
      // Not an answer after all: the keys they are, as before.
      {"\x1bP", last, TerminalAnswer::none, 2, 0, named(KeyName::alt, 'P')},
      {"\x1bP1$r2 q", last, TerminalAnswer::none, 2, 0, named(KeyName::alt, 'P')},
      {"\x1bPa", more, TerminalAnswer::none, 2, 0, named(KeyName::alt, 'P')},
      {"\x1bP1$r2 q\x1bx", more, TerminalAnswer::none, 2, 0, named(KeyName::alt, 'P')},
      {"\x1bP1$r2\r", more, TerminalAnswer::none, 2, 0, named(KeyName::alt, 'P')},
      {"\x1bP1$r" + std::string(40, 'x'), more, TerminalAnswer::none, 2, 0,
       named(KeyName::alt, 'P')},
      {"\x1b[>0;95;0c", more, TerminalAnswer::none, 10},  // secondary attributes: never asked
  };
  const KeyDecoder decoder;
  for (const AnswerCase& c : cases) {
    const DecodeCase shown{c.bytes, c.moreMayCome, std::nullopt, 0};
    const std::optional<DecodedKey> decoded = decoder.decode(bytesOf(c.bytes), c.moreMayCome);
    if (!c.answer) {
      EXPECT_FALSE(decoded.has_value()) << describe(shown);
      continue;
    }
    ASSERT_TRUE(decoded.has_value()) << describe(shown);
    EXPECT_EQ(decoded->answer, *c.answer) << describe(shown);
    EXPECT_EQ(decoded->used, c.used) << describe(shown);
    EXPECT_EQ(decoded->key, c.key) << describe(shown);
    if (c.answer == TerminalAnswer::cursorStyle) {
      EXPECT_EQ(decoded->cursorStyle, c.cursorStyle) << describe(shown);
    }
  }
}

// The terminal decodes what it has read so far, with more to come: a key decided on the first
// bytes of a case must be the case's own key, or the keys would depend on where reads split.
TEST(KeyDecoderTest, DecidesTheSameKeyOnEveryPrefixThatDecides) {
  for (const DecodeCase& c : kDecodeCases) {
    if (!c.moreMayCome || !c.key) continue;
    const KeyDecoder decoder = decoderFor(c.setup);
    const std::span<const std::uint8_t> bytes = bytesOf(c.bytes);
    for (std::size_t n = 1; n < bytes.size(); ++n) {
      const std::optional<DecodedKey> decoded = decoder.decode(bytes.first(n), true);
      if (!decoded) continue;
      EXPECT_EQ(decoded->key, *c.key) << describe(c) << " decided on " << n << " bytes";
      EXPECT_EQ(decoded->used, c.used) << describe(c) << " decided on " << n << " bytes";
    }
  }
}

// Every byte string decodes to a key that takes at least one byte once nothing more may come,
// so a reader never stalls on what the terminal sent.
TEST(KeyDecoderTest, AlwaysTakesAKeyWhenNoMoreMayCome) {
  const KeyDecoder decoder;
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; second += 3) {
      const std::uint8_t bytes[] = {0x1B, static_cast<std::uint8_t>(first),
                                    static_cast<std::uint8_t>(second)};
      for (std::size_t n = 1; n <= 3; ++n) {
        const auto decoded = decoder.decode(std::span(bytes, n), false);
        ASSERT_TRUE(decoded.has_value()) << first << " " << second << " " << n;
        ASSERT_GE(decoded->used, 1u);
        ASSERT_LE(decoded->used, n);
        const auto plain = decoder.decode(std::span(bytes + 1, n == 1 ? 1 : n - 1), false);
        ASSERT_TRUE(plain.has_value());
        ASSERT_GE(plain->used, 1u);
      }
    }
  }
  EXPECT_FALSE(decoder.decode({}, true).has_value());
}

}  // namespace
}  // namespace twolist::terminal
