#include "compare/findings.h"

#include <algorithm>

#include "runtime/codecs/utf8.h"

namespace twolist {
namespace {

// keyOrder with the letters a to z as capitals, all eight bytes at once (it is asked for every
// name the upload pass reports). Each byte's low seven bits plus 0x1F reach 0x80 from "a" on,
// plus 0x05 from past "z"; no sum carries into the next byte.
std::uint64_t foldedOrder(std::uint64_t order) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x80 * kEachByte;
  const std::uint64_t low = order & ~kHighBits;
  const std::uint64_t fromA = low + (0x80 - 'a') * kEachByte;
  const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * kEachByte;
  const std::uint64_t small = fromA & ~pastZ & ~order & kHighBits;
  return order - (small >> 2);  // 0x80 >> 2 is the distance from a small letter to its capital
}

bool foldedBefore(const KeySpelling& a, const KeySpelling& b) { return a.folded < b.folded; }

// The key that keyOrder packs, in its host spelling.
std::string shownKey(std::uint64_t order) {
  std::string key;
  for (int shift = 56; shift >= 0; shift -= 8) {
    const auto b = static_cast<char>(order >> shift);
    if (b == '\0') break;
    key += b;
  }
  return codecs::hostNameOf(key);
}

void sayOfListing(std::vector<std::string>& lines, const ListingFindings& found,
                  const std::string& name, const std::string& other, bool mine) {
  const std::string file = codecs::hostNameOf(name);
  if (found.lfLineEnds) {
    lines.push_back(file + ": lines end with LF, not CR LF, so it was read as one line; " +
                    (mine ? "make it with: twolist --make-listing FOLDER > " + file
                          : "convert it with: sed -i 's/$/\\r/' " + file));
  }
  if (found.orderBreaksAt != 0) {
    lines.push_back(file + ": names out of ascending order from line " +
                    std::to_string(found.orderBreaksAt) +
                    " on, so the reports may miss names; sort it with: LC_ALL=C sort -t. -k1,1 "
                    "-o " +
                    file + " " + file);
  }
  if (found.paddedNameAt != 0) {
    lines.push_back(file + ": names padded with blanks as in a directory listing (line " +
                    std::to_string(found.paddedNameAt) + ") never equal a name of " +
                    codecs::hostNameOf(other) + "; write them as NAME.EXT (FOO.GIF), as boards do");
  }
}

}  // namespace

// Of two names that differ only in case one holds a small letter; the names that a user's
// listing lacks the board's capitals for are the ones kept.
void RunFindings::noteUploaded(std::uint64_t order) {
  const std::uint64_t folded = foldedOrder(order);
  if (folded != order && uploaded.size() < kMostUploadsKept) uploaded.push_back({folded, order});
}

void RunFindings::sortUploaded() { std::sort(uploaded.begin(), uploaded.end(), foldedBefore); }

void RunFindings::noteDownloaded(std::uint64_t order) {
  if (caseTwinOfMine || uploaded.empty()) return;
  const KeySpelling board{foldedOrder(order), order};
  const auto [from, to] = std::equal_range(uploaded.begin(), uploaded.end(), board, foldedBefore);
  for (auto at = from; at != to; ++at) {
    if (at->order != order) {
      caseTwinOfMine = *at;
      caseTwinOfBoard = order;
      return;
    }
  }
}

std::vector<std::string> warningsAfterRun(const RunFindings& findings, std::uint16_t endingNumber) {
  std::vector<std::string> lines;
  const bool normalEnd = endingNumber == 0;
  const bool errorEnd = (endingNumber & 0xF000) == 0x1000;
  if (!findings.names || !(normalEnd || errorEnd)) return lines;
  const ListingNames& names = *findings.names;
  sayOfListing(lines, findings.listing1, names.listing1, names.listing2, true);
  sayOfListing(lines, findings.listing2, names.listing2, names.listing1, false);
  if (findings.caseTwinOfMine) {
    lines.push_back(codecs::hostNameOf(names.listing1) + " and " +
                    codecs::hostNameOf(names.listing2) + " hold names that differ only in case (" +
                    shownKey(findings.caseTwinOfMine->order) + " and " +
                    shownKey(findings.caseTwinOfBoard) +
                    "), which never match; make your listing with: twolist --make-listing FOLDER");
  }
  return lines;
}

}  // namespace twolist
