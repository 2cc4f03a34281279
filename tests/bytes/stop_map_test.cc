#include "runtime/bytes/stop_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace twolist::bytes {
namespace {

// The map a byte-by-byte look gives, to hold every sweep to.
std::vector<std::uint64_t> modelMap(const char* bytes, std::size_t size) {
  std::vector<std::uint64_t> words(stopMapWords(size), 0);
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || static_cast<std::uint8_t>(bytes[i]) <= kHighestStop) {
      words[i / kBitsPerWord] |= std::uint64_t{1} << (i % kBitsPerWord);
    }
  }
  return words;
}

// Random bytes, most of them the stops and their neighbours (and high bytes, which a signed
// comparison would take for low ones), so that every word holds several.
std::string randomBytes(std::mt19937& random, std::size_t size) {
  static constexpr char kChoices[] = {'\r', '\n', '\0', '\x1A', '\t',   '\x19', '\x1B',
                                      ' ',  'A',  '.',  '\x80', '\x8D', '\x9A', '\xFF'};
  std::string bytes(size, 'x');
  for (char& b : bytes) {
    const unsigned pick = random() % 32;
    b = pick < sizeof kChoices ? kChoices[pick] : static_cast<char>(random());
  }
  return bytes;
}

std::string sweepName(const testing::TestParamInfo<StopSweep>& info) {
  switch (info.param) {
    case StopSweep::portable: return "portable";
    case StopSweep::sse2: return "sse2";
    case StopSweep::avx2: return "avx2";
  }
  return "unknown";
}

class StopMapSweep : public testing::TestWithParam<StopSweep> {
 protected:
  void SetUp() override {
    if (!canSweep(GetParam())) GTEST_SKIP() << "this processor or build lacks the sweep";
  }
};

// Every length up to past four words, from every offset of a word (the loads are unaligned),
// into words that held other bits before: the same bits as the model, the end marked, nothing
// past it.
TEST_P(StopMapSweep, MarksWhatAByteByByteLookMarks) {
  std::mt19937 random(1991);
  const std::string bytes = randomBytes(random, 64 + 300);
  for (std::size_t offset = 0; offset < 64; ++offset) {
    for (std::size_t size = 0; size <= 300; ++size) {
      const char* const begin = bytes.data() + offset;
      std::vector<std::uint64_t> words(stopMapWords(size), 0xA5A5A5A5A5A5A5A5);
      markStopsWith(GetParam(), begin, size, words.data());
      ASSERT_EQ(words, modelMap(begin, size)) << "offset " << offset << " size " << size;
    }
  }
}

TEST_P(StopMapSweep, MarksEveryByteUpToTheEndMarkAndNoOther) {
  std::string all(256, '\0');
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char>(i);
  std::vector<std::uint64_t> words(stopMapWords(all.size()));
  markStopsWith(GetParam(), all.data(), all.size(), words.data());
  EXPECT_EQ(words[0], (std::uint64_t{1} << 27) - 1);  // 0x00 to 0x1A
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(words[2], 0u);
  EXPECT_EQ(words[3], 0u);
  EXPECT_EQ(words[4], 1u);  // the end
}

INSTANTIATE_TEST_SUITE_P(EachSweep, StopMapSweep,
                         testing::Values(StopSweep::portable, StopSweep::sse2, StopSweep::avx2),
                         sweepName);

TEST(StopMap, TheWidestSweepIsOneThisProcessorRuns) {
  EXPECT_TRUE(canSweep(widestSweep()));
  EXPECT_TRUE(canSweep(StopSweep::portable));
}

// From every place, the next stop is the first byte at most the end mark, or the end.
TEST(StopMap, NextStopFindsWhatAScanFinds) {
  std::mt19937 random(7);
  for (const std::size_t size : {0u, 1u, 63u, 64u, 65u, 200u, 512u}) {
    std::string bytes = randomBytes(random, size);
    // Long runs without a stop, across whole words, as most of a listing's lines are.
    for (std::size_t i = 0; i < size; ++i) {
      if (i % 150 < 130 && static_cast<std::uint8_t>(bytes[i]) <= kHighestStop) bytes[i] = 'a';
    }
    // The word past the map holds set bits, as one left from an earlier, longer read may: the
    // search reads it and must take no stop from it.
    std::vector<std::uint64_t> words(stopMapRoom(size), ~std::uint64_t{0});
    markStops(bytes.data(), size, words.data());
    for (std::size_t from = 0; from <= size; ++from) {
      std::size_t expected = from;
      while (expected<size&& static_cast<std::uint8_t>(bytes[expected])> kHighestStop) {
        ++expected;
      }
      ASSERT_EQ(nextStop(words.data(), from), expected) << "size " << size << " from " << from;
    }
  }
}

}  // namespace
}  // namespace twolist::bytes
