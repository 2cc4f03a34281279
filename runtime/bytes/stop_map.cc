#include "runtime/bytes/stop_map.h"

// Every x86-64 has SSE2; AVX2 is asked of the processor when the program runs.
#if defined(__x86_64__)
#include <immintrin.h>
#define TWOLIST_X86_SWEEPS 1
#endif

namespace twolist::bytes {
namespace {

// The bits of up to 64 bytes, one at a time: the fallback, and the rest of a read that fills no
// whole word.
std::uint64_t portableWord(const char* bytes, std::size_t size) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const bool stop = static_cast<std::uint8_t>(bytes[i]) <= kHighestStop;
    bits |= static_cast<std::uint64_t>(stop) << i;
  }
  return bits;
}

// The last word: the rest of the bytes, fewer than a word's, and the end.
std::uint64_t endWord(const char* bytes, std::size_t rest) {
  return portableWord(bytes, rest) | std::uint64_t{1} << rest;
}

// Whole words by the step given, the rest byte by byte.
template <typename WholeWord>
void markInWords(const char* bytes, std::size_t size, std::uint64_t* words, WholeWord wholeWord) {
  std::size_t at = 0;
  for (; size - at >= kBitsPerWord; at += kBitsPerWord) *words++ = wholeWord(bytes + at);
  *words = endWord(bytes + at, size - at);
}

#if defined(TWOLIST_X86_SWEEPS)
// A byte is at most the highest stop exactly when the unsigned minimum of the two is the byte.
std::uint64_t sse2Word(const char* bytes) {
  const __m128i highest = _mm_set1_epi8(static_cast<char>(kHighestStop));
  std::uint64_t bits = 0;
  for (unsigned part = 0; part < 4; ++part) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    const auto found =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, highest), x)));
    bits |= static_cast<std::uint64_t>(found) << (16 * part);
  }
  return bits;
}

[[gnu::target("avx2")]] std::uint32_t avx2Half(const char* bytes, __m256i highest) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(x, highest), x)));
}

// The whole sweep is built for the wider registers: a step that is not would be a call a word.
[[gnu::target("avx2")]] void markAvx2(const char* bytes, std::size_t size, std::uint64_t* words) {
  const __m256i highest = _mm256_set1_epi8(static_cast<char>(kHighestStop));
  std::size_t at = 0;
  for (; size - at >= kBitsPerWord; at += kBitsPerWord) {
    *words++ = static_cast<std::uint64_t>(avx2Half(bytes + at + 32, highest)) << 32 |
               avx2Half(bytes + at, highest);
  }
  *words = endWord(bytes + at, size - at);
}
#endif

}  // namespace

bool canSweep(StopSweep sweep) {
#if defined(TWOLIST_X86_SWEEPS)
  if (sweep != StopSweep::avx2) return true;
  __builtin_cpu_init();  // it may be asked before the constructors have run
  return __builtin_cpu_supports("avx2") != 0;
#else
  return sweep == StopSweep::portable;
#endif
}

StopSweep widestSweep() {
  static const StopSweep widest = canSweep(StopSweep::avx2)   ? StopSweep::avx2
                                  : canSweep(StopSweep::sse2) ? StopSweep::sse2
                                                              : StopSweep::portable;
  return widest;
}

namespace {
StopSweep sweepChosen = widestSweep();
}  // namespace

StopSweep chosenSweep() { return sweepChosen; }

void chooseSweep(StopSweep sweep) {
  if (canSweep(sweep)) sweepChosen = sweep;
}

void markStops(const char* bytes, std::size_t size, std::uint64_t* words) {
  markStopsWith(sweepChosen, bytes, size, words);
}

void markStopsWith(StopSweep sweep, const char* bytes, std::size_t size, std::uint64_t* words) {
  switch (sweep) {
#if defined(TWOLIST_X86_SWEEPS)
    case StopSweep::avx2: markAvx2(bytes, size, words); return;
    case StopSweep::sse2: markInWords(bytes, size, words, sse2Word); return;
#else
    case StopSweep::avx2:
    case StopSweep::sse2:
#endif
    case StopSweep::portable:
      markInWords(bytes, size, words,
                  [](const char* at) { return portableWord(at, kBitsPerWord); });
      return;
  }
}

}  // namespace twolist::bytes
