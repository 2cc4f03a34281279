#pragma once
// The key sequences that a terminal's compiled terminfo description assigns to the keys of the
// line editor, parsed from the description's compiled form: nothing beyond the C++ library is
// needed.

#include <cstdint>
#include <span>
#include <vector>

#include "runtime/host/key_decoder.h"

namespace twolist::host {

// The editor's keys found in a compiled terminfo entry (the legacy format, magic 0432, or the
// one with 32-bit numbers, 01036): cursor keys, Home, End, Ins, Del, PgUp, PgDn, F1 to F12 and
// Shift-Tab. A malformed entry gives none.
std::vector<KeySequence> parseTerminfoKeys(std::span<const std::uint8_t> compiled);

}  // namespace twolist::host
