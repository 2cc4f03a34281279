#include "runtime/bytes/byte_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace twolist::bytes {
namespace {

// What a byte-by-byte scan finds, to hold the sixteen-at-a-time search to.
std::size_t firstInRange(const std::string& s, std::uint8_t low, std::uint8_t high) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b >= low && b <= high) return i;
  }
  return s.size();
}

// Every length up to past two blocks of sixteen, every place of the sought byte in it (and none),
// the text starting at every offset of a block, and neighbours of the sought bytes around it.
TEST(ByteSearch, FindsWhatAByteByByteScanFinds) {
  // Bytes next to the sought ones, and high bytes, which a signed comparison would mistake.
  const std::string filler = "\x0B\x0C\x0E\x19\x1B\x80\xFF\x8D\x8A\x9A abc";
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t length = 0; length <= 40; ++length) {
      std::string text(offset + length, 'x');
      for (std::size_t i = 0; i < text.size(); ++i) text[i] = filler[i % filler.size()];
      for (std::size_t place = 0; place <= length; ++place) {
        for (const char sought : {'\r', '\n', '\0', '\x1A', '\t', '\x0B'}) {
          std::string s = text;
          if (place < length) s[offset + place] = sought;
          const std::string body = s.substr(offset);
          const char* const begin = s.data() + offset;
          const char* const end = s.data() + s.size();
          SCOPED_TRACE("offset " + std::to_string(offset) + " length " + std::to_string(length) +
                       " place " + std::to_string(place) + " byte " +
                       std::to_string(static_cast<int>(sought)));
          // The line reader's stops: every byte up to the end mark.
          EXPECT_EQ(static_cast<std::size_t>(findInRange(begin, end, 0, 0x1A) - begin),
                    firstInRange(body, 0, 0x1A));
          EXPECT_EQ(static_cast<std::size_t>(findInRange(begin, end, 9, 13) - begin),
                    firstInRange(body, 9, 13));
        }
      }
    }
  }
}

// The one-step test of sixteen bytes: every byte value at every place among plain letters.
TEST(ByteSearch, SixteenBytesHoldOneInTheRangeWhereverItStands) {
  for (std::size_t place = 0; place < 16; ++place) {
    for (int value = 0; value < 256; ++value) {
      std::string s(16, 'a');
      s[place] = static_cast<char>(value);
      SCOPED_TRACE("place " + std::to_string(place) + " byte " + std::to_string(value));
      EXPECT_EQ(anyInRange16(s.data(), 9, 13), value >= 9 && value <= 13);
      EXPECT_EQ(anyInRange16(s.data(), 0xF0, 0xFF), value >= 0xF0);
    }
  }
  EXPECT_FALSE(anyInRange16(std::string(16, 'a').data(), 9, 13));
}

TEST(ByteSearch, RangesMayReachTheEndsOfTheByteValues) {
  const std::string s = std::string(20, 'a') + "\xFF" + std::string(3, '\0');
  const char* const end = s.data() + s.size();
  EXPECT_EQ(findInRange(s.data(), end, 0xF0, 0xFF) - s.data(), 20);
  EXPECT_EQ(findInRange(s.data(), end, 0, 0) - s.data(), 21);
  EXPECT_EQ(findInRange(s.data(), end, 0, 0xFF) - s.data(), 0);
  EXPECT_EQ(findInRange(s.data(), s.data() + 20, 'b', 'z'), s.data() + 20);
}

// The eight-byte compare: every byte value at every place, sought as itself and as a neighbour,
// and words where every byte is the sought one.
TEST(ByteSearch, EightBytesMarkEachThatEqualsTheSoughtOne) {
  for (unsigned place = 0; place < 8; ++place) {
    for (unsigned value = 0; value < 256; ++value) {
      const std::uint64_t word = 0x6161616161616161 & ~(std::uint64_t{0xFF} << (8 * place));
      const std::uint64_t planted = word | std::uint64_t{value} << (8 * place);
      SCOPED_TRACE("place " + std::to_string(place) + " byte " + std::to_string(value));
      EXPECT_EQ(bytesEqualTo(planted, static_cast<char>(value)),
                value == 'a' ? 0xFFu : 1u << place);
      const unsigned others = (value ^ 1) == 'a' ? 0xFFu & ~(1u << place) : 0u;
      EXPECT_EQ(bytesEqualTo(planted, static_cast<char>(value ^ 1)), others);
    }
  }
  EXPECT_EQ(bytesEqualTo(0x2E2E2E2E2E2E2E2E, '.'), 0xFFu);
  EXPECT_EQ(bytesEqualTo(0x2E000000000000FF, '\xFF'), 1u);
  EXPECT_EQ(bytesEqualTo(0x2E000000000000FF, '.'), 0x80u);
}

}  // namespace
}  // namespace twolist::bytes
