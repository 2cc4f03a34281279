#pragma once
// The print family's pieces (keys, words, short messages) are a few bytes each: a piece of at
// most kShortPiece bytes is copied in a few fixed-size moves, not by a copy of its own length.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace twolist {

inline constexpr std::size_t kShortPiece = 16;

// Copies a piece of at most kShortPiece bytes to `at`, zeros after it up to kShortPiece, in a few
// loads and stores that may overlap; `at` must have room for kShortPiece bytes. Keys of 4 to 8
// bytes, the most, take the first path whatever their length.
[[gnu::always_inline]] inline void copyShortPiece(char* at, std::string_view piece) {
  std::memset(at, 0, kShortPiece);
  const char* const from = piece.data();
  const std::size_t size = piece.size();
  if (size - 4 <= 4) {
    std::memcpy(at, from, 4);
    std::memcpy(at + size - 4, from + size - 4, 4);
  } else if (size > 8) {
    std::memcpy(at, from, 8);
    std::memcpy(at + size - 8, from + size - 8, 8);
  } else if (size != 0) {
    at[0] = from[0];
    at[size / 2] = from[size / 2];
    at[size - 1] = from[size - 1];
  }
}

}  // namespace twolist
