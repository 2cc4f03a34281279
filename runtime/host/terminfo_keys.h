#pragma once
// The key sequences that a terminal's compiled terminfo description assigns to the keys of the
// line editor. Read from the description's file itself: nothing beyond the C++ library is needed.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/host/key_decoder.h"

namespace twolist::host {

// The editor's keys found in a compiled terminfo entry (the legacy format, magic 0432, or the
// one with 32-bit numbers, 01036): cursor keys, Home, End, Ins, Del, PgUp, PgDn, F1 to F12 and
// Shift-Tab. A malformed entry gives none.
std::vector<KeySequence> parseTerminfoKeys(std::span<const std::uint8_t> compiled);

// The same for the terminal named term, looked up where terminfo keeps its descriptions
// ($TERMINFO, ~/.terminfo, $TERMINFO_DIRS, /etc/terminfo, /lib/terminfo, /usr/share/terminfo).
// None when term is empty or has no readable description.
std::vector<KeySequence> loadTerminfoKeys(std::string_view term);

}  // namespace twolist::host
