#pragma once
// What the program takes from a terminal's compiled terminfo description: the key sequences of
// the line editor's keys, the switches of keypad transmit mode and the cursor's shapes, parsed
// from the compiled form: nothing beyond the C++ library is needed.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/terminal/key_decoder.h"

namespace twolist::terminal {

// The editor's keys found in a compiled terminfo entry (the legacy format, magic 0432, or the
// one with 32-bit numbers, 01036): cursor keys, Home, End, Ins, Del, PgUp, PgDn, F1 to F12 and
// Shift-Tab. A malformed entry gives none.
std::vector<KeySequence> parseTerminfoKeys(std::span<const std::uint8_t> compiled);

// The sequences that switch a terminal's keypad transmit mode, in which its keys send the
// sequences that its description lists.
struct TerminfoKeypad {
  std::string transmit;  // smkx: keys send the description's sequences
  std::string local;     // rmkx: keys send their usual ones again
};

// The keypad switches of a compiled terminfo entry; empty where the entry has none or is
// malformed.
TerminfoKeypad parseTerminfoKeypad(std::span<const std::uint8_t> compiled);

// The sequences that give a terminal's cursor its shapes, as its description has them.
struct TerminfoCursor {
  std::string normal;       // cnorm: the usual cursor
  std::string veryVisible;  // cvvis: a cursor easier to see
};

// The cursor sequences of a compiled terminfo entry; empty where the entry has none or is
// malformed.
TerminfoCursor parseTerminfoCursor(std::span<const std::uint8_t> compiled);

}  // namespace twolist::terminal
