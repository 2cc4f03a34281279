/*
 * Takes key, keypad and cursor sequences out of a compiled terminfo entry held in memory. Each of
 * the three parse functions builds a StringTable, whose factory checks the header and the extent
 * of the sections once; after that, capabilities are looked up by their fixed position. A
 * malformed entry gives an empty result rather than an error, and a capability that the entry
 * lacks is skipped or becomes an empty string. The table only views the caller's bytes, while the
 * sequences it looks up are strings of their own.
 */
#include "runtime/terminal/terminfo_keys.h"

#include <optional>
#include <string>
#include <utility>

namespace twolist::terminal {
namespace {

struct Capability {
  std::size_t index;  // position in terminfo's table of string capabilities
  Key key;
};

constexpr Key named(KeyName n, std::uint8_t b = 0) { return Key::named(n, b); }
constexpr Key fkey(std::uint8_t n) { return Key::named(KeyName::function, n); }

// The rows follow the order of the indices, which is why F10 stands between F1 and F2, and
// parseTerminfoKeys gives its keys in this order. A wrong index would bind a key to another
// capability's bytes without any failure.
constexpr Capability kKeyCapabilities[] = {
    {59, named(KeyName::del)},
    {61, named(KeyName::down)},
    {66, fkey(1)},
    {67, fkey(10)},
    {68, fkey(2)},
    {69, fkey(3)},
    {70, fkey(4)},
    {71, fkey(5)},
    {72, fkey(6)},
    {73, fkey(7)},
    {74, fkey(8)},
    {75, fkey(9)},
    {76, named(KeyName::home)},
    {77, named(KeyName::insert)},
    {79, named(KeyName::left)},
    {81, named(KeyName::pageDown)},
    {82, named(KeyName::pageUp)},
    {83, named(KeyName::right)},
    {87, named(KeyName::up)},
    {148, named(KeyName::shiftTab)},
    {164, named(KeyName::end)},
    {216, fkey(11)},
    {217, fkey(12)},
};

// Joins two little-endian bytes and takes 0x8000 and above as negative: FF FF is 65535, less 65536
// gives -1. Nothing when fewer than two bytes are left at the position.
std::optional<int> read16(std::span<const std::uint8_t> data, std::size_t at) {
  if (at + 2 > data.size()) return std::nullopt;
  const int v = data[at] | (data[at + 1] << 8);
  return v >= 0x8000 ? v - 0x10000 : v;
}

// The string capabilities of a compiled entry.
class StringTable {
 public:
  // Nothing when the entry is malformed.
  static std::optional<StringTable> of(std::span<const std::uint8_t> compiled) {
    const auto magic = read16(compiled, 0);
    if (!magic || (*magic != 0432 && *magic != 01036)) return std::nullopt;
    // The numbers are never read; their width is needed only to find where the string offsets
    // begin.
    const std::size_t numberSize = *magic == 01036 ? 4 : 2;
    int header[5];
    for (std::size_t i = 0; i < 5; ++i) {
      const auto v = read16(compiled, 2 + 2 * i);
      if (!v || *v < 0) return std::nullopt;
      header[i] = *v;
    }
    const auto count = [&](int i) { return static_cast<std::size_t>(header[i]); };
    const std::size_t names = count(0), booleans = count(1), numbers = count(2), strings = count(3),
                      tableSize = count(4);

    // The header takes 12 bytes: the magic and five counts of two bytes each. With 20 bytes of
    // names and 5 booleans the sum is 37, so a padding byte follows and the numbers start at 38.
    std::size_t at = 12 + names + booleans;
    at += at % 2;  // numbers start on an even byte
    const std::size_t offsets = at + numbers * numberSize;
    const std::size_t table = offsets + strings * 2;
    // The offsets end where the table starts, so this one check covers both. Each count is at most
    // 32767, so the sums cannot overflow.
    if (table + tableSize > compiled.size()) return std::nullopt;
    return StringTable(compiled, strings, offsets, table, tableSize);
  }

  // The capability at index; nothing when it is absent, cancelled, empty or unterminated.
  std::optional<std::string> at(std::size_t index) const {
    if (index >= strings_) return std::nullopt;
    const auto offset = read16(compiled_, offsets_ + 2 * index);
    if (!offset || *offset < 0) return std::nullopt;  // absent (-1) or cancelled (-2)
    const auto start = static_cast<std::size_t>(*offset);
    std::size_t end = start;
    while (end < tableSize_ && compiled_[table_ + end] != 0) ++end;
    // An offset at or past the table's end stops the loop at once and is turned down here too.
    if (end >= tableSize_ || end == start) return std::nullopt;
    return std::string(compiled_.begin() + static_cast<std::ptrdiff_t>(table_ + start),
                       compiled_.begin() + static_cast<std::ptrdiff_t>(table_ + end));
  }

 private:
  StringTable(std::span<const std::uint8_t> compiled, std::size_t strings, std::size_t offsets,
              std::size_t table, std::size_t tableSize)
      : compiled_(compiled),
        strings_(strings),
        offsets_(offsets),
        table_(table),
        tableSize_(tableSize) {}

  std::span<const std::uint8_t> compiled_;
  std::size_t strings_;
  std::size_t offsets_;
  std::size_t table_;
  std::size_t tableSize_;
};

// Positions of cnorm and cvvis in terminfo's table of string capabilities.
constexpr std::size_t kCursorNormal = 16;
constexpr std::size_t kCursorVeryVisible = 20;
// Positions of rmkx and smkx.
constexpr std::size_t kKeypadLocal = 88;
constexpr std::size_t kKeypadTransmit = 89;

}  // namespace

std::vector<KeySequence> parseTerminfoKeys(std::span<const std::uint8_t> compiled) {
  std::vector<KeySequence> keys;
  const std::optional<StringTable> table = StringTable::of(compiled);
  if (!table) return keys;
  for (const Capability& c : kKeyCapabilities) {
    if (std::optional<std::string> bytes = table->at(c.index)) {
      keys.push_back(KeySequence{std::move(*bytes), c.key});
    }
  }
  return keys;
}

TerminfoKeypad parseTerminfoKeypad(std::span<const std::uint8_t> compiled) {
  const std::optional<StringTable> table = StringTable::of(compiled);
  if (!table) return {};
  return TerminfoKeypad{table->at(kKeypadTransmit).value_or(""),
                        table->at(kKeypadLocal).value_or("")};
}

TerminfoCursor parseTerminfoCursor(std::span<const std::uint8_t> compiled) {
  const std::optional<StringTable> table = StringTable::of(compiled);
  if (!table) return {};
  return TerminfoCursor{table->at(kCursorNormal).value_or(""),
                        table->at(kCursorVeryVisible).value_or("")};
}

}  // namespace twolist::terminal
