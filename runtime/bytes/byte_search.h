#pragma once
// Finding the first byte of a kind in a run of bytes, sixteen bytes at a time where the
// processor allows it. The console's routes look for the control bytes of a text (the
// redirected output for those that move its column), which they meet rarely, so the plain run
// between them is passed over in one sweep; the channels find line ends in a stop map instead
// (stop_map.h). Pure and exact: the result is the one a byte-by-byte scan gives.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace twolist::bytes {

namespace detail {

#if defined(__SSE2__)
// The first byte in [begin, end) for which hits (16 bytes in, 0xFF out for each byte found)
// finds one. Runs shorter than 16 bytes, and the rest of longer ones, are taken in loads that
// overlap instead of a byte at a time: the short texts of the print family are the usual case.
template <typename Hits>
const char* findFirst(const char* begin, const char* end, Hits hits) {
  const auto mask = [&](__m128i x) { return static_cast<unsigned>(_mm_movemask_epi8(hits(x))); };
  const auto size = static_cast<std::size_t>(end - begin);
  if (size >= 16) {
    const char* p = begin;
    for (; end - p >= 16; p += 16) {
      if (const unsigned m = mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); m != 0) {
        return p + __builtin_ctz(m);
      }
    }
    if (p == end) return end;
    // The last 16 bytes, of which those before p have been looked at already.
    const char* const last = end - 16;
    const unsigned m = mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last))) &
                       (~0u << static_cast<unsigned>(p - last));
    return m != 0 ? last + __builtin_ctz(m) : end;
  }
  // Two loads of 8 (or 4) bytes, the first from begin and the second ending at end, side by side
  // in one register: lane i < half is begin[i], lane half + i is end[i - half].
  __m128i x;
  std::size_t half;
  if (size >= 8) {
    std::uint64_t front;
    std::uint64_t back;
    std::memcpy(&front, begin, 8);
    std::memcpy(&back, end - 8, 8);
    x = _mm_set_epi64x(static_cast<long long>(back), static_cast<long long>(front));
    half = 8;
  } else if (size >= 4) {
    std::uint32_t front;
    std::uint32_t back;
    std::memcpy(&front, begin, 4);
    std::memcpy(&back, end - 4, 4);
    x = _mm_set_epi32(0, 0, static_cast<int>(back), static_cast<int>(front));
    half = 4;
  } else {
    for (const char* p = begin; p != end; ++p) {
      if (mask(_mm_set1_epi8(*p)) != 0) return p;
    }
    return end;
  }
  const unsigned m = mask(x);
  const unsigned front = m & ((1u << half) - 1);
  const unsigned back = (m >> half) & ((1u << half) - 1);
  if (front != 0) return begin + __builtin_ctz(front);
  if (back != 0) return end - half + __builtin_ctz(back);
  return end;
}
#endif

}  // namespace detail

#if defined(__SSE2__)
namespace detail {
// 0xFF for each byte of x whose value lies in [low, low + width]: x - low, taken unsigned, is at
// most width exactly for those bytes.
inline __m128i inRange(__m128i x, __m128i low, __m128i width) {
  const __m128i offset = _mm_sub_epi8(x, low);
  return _mm_cmpeq_epi8(_mm_min_epu8(offset, width), offset);
}
}  // namespace detail
#endif

// The first byte in [begin, end) whose value lies in [low, high]; end when there is none.
inline const char* findInRange(const char* begin, const char* end, std::uint8_t low,
                               std::uint8_t high) {
  const auto width = static_cast<std::uint8_t>(high - low);
#if defined(__SSE2__)
  const __m128i vlow = _mm_set1_epi8(static_cast<char>(low));
  const __m128i vwidth = _mm_set1_epi8(static_cast<char>(width));
  return detail::findFirst(begin, end, [&](__m128i x) { return detail::inRange(x, vlow, vwidth); });
#else
  for (const char* p = begin; p != end; ++p) {
    if (static_cast<std::uint8_t>(static_cast<std::uint8_t>(*p) - low) <= width) return p;
  }
  return end;
#endif
}

// Whether the 16 bytes at `at` hold one whose value lies in [low, high]: findInRange over
// exactly 16 bytes, in one step, for callers that pad their short texts to 16.
inline bool anyInRange16(const char* at, std::uint8_t low, std::uint8_t high) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i vlow = _mm_set1_epi8(static_cast<char>(low));
  const __m128i vwidth = _mm_set1_epi8(static_cast<char>(high - low));
  return _mm_movemask_epi8(detail::inRange(x, vlow, vwidth)) != 0;
#else
  return findInRange(at, at + 16, low, high) != at + 16;
#endif
}

// The bytes of word (the first byte lowest) that equal c, as bit i for byte i: one compare of
// all eight where the processor allows it. The listings cut their keys with it.
inline unsigned bytesEqualTo(std::uint64_t word, char c) {
#if defined(__SSE2__)
  const __m128i x = _mm_cvtsi64_si128(static_cast<long long>(word));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(c)))) & 0xFFu;
#else
  unsigned found = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (static_cast<char>(word >> (8 * i)) == c) found |= 1u << i;
  }
  return found;
#endif
}

}  // namespace twolist::bytes
