#include "compare/findings.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "runtime/codecs/cp437.h"

namespace twolist {
namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x80 * kEachByte;

// The letters a to z as capitals, all eight bytes at once (it is asked for every name the passes
// report). Each byte's low seven bits plus 0x1F reach 0x80 from "a" on, plus 0x05 from past "z";
// no sum carries into the next byte. Bytes from 0x80 on are left as they are.
std::uint64_t asciiFolded(std::uint64_t order) {
  const std::uint64_t low = order & ~kHighBits;
  const std::uint64_t fromA = low + (0x80 - 'a') * kEachByte;
  const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * kEachByte;
  const std::uint64_t small = fromA & ~pastZ & ~order & kHighBits;
  return order - (small >> 2);  // 0x80 >> 2 is the distance from a small letter to its capital
}

bool foldedBefore(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t foldedA = foldedOrder(a);
  const std::uint64_t foldedB = foldedOrder(b);
  return foldedA != foldedB ? foldedA < foldedB : a < b;
}

bool hasSmallLetter(std::uint64_t order) { return foldedOrder(order) != order; }

bool isBlank(char c) { return c == ' '; }

// Where the extension of an entry's line lies: after the "." that ends its key; in the directory
// layout ("FOO      GIF"), the 3 bytes after the name's 8; none otherwise. It ends earlier at a
// blank or a control byte.
struct ExtensionBytes {
  const char* begin;
  const char* end;
};

ExtensionBytes extensionBytesOf(const Listing& entry) {
  const std::string_view line = entry.line();
  const char* const lineEnd = line.data() + line.size();
  const std::size_t keyEnd = entry.key().size();
  if (keyEnd < line.size() && line[keyEnd] == '.') return {line.data() + keyEnd + 1, lineEnd};
  if (line.size() > kKeyLength + 1 && isBlank(line[kKeyLength]) &&
      line.substr(0, kKeyLength).find('.') == std::string_view::npos) {
    const char* const begin = line.data() + kKeyLength + 1;
    return {begin, std::min(begin + 3, lineEnd)};
  }
  return {lineEnd, lineEnd};
}

bool endsExtension(const char* at, const char* end) {
  return at == end || static_cast<unsigned char>(*at) <= ' ';
}

std::string_view extensionOf(const Listing& entry) {
  const auto [begin, end] = extensionBytesOf(entry);
  const char* at = begin;
  while (!endsExtension(at, end)) ++at;
  return {begin, static_cast<std::size_t>(at - begin)};
}

// Whether one of the four bytes of word is a blank or a control byte.
constexpr bool endsWithin(std::uint32_t word) {
  constexpr std::uint32_t kEach = 0x01010101;
  return ((word - 0x21 * kEach) & ~word & 0x80 * kEach) != 0;
}

// Both extensions swept, their letters in either case.
[[gnu::noinline]] bool sweptExtensionsEqual(const Listing& mine, const Listing& board) {
  auto [a, aEnd] = extensionBytesOf(mine);
  auto [b, bEnd] = extensionBytesOf(board);
  for (;; ++a, ++b) {
    const bool aEnded = endsExtension(a, aEnd);
    const bool bEnded = endsExtension(b, bEnd);
    if (aEnded || bEnded) return aEnded && bEnded;
    if (*a != *b && codecs::capitalOf(static_cast<std::uint8_t>(*a)) !=
                        codecs::capitalOf(static_cast<std::uint8_t>(*b))) {
      return false;
    }
  }
}

// Asked for every entry the common pass reports, whose keys are equal: most lines give their
// extension after a "." and end it within 4 bytes, and when those bytes are the same in both
// lines so are the extensions.
bool sameExtension(const Listing& mine, const Listing& board) {
  const std::size_t at = mine.key().size() + 1;
  const std::string_view lineA = mine.line();
  const std::string_view lineB = board.line();
  if (at + 4 <= lineA.size() && at + 4 <= lineB.size() && lineA[at - 1] == '.' &&
      lineB[at - 1] == '.') {
    std::uint32_t wordA = 0;
    std::uint32_t wordB = 0;
    std::memcpy(&wordA, lineA.data() + at, sizeof wordA);
    std::memcpy(&wordB, lineB.data() + at, sizeof wordB);
    if (wordA == wordB && endsWithin(wordA)) [[likely]] {
      return true;
    }
  }
  return sweptExtensionsEqual(mine, board);
}

std::string nameWithExtension(const Listing& entry, std::string_view extension) {
  std::string name(entry.key());
  while (!name.empty() && isBlank(name.back())) name.pop_back();
  if (!extension.empty()) name.append(".").append(extension);
  return name;
}

}  // namespace

std::uint64_t foldedOrder(std::uint64_t order) {
  if ((order & kHighBits) == 0) [[likely]] {
    return asciiFolded(order);
  }
  std::uint64_t folded = 0;
  for (int shift = 56; shift >= 0; shift -= 8) {
    const auto b = static_cast<std::uint8_t>(order >> shift);
    folded = folded << 8 | codecs::capitalOf(b);
  }
  return folded;
}

void RunFindings::noteUploaded(std::uint64_t order) {
  std::vector<std::uint64_t>& kept = hasSmallLetter(order) ? uploadedSmall : uploadedCapitals;
  if (kept.size() < kMostUploadsKept) kept.push_back(order);
}

void RunFindings::sortUploaded() {
  std::sort(uploadedSmall.begin(), uploadedSmall.end(), foldedBefore);
  capitalsSorted = false;
}

namespace {

// The first key of keys (sorted by foldedBefore) that differs from order only in case.
std::optional<std::uint64_t> caseTwinIn(const std::vector<std::uint64_t>& keys,
                                        std::uint64_t order) {
  const std::uint64_t folded = foldedOrder(order);
  const auto from = std::partition_point(
      keys.begin(), keys.end(), [folded](std::uint64_t key) { return foldedOrder(key) < folded; });
  for (auto at = from; at != keys.end() && foldedOrder(*at) == folded; ++at) {
    if (*at != order) return *at;
  }
  return std::nullopt;
}

}  // namespace

// Of two names that differ only in case one holds a small letter: a board name in capitals is
// looked for among the uploaded names with a small letter (most runs have none), one with a small
// letter among all of them (the capitals sorted the first time it is asked). Each listing that
// holds small letters is told once.
void RunFindings::noteDownloaded(std::uint64_t order) {
  if (smallInMine && smallInBoard) return;
  const bool boardSmall = hasSmallLetter(order);
  if (!boardSmall && uploadedSmall.empty()) [[likely]] {
    return;
  }
  if (!smallInMine || (boardSmall && !smallInBoard)) {
    if (const auto mine = caseTwinIn(uploadedSmall, order)) {
      if (!smallInMine) smallInMine = CaseTwins{*mine, order};
      if (boardSmall && !smallInBoard) smallInBoard = CaseTwins{*mine, order};
    }
  }
  if (!boardSmall || smallInBoard) return;
  if (!capitalsSorted) {
    std::sort(uploadedCapitals.begin(), uploadedCapitals.end());
    capitalsSorted = true;
  }
  // A key in capitals is its own folded order.
  const std::uint64_t folded = foldedOrder(order);
  if (std::binary_search(uploadedCapitals.begin(), uploadedCapitals.end(), folded)) {
    smallInBoard = CaseTwins{folded, order};
  }
}

void RunFindings::noteCommon(const Listing& mine, const Listing& board) {
  if (sameExtension(mine, board)) [[likely]] {
    return;
  }
  noteNameAloneMatch(mine, board);
}

// Apart from the common pass's steps, which then need no room for the names.
[[gnu::cold, gnu::noinline]] void RunFindings::noteNameAloneMatch(const Listing& mine,
                                                                  const Listing& board) {
  if (nameAloneMatches++ == 0) {
    firstNameAloneMatch = NameAloneMatch{nameWithExtension(mine, extensionOf(mine)),
                                         nameWithExtension(board, extensionOf(board))};
  }
}

}  // namespace twolist
