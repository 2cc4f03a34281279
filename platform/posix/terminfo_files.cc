/*
 * Finds a terminal's compiled description by trying candidate paths in order of precedence, and
 * hands the bytes of the first file that opens to the terminfo parsers. Each loader repeats the
 * whole search, since nothing is kept between calls. A failed search gives the parsers an empty
 * vector, not an error.
 */
#include "platform/posix/terminfo_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/terminal/terminfo_keys.h"

namespace twolist::host {

namespace {

// The compiled description of term; empty when there is none to read.
std::vector<std::uint8_t> compiledEntryOf(std::string_view term) {
  // The name becomes the last part of a path, so a slash or a leading dot could lead out of the
  // directory searched. The empty test comes first because front() needs a character.
  if (term.empty() || term.find('/') != std::string_view::npos || term.front() == '.') return {};
  std::vector<std::string> directories;
  const auto add = [&](const char* d) {
    if (d != nullptr && *d != '\0') directories.emplace_back(d);
  };
  add(std::getenv("TERMINFO"));
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    directories.push_back(std::string(home) + "/.terminfo");
  }
  if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr) {
    std::string_view rest = list;
    // An empty element stands for the system directory: "/a::/b" gives /a, /usr/share/terminfo,
    // /b. A trailing colon adds nothing, as rest is then empty.
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view d = rest.substr(0, colon);
      directories.emplace_back(d.empty() ? "/usr/share/terminfo" : d);
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
  }
  for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) add(d);

  constexpr char kHex[] = "0123456789abcdef";
  // Unsigned, so that a byte above 0x7F cannot make a negative index into kHex; 'x' (0x78) gives
  // "78".
  const auto first = static_cast<unsigned char>(term.front());
  const std::string letter(1, term.front());
  const std::string hex{kHex[first >> 4], kHex[first & 0xF]};
  for (const std::string& d : directories) {
    for (const std::string& sub : {letter, hex}) {  // Linux uses the letter, macOS its hex code
      std::string path = d;
      path.append("/").append(sub).append("/").append(term);
      std::ifstream file(path, std::ios::binary);
      if (!file) continue;
      // The first file that opens ends the search, even if its contents turn out to be empty or
      // unusable.
      return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(file),
                                       std::istreambuf_iterator<char>()};
    }
  }
  return {};
}

}  // namespace

std::vector<terminal::KeySequence> loadTerminfoKeys(std::string_view term) {
  return terminal::parseTerminfoKeys(compiledEntryOf(term));
}

terminal::TerminfoKeypad loadTerminfoKeypad(std::string_view term) {
  return terminal::parseTerminfoKeypad(compiledEntryOf(term));
}

terminal::TerminfoCursor loadTerminfoCursor(std::string_view term) {
  return terminal::parseTerminfoCursor(compiledEntryOf(term));
}

}  // namespace twolist::host
