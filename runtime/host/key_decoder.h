#pragma once
// Turns the bytes that a terminal sends for key presses into the keys of the line editor.
// Decoding is a pure function of the bytes read so far: reading and waiting are the caller's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/host/key.h"

namespace twolist::host {

// A byte sequence that the terminal's own description assigns to a key.
struct KeySequence {
  std::string bytes;
  Key key;
};

// One decoded key and how many of the given bytes it took (at least 1).
struct DecodedKey {
  Key key;
  std::size_t used = 1;
};

class KeyDecoder {
 public:
  struct Settings {
    std::uint8_t eraseByte = 127;  // the terminal's erase byte (VERASE): Backspace
    bool utf8 = true;              // typed characters arrive as UTF-8; otherwise >= 0x80 is refused
    // Sequences of the terminal's description that are tried before the common forms. Only
    // sequences that start with ESC and hold at least two bytes are used.
    std::vector<KeySequence> extra;
  };

  KeyDecoder() = default;
  explicit KeyDecoder(Settings settings);

  // Decodes the first key of bytes. moreMayCome tells whether further bytes may still belong
  // to it (the short wait after an ESC has not run out). Returns nothing when more bytes are
  // needed to decide, which is only ever the case while moreMayCome is true; bytes empty also
  // gives nothing. An unknown escape sequence is taken whole and gives KeyName::ignored.
  std::optional<DecodedKey> decode(std::span<const std::uint8_t> bytes, bool moreMayCome) const;

 private:
  Settings settings_;
};

}  // namespace twolist::host
