// Fuzzes the terminfo parser with a compiled entry (the whole input), as a user's own terminfo
// file may hold anything: every key, cursor and keypad sequence it gives is a string of the
// entry's string table, found at one of the entry's offsets, ended there by a NUL and not empty;
// no key comes twice; the bytes before the offsets (names, booleans, numbers) and those after
// the string table change nothing; an entry cut short of the end of its string table gives
// nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/terminal/terminfo_keys.h"
#include "tests/fuzz/fuzz_support.h"

namespace twolist::terminal {
namespace {

using Bytes = std::span<const std::uint8_t>;

[[noreturn]] void fail(const char* what, Bytes entry) {
  failOn(what, std::string_view(reinterpret_cast<const char*>(entry.data()), entry.size()), 64);
}

// Where the parts of a compiled entry lie, as its header gives them: the header and five counts
// (names' bytes, booleans, numbers, strings, the string table's bytes), each a little-endian
// 16-bit number; the numbers begin on an even byte and have 16 bits, or 32 in the format of
// magic 01036; then a 16-bit offset into the string table for each string.
struct Layout {
  std::size_t offsets = 0;
  std::size_t strings = 0;
  std::size_t table = 0;
  std::size_t tableEnd = 0;
};

int number16(Bytes entry, std::size_t at) {
  const int v = entry[at] | (entry[at + 1] << 8);
  return v >= 0x8000 ? v - 0x10000 : v;
}

// Nothing when the header is cut short, has another magic number or a negative count.
std::optional<Layout> layoutOf(Bytes entry) {
  if (entry.size() < 12) return std::nullopt;
  const int magic = number16(entry, 0);
  if (magic != 0432 && magic != 01036) return std::nullopt;
  std::size_t counts[5];
  for (std::size_t i = 0; i < 5; ++i) {
    const int count = number16(entry, 2 + 2 * i);
    if (count < 0) return std::nullopt;
    counts[i] = static_cast<std::size_t>(count);
  }
  Layout layout;
  const std::size_t numbers = (12 + counts[0] + counts[1] + 1) / 2 * 2;
  layout.offsets = numbers + counts[2] * (magic == 01036 ? 4 : 2);
  layout.strings = counts[3];
  layout.table = layout.offsets + 2 * counts[3];
  layout.tableEnd = layout.table + counts[4];
  return layout;
}

// Everything the parsers take from an entry.
struct Parsed {
  std::vector<KeySequence> keys;
  TerminfoCursor cursor;
  TerminfoKeypad keypad;

  static Parsed of(Bytes entry) {
    return {parseTerminfoKeys(entry), parseTerminfoCursor(entry), parseTerminfoKeypad(entry)};
  }
  // The sequences besides the keys.
  std::vector<const std::string*> strings() const {
    return {&cursor.normal, &cursor.veryVisible, &keypad.transmit, &keypad.local};
  }
  bool empty() const {
    const auto noString = [](const std::string* text) { return text->empty(); };
    const std::vector<const std::string*> others = strings();
    return keys.empty() && std::all_of(others.begin(), others.end(), noString);
  }
  friend bool operator==(const Parsed& a, const Parsed& b) {
    const bool sameKeys = std::equal(a.keys.begin(), a.keys.end(), b.keys.begin(), b.keys.end(),
                                     [](const KeySequence& x, const KeySequence& y) {
                                       return x.bytes == y.bytes && x.key == y.key;
                                     });
    const std::vector<const std::string*> as = a.strings();
    const std::vector<const std::string*> bs = b.strings();
    return sameKeys &&
           std::equal(as.begin(), as.end(), bs.begin(), bs.end(),
                      [](const std::string* x, const std::string* y) { return *x == *y; });
  }
};

// A string of the table: it begins at one of the entry's offsets and a NUL ends it within the
// table.
bool isTableString(Bytes entry, const Layout& layout, const std::string& text) {
  if (text.empty() || text.find('\0') != std::string::npos) return false;
  for (std::size_t i = 0; i < layout.strings; ++i) {
    const int offset = number16(entry, layout.offsets + 2 * i);
    if (offset < 0) continue;
    const std::size_t start = layout.table + static_cast<std::size_t>(offset);
    if (start + text.size() >= layout.tableEnd) continue;
    const std::string_view there(reinterpret_cast<const char*>(entry.data()) + start,
                                 text.size() + 1);
    if (there.substr(0, text.size()) == text && there.back() == '\0') return true;
  }
  return false;
}

}  // namespace
}  // namespace twolist::terminal

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace twolist::terminal;
  const Bytes entry(data, size);
  const Parsed parsed = Parsed::of(entry);
  const std::optional<Layout> layout = layoutOf(entry);
  if (!layout || layout->tableEnd > entry.size()) {
    if (!parsed.empty()) fail("a malformed or cut entry gave sequences", entry);
    return 0;
  }

  const std::vector<KeySequence>& keys = parsed.keys;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!isTableString(entry, *layout, keys[i].bytes)) fail("a key is not a table string", entry);
    for (std::size_t j = 0; j < i; ++j) {
      if (keys[j].key == keys[i].key) fail("a key came twice", entry);
    }
  }
  for (const std::string* text : parsed.strings()) {
    if (!text->empty() && !isTableString(entry, *layout, *text)) {
      fail("a cursor or keypad sequence is not a table string", entry);
    }
  }

  // The same entry with what lies outside the offsets and the string table changed.
  std::vector<std::uint8_t> changed(entry.begin(),
                                    entry.begin() + static_cast<std::ptrdiff_t>(layout->tableEnd));
  std::fill(changed.begin() + 12, changed.begin() + static_cast<std::ptrdiff_t>(layout->offsets),
            std::uint8_t{0xFF});
  if (!(Parsed::of(changed) == parsed)) {
    fail("the names, booleans, numbers or the bytes after the table mattered", entry);
  }
  changed.pop_back();
  if (!Parsed::of(changed).empty()) {
    fail("an entry cut short of its string table gave sequences", entry);
  }
  return 0;
}
