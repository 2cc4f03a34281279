#include "compare/listing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compare/call_sites.h"
#include "runtime/channels/channel_table.h"
#include "runtime/errors/run_time_error.h"
#include "tests/support/fake_file_system.h"

namespace twolist {
namespace {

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
    EXPECT_EQ(listing1Key(c.line), c.key1);
    EXPECT_EQ(listing2Key(c.line), c.key2);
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
      read.emplace_back(listing.key, listing.keyOrder);
    }
    // Listing 1 passes over the lines that begin with a blank and trims the rest.
    ASSERT_EQ(read.size(), channel == kListing1Channel ? keys.size() - 2 : keys.size());
    Listing a{kListing1Channel, {}, {}};
    Listing b{kListing2Channel, {}, {}};
    for (const auto& [keyA, orderA] : read) {
      for (const auto& [keyB, orderB] : read) {
        SCOPED_TRACE("\"" + keyA + "\" and \"" + keyB + "\"");
        a.keyOrder = orderA;
        b.keyOrder = orderB;
        EXPECT_EQ(sameKey(a, b), keyA == keyB);
        EXPECT_EQ(keySortsBefore(a, b), sortsBefore(keyA, keyB));
      }
    }
  }
}

// readEntry through the channels, reading each listing until it ends.
class ReadEntryTest : public ::testing::Test {
 protected:
  // The lines of the entries that the listing on `channel` yields, each with its key.
  std::vector<std::pair<std::string, std::string>> entries(const std::string& bytes, int channel) {
    fakes::FakeFileSystem files;
    files.addFile("LIST.TXT", bytes);
    ChannelTable channels(files);
    channels.openChannel("LIST.TXT", channel, ChannelMode::input);
    Listing listing{channel, {}, {}};
    std::vector<std::pair<std::string, std::string>> found;
    while (readEntry(channels, listing, callsite::kUpload) == EntryResult::entryRead) {
      found.emplace_back(listing.line, listing.key);
    }
    channels.closeChannels({});
    return found;
  }
};

TEST_F(ReadEntryTest, EveryLineTakesPartUpToTheEnd) {
  using Entries = std::vector<std::pair<std::string, std::string>>;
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
