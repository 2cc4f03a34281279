#include "compare/listing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "compare/findings.h"
#include "runtime/bytes/byte_search.h"
#include "runtime/errors/run_time_error.h"

namespace twolist {
namespace {

// Only the space counts as a blank; a tab is an ordinary key byte.
constexpr char kBlank = ' ';

bool passedOverInListing1(std::string_view line) { return !line.empty() && line.front() == kBlank; }

// The key is cut from the first 8 bytes of the line, taken as one number with the first byte
// lowest, so that it is found without a loop over its bytes (and without the mispredicted jumps
// of one, as key lengths come at random).

// The first 8 bytes of the line, the first lowest; pad stands in for the bytes of a shorter line.
std::uint64_t firstEightBytes(std::string_view line, char pad) {
  std::uint64_t word = 0;
  if (line.size() >= kKeyLength) {
    std::memcpy(&word, line.data(), sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
  }
  for (std::size_t i = kKeyLength; i-- > 0;) {
    word = word << 8 | static_cast<unsigned char>(i < line.size() ? line[i] : pad);
  }
  return word;
}

// The lowest `length` bytes of a word, for each length from 0 to 8.
constexpr std::array<std::uint64_t, kKeyLength + 1> kLowBytes = [] {
  std::array<std::uint64_t, kKeyLength + 1> low{};
  for (std::size_t n = 1; n <= kKeyLength; ++n) low[n] = low[n - 1] << 8 | 0xFF;
  return low;
}();

struct PackedKey {
  std::size_t length;  // of the key, the start of its line
  std::uint64_t order;
};

// The key of a listing-1 line (trimBlanks) or a listing-2 line: the first 8 bytes, for listing 1
// without their trailing blanks, cut before the first ".". Trimming comes before the search for
// ".", so blanks just before a "." stay in the key; a "." is no blank, so when there is one in
// the 8 bytes the key ends there, trimmed or not. Cut for every line read, so it is always kept
// in line.
[[gnu::always_inline]] inline PackedKey packedKey(std::string_view line, bool trimBlanks) {
  // A short line of listing 1 is padded with blanks, which the trimming takes off again; one of
  // listing 2 with points, which end the key where the line ends.
  const std::uint64_t word = firstEightBytes(line, trimBlanks ? kBlank : '.');
  // The bytes before the first "." (8 when there is none) ...
  auto length = static_cast<std::size_t>(std::countr_zero(bytes::bytesEqualTo(word, '.') | 0x100u));
  if (trimBlanks) {
    // ... and for listing 1 no further than its last byte that is no blank.
    const unsigned other = ~bytes::bytesEqualTo(word, kBlank) & 0xFFu;
    length = std::min(length, static_cast<std::size_t>(std::bit_width(other)));
  }
  std::uint64_t order = word & kLowBytes[length];
  if constexpr (std::endian::native == std::endian::little) order = __builtin_bswap64(order);
  return PackedKey{length, order};
}

// A key that begins with a blank: the first byte stands highest in keyOrder.
constexpr bool beginsWithBlank(std::uint64_t order) { return order >> 56 == std::uint64_t{0x20}; }

// Keys that are empty or begin with a blank are passed over by the passes wherever they stand,
// so they break no order; a key that begins with a TAB or another control byte does.
void noteOrderBreak(const Listing& listing, std::uint64_t order) {
  ListingFindings* const found = listing.findings;
  if (found != nullptr && order != 0 && !beginsWithBlank(order) && found->orderBreaksAt == 0) {
    found->orderBreaksAt = listing.linesRead();
  }
}

// Only a line gathered in room can hold an LF: one taken whole from the channel's buffer ends at
// its first CR LF, with no LF before it.
void noteLineFeed(const Listing& listing, std::string_view text) {
  ListingFindings* const found = listing.findings;
  if (found != nullptr && found->lineFeedAt == 0 && text.find('\n') != std::string_view::npos) {
    found->lineFeedAt = listing.linesRead() + 1;
  }
}

// Makes entry the one last taken, noting whether its key breaks the order.
[[gnu::always_inline]] inline void takeEntry(Listing& listing, const Listing::Entry& entry) {
  const std::uint64_t order = entry.keyOrder;
  if (order < listing.greatestOrder) [[unlikely]] {
    noteOrderBreak(listing, order);
  } else if (!beginsWithBlank(order)) {
    listing.greatestOrder = order;
  }
  listing.keyOrder = order;
  listing.entry = &entry;
}

// The entries of the lines that the channel holds whole, cut in one sweep: false when it holds
// none. Only after the listing's first line, so that every entry taken from them is read where
// the end test comes first.
template <bool kListing1>
bool cutHeldEntries(ChannelTable& channels, Listing& listing) {
  constexpr int kChannel = kListing1 ? kListing1Channel : kListing2Channel;
  if (listing.linesRead() == 0) return false;
  Listing::Entry* const held = listing.held.data();
  std::size_t count = 0;
  channels.takeHeldLines(kChannel, Listing::kHeldEntries, [held, &count](std::string_view line) {
    held[count++] = {line.data(), packedKey(line, kListing1).order,
                     static_cast<std::uint32_t>(line.size()),
                     kListing1 && passedOverInListing1(line)};
  });
  listing.linesBeforeHeld = listing.linesRead();
  listing.heldNext = held;
  listing.heldEnd = held + count;
  return count != 0;
}

// One line by a read of its own, which tests for the listing's end first as endTest says.
template <bool kListing1>
std::optional<std::string_view> readOwnLine(ChannelTable& channels, Listing& listing,
                                            const callsite::PassSites& sites, EndTest endTest) {
  constexpr int kChannel = kListing1 ? kListing1Channel : kListing2Channel;
  const std::uint16_t readSite = kListing1 ? sites.readListing1 : sites.readListing2;
  const std::uint16_t testSite = kListing1 ? sites.testEndListing1 : sites.testEndListing2;
  // Without an end test the read must find a line: a listing with none is "Input past end of
  // file" at the read's step.
  const bool testsEnd = listing.linesRead() != 0 || endTest == EndTest::beforeEveryRead;
  atStep(testsEnd ? testSite : readSite);
  const std::optional<std::string_view> text = channels.readLine(
      kChannel, listing.room, testsEnd ? NoLineLeft::isTheEnd : NoLineLeft::isAnError, readSite);
  if (text && text->data() == listing.room.data()) [[unlikely]]
    noteLineFeed(listing, *text);
  return text;
}

// The reader of one of the two listings: which it is decides its steps and its rules. Each line
// is taken as its own read would take it: a held entry stands for a read that found its line
// whole in the channel's buffer, at the end test's step.
template <bool kListing1>
EntryResult readEntryOf(ChannelTable& channels, Listing& listing, const callsite::PassSites& sites,
                        EndTest endTest) {
  for (;;) {
    if (listing.heldNext != listing.heldEnd || cutHeldEntries<kListing1>(channels, listing))
        [[likely]] {
      const Listing::Entry& entry = *listing.heldNext++;
      atStep(kListing1 ? sites.testEndListing1 : sites.testEndListing2);
      if (kListing1 && entry.passedOver) continue;
      takeEntry(listing, entry);
      return EntryResult::entryRead;
    }
    // The held entries are all taken: the lines so far are counted before the next ones.
    listing.linesBeforeHeld = listing.linesRead();
    listing.heldNext = listing.heldEnd = listing.held.data();
    const std::optional<std::string_view> text =
        readOwnLine<kListing1>(channels, listing, sites, endTest);
    if (!text) return EntryResult::listingEnded;
    ++listing.linesBeforeHeld;
    if (kListing1 && passedOverInListing1(*text)) continue;
    listing.own = {text->data(), packedKey(*text, kListing1).order,
                   static_cast<std::uint32_t>(text->size()), false};
    takeEntry(listing, listing.own);
    return EntryResult::entryRead;
  }
}

}  // namespace

std::string_view keyOfLine(std::string_view line, int channel) {
  return line.substr(0, packedKey(line, channel == kListing1Channel).length);
}

EntryResult readEntry(ChannelTable& channels, Listing& listing, const callsite::PassSites& sites,
                      EndTest endTest) {
  if (listing.channel == kListing1Channel)
    return readEntryOf<true>(channels, listing, sites, endTest);
  return readEntryOf<false>(channels, listing, sites, endTest);
}

template <int kChannel>
EntryResult readEntryOn(ChannelTable& channels, Listing& listing, const callsite::PassSites& sites,
                        EndTest endTest) {
  static_assert(kChannel == kListing1Channel || kChannel == kListing2Channel);
  return readEntryOf<kChannel == kListing1Channel>(channels, listing, sites, endTest);
}

template EntryResult readEntryOn<kListing1Channel>(ChannelTable&, Listing&,
                                                   const callsite::PassSites&, EndTest);
template EntryResult readEntryOn<kListing2Channel>(ChannelTable&, Listing&,
                                                   const callsite::PassSites&, EndTest);

}  // namespace twolist
