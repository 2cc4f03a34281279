#include "compare/listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "compare/call_sites.h"
#include "compare/findings.h"
#include "runtime/channels/channel_table.h"
#include "runtime/errors/run_time_error.h"
#include "tests/support/fake_file_system.h"

namespace twolist {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A listing of the bytes, open for input on channel as a pass opens it.
struct OpenListing {
  OpenListing(const std::string& bytes, int channel) {
    files.addFile("LIST.TXT", bytes);
    channels.openChannel("LIST.TXT", channel, ChannelMode::input);
  }
  fakes::FakeFileSystem files;
  ChannelTable channels{files};
};

// The lines of the entries that readEntry takes from the listing on `channel` until it ends, each
// with its key. Each entry's key order goes to orders, when given.
Entries readEntries(const std::string& bytes, int channel,
                    std::vector<std::uint64_t>* orders = nullptr) {
  OpenListing open(bytes, channel);
  ChannelTable& channels = open.channels;
  Listing listing{channel, {}, {}};
  Entries found;
  while (readEntry(channels, listing, callsite::kUpload) == EntryResult::entryRead) {
    found.emplace_back(listing.line(), listing.key());
    if (orders != nullptr) orders->push_back(listing.keyOrder);
  }
  channels.closeChannels({});
  return found;
}

// The key that a listing of the one line gives; nothing when the listing passes the line over.
std::optional<std::string> keyOf(const std::string& line, int channel) {
  const Entries entries = readEntries(line + "\r\n", channel);
  if (entries.empty()) return std::nullopt;
  return entries.front().second;
}

// Whether key a sorts before key b as the passes compare them: as listing 2 takes them whole.
bool sortsBefore(const std::string& a, const std::string& b) {
  std::vector<std::uint64_t> orders;
  readEntries(a + "\r\n" + b + "\r\n", kListing2Channel, &orders);
  Listing first{kListing1Channel, {}, {}};
  Listing second{kListing2Channel, {}, {}};
  first.keyOrder = orders.at(0);
  second.keyOrder = orders.at(1);
  return keySortsBefore(first, second);
}

TEST(ListingKeyTest, BothListingsCutTheirKeysByTheirOwnRules) {
  struct Case {
    std::string line;
    std::optional<std::string> key1;  // nullopt: listing 1 passes the line over
    std::string key2;
  };
  const std::vector<Case> cases{
      {"FOO.GIF    512", "FOO", "FOO"},
      {"FOO      GIF  512", "FOO", "FOO     "},
      {"FOO", "FOO", "FOO"},
      {"LONGNAME.GIF", "LONGNAME", "LONGNAME"},
      {"ABCDEFGHIJ.GIF", "ABCDEFGH", "ABCDEFGH"},
      {"FOOBAR.G", "FOOBAR", "FOOBAR"},
      {"AB  .GIF", "AB  ", "AB  "},
      {"AB.C.D", "AB", "AB"},
      {".GIF", "", ""},
      {".", "", ""},
      {"", "", ""},
      {" FOO.GIF", std::nullopt, " FOO"},
      {"   ", std::nullopt, "   "},
      // A "." after the 8th byte is cut away before the search.
      {"ABCDEFGH.GIF", "ABCDEFGH", "ABCDEFGH"},
      {"ABCDEFGHI.GIF", "ABCDEFGH", "ABCDEFGH"},
      // Only the space is a blank; letters are not folded; high bytes are ordinary.
      {"FOO\t.GIF", "FOO\t", "FOO\t"},
      {"\tFOO", "\tFOO", "\tFOO"},
      {"foo.gif", "foo", "foo"},
      {"\x80\xE9T\xC9.GIF", "\x80\xE9T\xC9", "\x80\xE9T\xC9"},
      // Trailing blanks of the cut key go in listing 1 only.
      {"FOOBAR  X", "FOOBAR", "FOOBAR  "},
      {"A       ", "A", "A       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    EXPECT_EQ(keyOf(c.line, kListing1Channel), c.key1);
    EXPECT_EQ(keyOf(c.line, kListing2Channel), c.key2);
  }
}

TEST(ListingKeyTest, KeysSortAsUnsignedBytesShorterFirst) {
  struct Case {
    std::string a;
    std::string b;
  };
  // Each a sorts strictly before its b.
  const std::vector<Case> before{
      {"", "A"},           {"", " "},        {" FOO", "AAA"}, {"BAR", "FOO"},
      {"FOO", "FOO     "}, {"FOO", "FOP"},   {"ZZZ", "aaa"},  {"z", "\x80"},
      {"\x7F", "\x80"},    {"\x80", "\xFF"}, {"A\x01", "AB"}, {"AB", "AB\x01"},
  };
  for (const Case& c : before) {
    SCOPED_TRACE("\"" + c.a + "\" before \"" + c.b + "\"");
    EXPECT_TRUE(sortsBefore(c.a, c.b));
    EXPECT_FALSE(sortsBefore(c.b, c.a));
  }
  EXPECT_FALSE(sortsBefore("FOO", "FOO"));
  EXPECT_FALSE(sortsBefore("", ""));
}

// The passes compare the numbers that readEntry packs the keys into: they must order as the
// keys do, for every pair, through both listings' readers.
TEST(ListingKeyTest, PackedKeysOrderAsTheKeysDo) {
  const std::vector<std::string> keys{"",         " ",        " FOO",     "AAA",      "FOO",
                                      "FOO     ", "FOP",      "ZZZ",      "aaa",      "z",
                                      "\x7F",     "\x80",     "\xFF",     "A\x01",    "AB",
                                      "AB\x01",   "ABCDEFGH", "ABCDEFGI", "\xFF\xFF", "A B"};
  std::string bytes;
  for (const std::string& key : keys) bytes += key + ".GIF\r\n";
  for (const int channel : {kListing1Channel, kListing2Channel}) {
    SCOPED_TRACE(channel);
    fakes::FakeFileSystem files;
    files.addFile("LIST.TXT", bytes);
    ChannelTable channels(files);
    channels.openChannel("LIST.TXT", channel, ChannelMode::input);
    std::vector<std::pair<std::string, std::uint64_t>> read;
    Listing listing{channel, {}, {}};
    while (readEntry(channels, listing, callsite::kUpload) == EntryResult::entryRead) {
      read.emplace_back(listing.key(), listing.keyOrder);
    }
    // Listing 1 passes over the lines that begin with a blank and trims the rest.
    ASSERT_EQ(read.size(), channel == kListing1Channel ? keys.size() - 2 : keys.size());
    Listing a{kListing1Channel, {}, {}};
    Listing b{kListing2Channel, {}, {}};
    for (const auto& [keyA, orderA] : read) {
      for (const auto& [keyB, orderB] : read) {
        SCOPED_TRACE(::testing::Message() << '"' << keyA << "\" and \"" << keyB << '"');
        a.keyOrder = orderA;
        b.keyOrder = orderB;
        EXPECT_EQ(sameKey(a, b), keyA == keyB);
        EXPECT_EQ(keySortsBefore(a, b), keyA < keyB);  // std::string compares unsigned bytes
      }
    }
  }
}

// readEntry through the channels, reading each listing until it ends.
class ReadEntryTest : public ::testing::Test {
 protected:
  // The lines of the entries that the listing on `channel` yields, each with its key.
  Entries entries(const std::string& bytes, int channel) { return readEntries(bytes, channel); }
};

TEST_F(ReadEntryTest, EveryLineTakesPartUpToTheEnd) {
  struct Case {
    std::string name;
    std::string bytes;
    Entries listing1;
    Entries listing2;
  };
  const std::vector<Case> cases{
      {"one line with its line end", "FOO.GIF\r\n", {{"FOO.GIF", "FOO"}}, {{"FOO.GIF", "FOO"}}},
      {"one line without a line end", "FOO.GIF", {{"FOO.GIF", "FOO"}}, {{"FOO.GIF", "FOO"}}},
      {"the last line takes part",
       "A.GIF\r\nB.GIF\r\nC.GIF",
       {{"A.GIF", "A"}, {"B.GIF", "B"}, {"C.GIF", "C"}},
       {{"A.GIF", "A"}, {"B.GIF", "B"}, {"C.GIF", "C"}}},
      {"one more line end gives an empty last line",
       "A.GIF\r\n\r\n",
       {{"A.GIF", "A"}, {"", ""}},
       {{"A.GIF", "A"}, {"", ""}}},
      {"lines ended by LF alone are one line",
       "A.GIF\nB.GIF\n",
       {{"A.GIF\nB.GIF\n", "A"}},
       {{"A.GIF\nB.GIF\n", "A"}}},
      {"listing 1 passes over blank-led lines, the last one too",
       " X.GIF\r\nA.GIF\r\n  \r\nB.GIF\r\n Y",
       {{"A.GIF", "A"}, {"B.GIF", "B"}},
       {{" X.GIF", " X"}, {"A.GIF", "A"}, {"  ", "  "}, {"B.GIF", "B"}, {" Y", " Y"}}},
      {"a listing 1 of blank-led lines only has no entry",
       " A\r\n B\r\n",
       {},
       {{" A", " A"}, {" B", " B"}}},
      {"0x1A ends the data",
       "A.GIF\r\n\x1A"
       "B.GIF\r\n",
       {{"A.GIF", "A"}},
       {{"A.GIF", "A"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entries(c.bytes, kListing1Channel), c.listing1);
    EXPECT_EQ(entries(c.bytes, kListing2Channel), c.listing2);
  }
}

// What readEntry must take from a listing: the lines as readLine gives them one by one, less the
// ones listing 1 passes over, with the line number of each and the findings of the whole.
struct LineByLine {
  std::vector<std::string> lines;
  std::vector<std::string> keys;
  std::vector<std::uint64_t> lineNumbers;
  ListingFindings found;
};

LineByLine readLineByLine(const std::string& bytes, int channel) {
  OpenListing open(bytes, channel);
  LineByLine read;
  std::string room;
  std::string greatest;
  std::uint64_t number = 0;
  while (const auto text = open.channels.readLine(channel, room, NoLineLeft::isTheEnd, 1)) {
    ++number;
    const std::string line(*text);
    if (read.found.lineFeedAt == 0 && line.find('\n') != std::string::npos) {
      read.found.lineFeedAt = number;
    }
    if (channel == kListing1Channel && !line.empty() && line[0] == ' ') continue;
    const std::string key(keyOfLine(line, channel));
    if (!key.empty() && key[0] != ' ') {
      if (key < greatest && read.found.orderBreaksAt == 0) read.found.orderBreaksAt = number;
      greatest = std::max(greatest, key);
    }
    read.lines.push_back(line);
    read.keys.push_back(key);
    read.lineNumbers.push_back(number);
  }
  return read;
}

LineByLine readByEntries(const std::string& bytes, int channel) {
  OpenListing open(bytes, channel);
  Listing listing{channel, {}, {}};
  LineByLine read;
  listing.findings = &read.found;
  while (readEntry(open.channels, listing, callsite::kUpload) == EntryResult::entryRead) {
    read.lines.emplace_back(listing.line());
    read.keys.emplace_back(listing.key());
    read.lineNumbers.push_back(listing.linesRead());
  }
  return read;
}

// A listing of some thousands of lines, most of them plain and of every length up to a few
// hundred bytes, strewn with what each reader must take its own way: blank-led lines, a TAB, a
// NUL, an LF or a CR alone, empty lines, and keys that break the order.
std::string strewnListing(std::mt19937& random, int lines) {
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::size_t> tail(0, 300);
  std::string text;
  for (int i = 0; i < lines; ++i) {
    std::string name = std::to_string(100000 + i * 3);
    const int odd = percent(random);
    if (odd == 0) name.insert(0, " ");
    if (odd == 1) name.insert(0, "0");  // sorts before every key so far
    if (odd == 2) name.clear();
    text += name + ".GIF" + std::string(tail(random), 'x');
    if (odd == 3) text += '\t';
    if (odd == 4) text += '\0';
    if (odd == 5) text += '\n';
    text += odd == 6 ? "\r" : "\r\n";
  }
  return text;
}

TEST_F(ReadEntryTest, LongListingsGiveTheEntriesOfTheirLinesOneByOne) {
  std::mt19937 random(1991);
  for (const int lines : {1, 255, 256, 257, 3000}) {
    const std::string bytes = strewnListing(random, lines);
    for (const int channel : {kListing1Channel, kListing2Channel}) {
      SCOPED_TRACE(::testing::Message() << lines << " lines, channel " << channel);
      const LineByLine wanted = readLineByLine(bytes, channel);
      const LineByLine read = readByEntries(bytes, channel);
      EXPECT_EQ(read.lines, wanted.lines);
      EXPECT_EQ(read.keys, wanted.keys);
      EXPECT_EQ(read.lineNumbers, wanted.lineNumbers);
      EXPECT_EQ(read.found.lineFeedAt, wanted.found.lineFeedAt);
      EXPECT_EQ(read.found.orderBreaksAt, wanted.found.orderBreaksAt);
    }
  }
}

TEST_F(ReadEntryTest, AListingWithNoLineFailsAtItsFirstRead) {
  for (const int channel : {kListing1Channel, kListing2Channel}) {
    SCOPED_TRACE(channel);
    currentCallSite = 0;
    try {
      entries("", channel);
      ADD_FAILURE() << "an empty listing gave no error";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, kInputPastEnd);
      EXPECT_EQ(currentCallSite, channel == kListing1Channel ? callsite::kUpload.readListing1
                                                             : callsite::kUpload.readListing2);
    }
  }
}

}  // namespace
}  // namespace twolist
