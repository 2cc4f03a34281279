// Fuzzes the sweeps that make a channel's stop map against the byte-by-byte one: on any bytes,
// from any offset (the loads are unaligned) and of any length, every sweep this processor runs
// marks the same bits, the end among them and nothing past it, into words that held other bits;
// and from every place the next stop is the first byte at most the end mark, or the end.
//
// Input: a byte whose low 6 bits are the offset of the bytes' start, then the bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/bytes/stop_map.h"
#include "tests/fuzz/fuzz_support.h"

namespace twolist {
namespace {

using bytes::StopSweep;

std::string_view input;

[[noreturn]] void fail(const char* what) { failOn(what, input, 64); }

std::vector<std::uint64_t> mapBy(StopSweep sweep, std::string_view text) {
  // Words that held bits before: a sweep must set each of them.
  std::vector<std::uint64_t> words(bytes::stopMapWords(text.size()), 0x5A5A5A5A5A5A5A5A);
  bytes::markStopsWith(sweep, text.data(), text.size(), words.data());
  return words;
}

void checkNextStops(std::vector<std::uint64_t> words, std::string_view text) {
  // The search reads one word past the map, which may hold any bits.
  words.push_back(~std::uint64_t{0});
  std::size_t expected = text.size();
  for (std::size_t from = text.size() + 1; from-- > 0;) {
    if (from < text.size() && static_cast<std::uint8_t>(text[from]) <= bytes::kHighestStop) {
      expected = from;
    }
    if (bytes::nextStop(words.data(), from) != expected) fail("the next stop is not the first");
  }
}

}  // namespace
}  // namespace twolist

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace twolist;
  input = std::string_view(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const std::size_t offset = static_cast<std::uint8_t>(input[0]) & 63;
  // The bytes at their offset in a buffer of their own, which ends where they do.
  std::vector<char> buffer(offset + input.size() - 1);
  std::copy(input.begin() + 1, input.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
  const std::string_view text(buffer.data() + offset, input.size() - 1);

  const std::vector<std::uint64_t> portable = mapBy(bytes::StopSweep::portable, text);
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool marked = (portable[i / 64] >> (i % 64) & 1) != 0;
    const bool stop = i == text.size() || static_cast<std::uint8_t>(text[i]) <= bytes::kHighestStop;
    if (marked != stop) fail("the portable sweep marks another byte");
  }
  if ((portable.back() >> (text.size() % 64)) != 1) fail("a bit past the end is set");
  for (const StopSweep sweep : {StopSweep::sse2, StopSweep::avx2}) {
    if (bytes::canSweep(sweep) && mapBy(sweep, text) != portable) {
      fail("a vector sweep marks other bytes than the portable one");
    }
  }
  checkNextStops(portable, text);
  return 0;
}
