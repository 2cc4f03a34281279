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
// The words a map's storage holds: one past the map, which nextStop reads but never takes a stop
// from. Any bits may stand in it.
constexpr std::size_t stopMapRoom(std::size_t size) { return stopMapWords(size) + 1; }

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

// The first marked byte at or after from, which is at most size, in a map of size bytes.
inline std::size_t nextStopWordByWord(const std::uint64_t* words, std::size_t from) {
  std::size_t word = from / kBitsPerWord;
  std::uint64_t bits = words[word] & (~std::uint64_t{0} << (from % kBitsPerWord));
  while (bits == 0) bits = words[++word];
  return word * kBitsPerWord + static_cast<std::size_t>(std::countr_zero(bits));
}

// The first marked byte at from or after it: the size the map was made for when there is none.
// from is at most that size, and words holds stopMapRoom(size) words. The 64 bytes from `from`
// on are looked at in one window over two words, so that a stop within them (a line end, most
// often) costs no loop and no jump that goes either way. Bits of the second word that lie past
// the end are never the lowest: the end is marked.
inline std::size_t nextStop(const std::uint64_t* words, std::size_t from) {
  const std::size_t word = from / kBitsPerWord;
  const std::size_t shift = from % kBitsPerWord;
  // Shifted in two steps, so that a shift of 0 takes none of the second word.
  const std::uint64_t window = words[word] >> shift | (words[word + 1] << 1) << (63 - shift);
  if (window != 0) [[likely]]
    return from + static_cast<std::size_t>(std::countr_zero(window));
  return nextStopWordByWord(words, from + kBitsPerWord);
}

}  // namespace twolist::bytes
