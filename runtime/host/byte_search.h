#pragma once
// Finding the first byte of a kind in a run of bytes, sixteen bytes at a time where the
// processor allows it. The channels look for the bytes that end or change a line, the redirected
// output for the bytes that move its column; both meet them rarely, so the plain run between
// them is passed over in one sweep. Pure and exact: the result is the one a byte-by-byte scan
// gives.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace twolist::host {

// The first byte in [begin, end) equal to one of a, b, c and d; end when there is none.
inline const char* findAnyOf(const char* begin, const char* end, char a, char b, char c, char d) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  const __m128i vc = _mm_set1_epi8(c);
  const __m128i vd = _mm_set1_epi8(d);
  for (; end - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)),
                                      _mm_or_si128(_mm_cmpeq_epi8(x, vc), _mm_cmpeq_epi8(x, vd)));
    if (const int mask = _mm_movemask_epi8(hits); mask != 0)
      return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; p != end; ++p) {
    if (*p == a || *p == b || *p == c || *p == d) return p;
  }
  return end;
}

// The first byte in [begin, end) whose value lies in [low, high]; end when there is none.
inline const char* findInRange(const char* begin, const char* end, std::uint8_t low,
                               std::uint8_t high) {
  const char* p = begin;
  const auto width = static_cast<std::uint8_t>(high - low);
#if defined(__SSE2__)
  const __m128i vlow = _mm_set1_epi8(static_cast<char>(low));
  const __m128i vwidth = _mm_set1_epi8(static_cast<char>(width));
  for (; end - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // x - low, taken unsigned, is at most width exactly for the bytes in the range.
    const __m128i offset = _mm_sub_epi8(x, vlow);
    const __m128i hits = _mm_cmpeq_epi8(_mm_min_epu8(offset, vwidth), offset);
    if (const int mask = _mm_movemask_epi8(hits); mask != 0)
      return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; p != end; ++p) {
    if (static_cast<std::uint8_t>(static_cast<std::uint8_t>(*p) - low) <= width) return p;
  }
  return end;
}

}  // namespace twolist::host
