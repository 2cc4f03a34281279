#pragma once
// Where terminfo keeps its compiled descriptions on this host, and reading one of them.

#include <string_view>
#include <vector>

#include "runtime/terminal/key_decoder.h"
#include "runtime/terminal/terminfo_keys.h"

namespace twolist::host {

// The editor's keys of the terminal named term, looked up where terminfo keeps its descriptions
// ($TERMINFO, ~/.terminfo, $TERMINFO_DIRS, /etc/terminfo, /lib/terminfo, /usr/share/terminfo).
// None when term is empty or has no readable description.
std::vector<terminal::KeySequence> loadTerminfoKeys(std::string_view term);

// The keypad transmit switches of the terminal named term, looked up the same way; empty when
// there is no description.
terminal::TerminfoKeypad loadTerminfoKeypad(std::string_view term);

// The cursor sequences of the terminal named term, looked up the same way; empty when there
// is no description.
terminal::TerminfoCursor loadTerminfoCursor(std::string_view term);

}  // namespace twolist::host
