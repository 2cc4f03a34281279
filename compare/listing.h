#pragma once
// The entries of the two listings: the whole line, kept for the reports, and the comparison key
// cut from its start. Listing 1 (the user's directory file) passes over lines that begin with a
// space and trims trailing spaces from its key; listing 2 (the board's listing) does neither.
// Both cut the key to 8 bytes and then before the first ".".

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "compare/call_sites.h"
#include "runtime/channels/channel_table.h"

namespace twolist {

inline constexpr int kListing1Channel = 1;
inline constexpr int kListing2Channel = 2;
inline constexpr std::size_t kKeyLength = 8;

// The names of the two listings, as typed at the start screen's prompts.
struct ListingNames {
  std::string listing1;  // the user's own directory file
  std::string listing2;  // the board's directory listing
};

struct ListingFindings;

// One entry of a listing at a time. Its line and key stay valid until the listing is read again
// (they may lie in the channel's buffer); a Listing is never copied.
struct Listing {
  // A line taken from the listing, with its key.
  struct Entry {
    const char* begin;
    std::uint64_t keyOrder;  // as Listing's
    std::uint32_t length;
    bool passedOver;  // a listing-1 line that begins with a space
  };

  int channel;  // 1 for listing 1, 2 for listing 2; opened for input by the pass
  // The reader's own: the lines taken before the held entries (see held), passed-over lines
  // included. Only readEntry sets it; a pass starts with a new Listing.
  std::uint64_t linesBeforeHeld = 0;
  // The key's bytes as one number, the first byte highest and zeros after the key. Lines hold no
  // NUL byte, so these numbers compare as the keys do: byte by byte as unsigned values, a key
  // that is the start of another sorting first. Set with the entry.
  std::uint64_t keyOrder = 0;
  // The entry last taken: one of the held entries, or own.
  const Entry* entry = &own;

  // The whole line last taken, exactly as read. Only the reported entries ask for it.
  std::string_view line() const { return {entry->begin, entry->length}; }
  // 0 to 8 bytes, the start of line: as many as keyOrder holds, its low zero bytes being no key
  // bytes, so the reader keeps no length.
  std::string_view key() const {
    return line().substr(0, kKeyLength - static_cast<std::size_t>(std::countr_zero(keyOrder)) / 8);
  }
  bool keyIsEmpty() const { return keyOrder == 0; }
  bool keyBeginsWithBlank() const { return keyOrder >> 56 == std::uint64_t{' '}; }
  // The lines taken since the pass opened the channel, passed-over lines included (so the number
  // of the line last taken).
  std::uint64_t linesRead() const {
    return linesBeforeHeld + static_cast<std::uint64_t>(heldNext - held.data());
  }

  // The reader's own: where a line that the channel's buffer does not hold whole is gathered,
  // and the entry of a line taken by a read of its own.
  std::string room{};
  Entry own{};
  // The reader's own: the entries of the lines that the channel held whole, cut ahead in one
  // sweep over them and taken in order before the channel is read again: those before heldNext
  // have been taken, those from it up to heldEnd are still to take.
  static constexpr std::size_t kHeldEntries = 256;
  std::array<Entry, kHeldEntries> held{};
  const Entry* heldNext = held.data();
  const Entry* heldEnd = held.data();
  // Where the reader notes what it meets on the way, for the warnings after the run (none: it
  // notes nothing): the first line that holds an LF, and the first line whose key sorts before
  // the greatest key so far. Keys that are empty or begin with a blank are passed over by the
  // passes wherever they stand, so they break no order and are not the greatest.
  ListingFindings* findings = nullptr;
  std::uint64_t greatestOrder = 0;
};

// The key comparisons of the passes, on the entries' packed keys.
inline bool sameKey(const Listing& a, const Listing& b) { return a.keyOrder == b.keyOrder; }
inline bool keySortsBefore(const Listing& a, const Listing& b) { return a.keyOrder < b.keyOrder; }

// The key that the passes cut from a line of the listing on channel (kListing1Channel or
// kListing2Channel), the start of line; nothing tells here whether listing 1 passes it over.
std::string_view keyOfLine(std::string_view line, int channel);

enum class EntryResult { entryRead, listingEnded };

// When the reader asks whether the listing holds a further line.
enum class EndTest {
  // Before every read but the first of the pass: a listing with no line at all then fails with
  // "Input past end of file" at its first read.
  afterFirstRead,
  // Before every read: a listing read only for the entries left over adds nothing when it holds
  // no line, as a listing that is never read fails in no way.
  beforeEveryRead,
};

// Takes the next entry of the listing into line and key, passing over the lines that listing 1
// passes over; once the listing has ended, line and key hold nothing of use. Each line is one
// read, which tests for the listing's end first as `endTest` says; returns listingEnded when the
// listing holds no further line, and a line that is read always takes part. A failure is
// reported at the listing's step in `sites`: its end test's, or its read's.
EntryResult readEntry(ChannelTable& channels, Listing& listing, const callsite::PassSites& sites,
                      EndTest endTest = EndTest::afterFirstRead);
// The same for a listing known to be on kChannel, without asking which it is on every line.
template <int kChannel>
EntryResult readEntryOn(ChannelTable& channels, Listing& listing, const callsite::PassSites& sites,
                        EndTest endTest = EndTest::afterFirstRead);

}  // namespace twolist
