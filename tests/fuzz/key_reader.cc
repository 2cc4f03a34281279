// Fuzzes the key reader with what keeps the keyboard alive, whatever a terminal sends and
// whenever: once no byte has come for the longest wait (an answer's silence), nothing is left
// under way and every key has been handed out; a deadline always lies ahead of the time it is
// asked at; and every Ctrl-C sent reaches the prompt as Ctrl-C, whatever was pending.
//
// Input: a flags byte (bit 0: the answers are awaited from the start, for a window of up to
// 255 * 20 ms given by the second byte), then reads: a byte of milliseconds since the read
// before, a byte of length (modulo 32) and that many bytes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runtime/terminal/key_reader.h"
#include "tests/fuzz/fuzz_support.h"

namespace twolist::terminal {
namespace {

using std::chrono::milliseconds;
using Bytes = std::span<const std::uint8_t>;

[[noreturn]] void fail(const char* what, Bytes bytes) {
  failOn(what, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Takes every key decided by now; counts the Ctrl-Cs.
std::size_t drain(KeyReader& reader, KeyReader::Time now) {
  std::size_t breaks = 0;
  while (const std::optional<Key> key = reader.next(now)) {
    if (*key == Key::ofByte(3)) ++breaks;
  }
  return breaks;
}

// Lets the clock run from now to until, stopping at every deadline on the way.
std::size_t runClock(KeyReader& reader, KeyReader::Time& now, KeyReader::Time until, Bytes data) {
  std::size_t breaks = drain(reader, now);
  for (std::optional<KeyReader::Time> d = reader.deadline(); d && *d <= until;
       d = reader.deadline()) {
    if (*d <= now) fail("a deadline that has passed was not decided", data);
    now = *d;
    breaks += drain(reader, now);
  }
  now = until;
  return breaks + drain(reader, now);
}

}  // namespace
}  // namespace twolist::terminal

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace twolist::terminal;
  const Bytes input(data, size);
  if (size < 2) return 0;
  KeyReader reader;
  KeyReader::Time now{};
  if ((data[0] & 1) != 0) reader.awaitAnswers(now + milliseconds{20 * data[1]});
  std::size_t sent = 0;
  std::size_t received = 0;
  for (std::size_t at = 2; at + 2 <= size;) {
    const KeyReader::Time next = now + milliseconds{data[at]};
    const std::size_t length = std::min<std::size_t>(data[at + 1] % 32u, size - at - 2);
    const Bytes read = input.subspan(at + 2, length);
    at += 2 + length;
    received += runClock(reader, now, next, input);
    for (const std::uint8_t b : read) sent += b == 3 ? 1 : 0;
    reader.take(read, now);
  }
  received += runClock(reader, now, now + KeyReader::kAnswerSilence, input);
  if (reader.deadline()) fail("something is still under way after the longest wait", input);
  if (received != sent) fail("a Ctrl-C did not reach the prompt as Ctrl-C", input);
  return 0;
}
