#include "compare/findings.h"

#include <algorithm>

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

// The word that begins text: up to a blank or a control byte.
std::string_view firstWord(std::string_view text) {
  std::size_t length = 0;
  while (length < text.size() && static_cast<unsigned char>(text[length]) > ' ') ++length;
  return text.substr(0, length);
}

// The extension of an entry's line: the word after the "." that ends its key; in the directory
// layout ("FOO      GIF"), the word after the name's 8 bytes, at most 3 bytes; none otherwise.
std::string_view extensionOf(const Listing& entry) {
  const std::string_view line = entry.line;
  const std::size_t keyEnd = entry.key.size();
  if (keyEnd < line.size() && line[keyEnd] == '.') return firstWord(line.substr(keyEnd + 1));
  if (line.size() > kKeyLength + 1 && isBlank(line[kKeyLength]) &&
      line.substr(0, kKeyLength).find('.') == std::string_view::npos) {
    return firstWord(line.substr(kKeyLength + 1, 3));
  }
  return {};
}

bool sameInCapitals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return codecs::capitalOf(static_cast<std::uint8_t>(x)) ==
                  codecs::capitalOf(static_cast<std::uint8_t>(y));
         });
}

std::string nameWithExtension(const Listing& entry, std::string_view extension) {
  std::string name(entry.key);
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
  if (uploaded.size() < kMostUploadsKept) uploaded.push_back(order);
}

void RunFindings::sortUploaded() { std::sort(uploaded.begin(), uploaded.end(), foldedBefore); }

// Of two names that differ only in case one holds a small letter, in either listing: each
// listing that holds one is told once.
void RunFindings::noteDownloaded(std::uint64_t order) {
  if ((smallInMine && smallInBoard) || uploaded.empty()) return;
  const std::uint64_t folded = foldedOrder(order);
  const auto from =
      std::partition_point(uploaded.begin(), uploaded.end(),
                           [folded](std::uint64_t u) { return foldedOrder(u) < folded; });
  for (auto at = from; at != uploaded.end() && foldedOrder(*at) == folded; ++at) {
    if (*at == order) continue;
    if (!smallInMine && hasSmallLetter(*at)) smallInMine = CaseTwins{*at, order};
    if (!smallInBoard && hasSmallLetter(order)) smallInBoard = CaseTwins{*at, order};
  }
}

void RunFindings::noteCommon(const Listing& mine, const Listing& board) {
  const std::string_view mineExtension = extensionOf(mine);
  const std::string_view boardExtension = extensionOf(board);
  if (sameInCapitals(mineExtension, boardExtension)) [[likely]] {
    return;
  }
  if (nameAloneMatches++ == 0) {
    firstNameAloneMatch = NameAloneMatch{nameWithExtension(mine, mineExtension),
                                         nameWithExtension(board, boardExtension)};
  }
}

}  // namespace twolist
