#pragma once
// Turns the bytes that a terminal sends for key presses into the keys of the line editor.
// Decoding is a pure function of the bytes read so far: reading and waiting are the caller's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/codecs/utf8.h"
#include "runtime/host/key.h"

namespace twolist::terminal {

// The decoder speaks the host's key vocabulary.
using host::Key;
using host::KeyName;

// The character that typed bytes beyond ASCII begin with, in the character set the terminal sends
// them in; its states and count are those the UTF-8 decoder gives.
using TypedCharacter = codecs::Utf8Char;
// Decodes the character at the start of bytes (not empty; the first byte is 0x80 or more).
using CharacterSet = std::function<TypedCharacter(std::span<const std::uint8_t>)>;

// A byte sequence that the terminal's own description assigns to a key.
struct KeySequence {
  std::string bytes;
  Key key;
};

// What a terminal sends in answer to a query rather than for a key press.
enum class TerminalAnswer : std::uint8_t {
  none,              // a key press
  cursorStyle,       // the status string of the cursor's style: "ESC P 1 $ r n SP q ESC \"
  otherStatus,       // any other status string, or a query the terminal refused
  deviceAttributes,  // the primary device attributes: "ESC [ ? ... c"
};

// One decoded key and how many of the given bytes it took (at least 1). An answer of the
// terminal is decoded whole, with key ignored, so that it never acts as a key.
struct DecodedKey {
  Key key;
  std::size_t used = 1;
  TerminalAnswer answer = TerminalAnswer::none;
  int cursorStyle = 0;  // the answer's n (DECSCUSR's parameter), for TerminalAnswer::cursorStyle
};

class KeyDecoder {
 public:
  struct Settings {
    std::uint8_t eraseByte = 127;  // the terminal's erase byte (VERASE): Backspace
    // Typed characters arrive as UTF-8; otherwise as characterSet decodes them, and without one
    // every byte from 0x80 on is refused.
    bool utf8 = true;
    // Sequences of the terminal's description that are tried before the common forms. Only
    // sequences that start with ESC and hold at least two bytes are used.
    std::vector<KeySequence> extra;
    CharacterSet characterSet;
  };

  KeyDecoder() = default;
  explicit KeyDecoder(Settings settings);

  // Decodes the first key of bytes. moreMayCome tells whether further bytes may still belong
  // to it (the short wait after an ESC has not run out). Returns nothing when more bytes are
  // needed to decide, which is only ever the case while moreMayCome is true; bytes empty also
  // gives nothing. An unknown escape sequence is taken whole and gives KeyName::ignored.
  // A status string (DCS "1 $ r" or "0 $ r" ... ST) is waited for while its bytes still fit
  // that form; bytes that leave the form, or stop short of it, decode as keys as before. An ESC
  // that begins no sequence is Esc by itself, whatever follows it.
  std::optional<DecodedKey> decode(std::span<const std::uint8_t> bytes, bool moreMayCome) const;

 private:
  std::optional<DecodedKey> decodeEscape(std::span<const std::uint8_t> bytes,
                                         bool moreMayCome) const;
  std::optional<DecodedKey> decodeCharacter(std::span<const std::uint8_t> bytes,
                                            bool moreMayCome) const;

  Settings settings_;
};

}  // namespace twolist::terminal
