#include "compare/listing.h"

#include <algorithm>

#include "runtime/errors/run_time_error.h"

namespace twolist {
namespace {

// Only the space counts as a blank; a tab is an ordinary key byte.
constexpr char kBlank = ' ';

std::string_view cutAtFirstPoint(std::string_view key) { return key.substr(0, key.find('.')); }

}  // namespace

std::optional<std::string> listing1Key(std::string_view line) {
  if (!line.empty() && line.front() == kBlank) return std::nullopt;
  std::string_view key = line.substr(0, kKeyLength);
  // Trimmed before the search for ".", so blanks just before a "." stay in the key.
  while (!key.empty() && key.back() == kBlank) key.remove_suffix(1);
  return std::string(cutAtFirstPoint(key));
}

std::string listing2Key(std::string_view line) {
  return std::string(cutAtFirstPoint(line.substr(0, kKeyLength)));
}

bool sortsBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

EntryResult readEntry(ChannelTable& channels, Listing& listing, const callsite::PassSites& sites,
                      EndTest endTest) {
  const bool first = listing.channel == kListing1Channel;
  const std::uint16_t readSite = first ? sites.readListing1 : sites.readListing2;
  const std::uint16_t testSite = first ? sites.testEndListing1 : sites.testEndListing2;
  for (;;) {
    if (listing.lineTaken || endTest == EndTest::beforeEveryRead) {
      atStep(testSite);
      if (channels.atEnd(listing.channel)) return EntryResult::listingEnded;
    }
    atStep(readSite);
    std::string text = channels.readLine(listing.channel);
    listing.lineTaken = true;
    std::optional<std::string> key =
        first ? listing1Key(text) : std::optional<std::string>(listing2Key(text));
    if (!key) continue;  // a listing-1 line that begins with a space
    listing.line = std::move(text);
    listing.key = std::move(*key);
    return EntryResult::entryRead;
  }
}

}  // namespace twolist
