#pragma once
// A map of one bit a byte over what one host read placed in a channel's buffer: set where the
// byte is at most the end mark (0x1A), which every byte that ends or changes a line is. It is
// made once a read, in one sweep as wide as the processor allows (chosen when the program runs,
// so that one build serves every x86-64), and each line then finds its stop in the bits, without
// a vector search of its own. Pure and exact: every way of making the map gives the same bits.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace twolist::bytes {

inline constexpr std::uint8_t kHighestStop = 0x1A;
inline constexpr std::size_t kBitsPerWord = 64;

// The words a map of size bytes takes: the end is marked too.
constexpr std::size_t stopMapWords(std::size_t size) { return size / kBitsPerWord + 1; }

// The ways of making the map: byte by byte, 16 bytes a step, 32 bytes a step.
enum class StopSweep { portable, sse2, avx2 };

// Whether this processor (and this build) can run the sweep.
bool canSweep(StopSweep sweep);
// The widest sweep this processor runs.
StopSweep widestSweep();
// The sweep markStops takes: the widest, unless a test has chosen another that canSweep allows
// (so that the channels are tested on each).
StopSweep chosenSweep();
void chooseSweep(StopSweep sweep);

// Marks the bytes of [bytes, bytes + size) in words[0, stopMapWords(size)), bit i of word k for
// byte 64k + i, and marks the end (bit size), so that a search for the next stop needs no bound;
// the bits past it are clear. The first form takes the chosen sweep, the second the one named,
// which must be one that canSweep allows.
void markStops(const char* bytes, std::size_t size, std::uint64_t* words);
void markStopsWith(StopSweep sweep, const char* bytes, std::size_t size, std::uint64_t* words);

// The first marked byte at from or after it: the size the map was made for when there is none.
// from is at most that size.
inline std::size_t nextStop(const std::uint64_t* words, std::size_t from) {
  std::size_t word = from / kBitsPerWord;
  std::uint64_t bits = words[word] & (~std::uint64_t{0} << (from % kBitsPerWord));
  while (bits == 0) bits = words[++word];
  return word * kBitsPerWord + static_cast<std::size_t>(std::countr_zero(bits));
}

}  // namespace twolist::bytes
