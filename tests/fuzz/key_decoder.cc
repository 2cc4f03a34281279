// Fuzzes the key decoder with what the terminal's key reading rests on: once no more bytes can
// come there is always a key; a key decided on some bytes stays decided, whatever follows them;
// and the keys do not depend on how the bytes are split into reads.
//
// Input: a flags byte (bit 0: characters beyond ASCII are refused; bit 1: the erase byte is 8;
// bits 2 and 3: how many of the terminal's own sequences follow), a byte that chooses the split
// into reads, each of the terminal's sequences as a length byte (taken modulo 8) and that many
// bytes, which follow an ESC, and then the bytes that the terminal sends.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/terminal/key_decoder.h"
#include "tests/fuzz/fuzz_support.h"

namespace twolist::terminal {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Decision = std::optional<DecodedKey>;

[[noreturn]] void fail(const char* what, Bytes bytes) {
  failOn(what, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool same(const Decision& a, const Decision& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->key == b->key && a->used == b->used);
}

struct Input {
  KeyDecoder decoder;
  std::uint8_t splitChoice = 0;
  Bytes sent;
};

std::optional<Input> parse(Bytes data) {
  if (data.size() < 2) return std::nullopt;
  KeyDecoder::Settings settings;
  const std::uint8_t flags = data[0];
  settings.utf8 = (flags & 1) == 0;
  settings.eraseByte = (flags & 2) != 0 ? 8 : 127;
  const std::uint8_t splitChoice = data[1];
  data = data.subspan(2);
  for (int i = 0; i < ((flags >> 2) & 3); ++i) {
    if (data.empty()) return std::nullopt;
    const std::size_t length = data[0] % 8u;
    if (data.size() < 1 + length) return std::nullopt;
    // Keys that the common forms never give, so that each result tells where it came from.
    std::string bytes = "\x1b";
    bytes.append(reinterpret_cast<const char*>(data.data() + 1), length);
    settings.extra.push_back(
        {bytes, Key::named(KeyName::function, static_cast<std::uint8_t>(20 + i))});
    data = data.subspan(1 + length);
  }
  return Input{KeyDecoder(std::move(settings)), splitChoice, data};
}

// From every place where a key begins: whatever the bytes, there is a key that takes at least
// one of them once nothing more may come, and the first prefix that decides a key with more to
// come decides it for good.
void checkDecisions(const KeyDecoder& decoder, Bytes sent) {
  std::size_t start = 0;
  while (start < sent.size()) {
    const Bytes rest = sent.subspan(start);
    Decision first;
    for (std::size_t n = 1; n <= rest.size(); ++n) {
      const Bytes prefix = rest.first(n);
      const Decision last = decoder.decode(prefix, false);
      if (!last || last->used < 1 || last->used > n)
        fail("no key once nothing more may come", prefix);
      const Decision more = decoder.decode(prefix, true);
      if (first) {
        if (!same(more, first) || !same(last, first)) fail("a decided key changed", prefix);
      } else if (more) {
        if (more->used < 1 || more->used > n) fail("a key took bytes it was not given", prefix);
        first = more;
      }
    }
    start += first ? first->used : decoder.decode(rest, false)->used;
  }
}

// The keys read as the terminal reads them when the bytes arrive in reads of the given sizes,
// each soon enough after the one before that no sequence is cut short by the wait.
std::vector<DecodedKey> readKeys(const KeyDecoder& decoder, Bytes sent,
                                 const std::vector<std::size_t>& reads) {
  std::vector<DecodedKey> keys;
  std::vector<std::uint8_t> waiting;
  std::size_t nextRead = 0;
  std::size_t at = 0;
  const auto arrive = [&] {
    const Bytes read = sent.subspan(at, reads[nextRead++]);
    waiting.insert(waiting.end(), read.begin(), read.end());
    at += read.size();
  };
  for (;;) {
    if (waiting.empty()) {
      if (nextRead == reads.size()) return keys;
      arrive();
      continue;
    }
    Decision decoded = decoder.decode(waiting, true);
    if (!decoded && nextRead < reads.size()) {
      arrive();
      continue;
    }
    if (!decoded) decoded = decoder.decode(waiting, false);
    if (!decoded || decoded->used < 1 || decoded->used > waiting.size()) {
      fail("no key or a wrong count", waiting);
    }
    keys.push_back(*decoded);
    waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(decoded->used));
  }
}

// Read sizes of 1 to 40 bytes, drawn from the choice byte.
std::vector<std::size_t> splitOf(std::size_t size, std::uint8_t choice) {
  std::vector<std::size_t> reads;
  Drawn drawn(choice);
  for (std::size_t left = size; left > 0;) {
    const std::size_t read = std::min<std::size_t>(left, 1 + drawn.next() % 40);
    reads.push_back(read);
    left -= read;
  }
  return reads;
}

void checkSplits(const KeyDecoder& decoder, Bytes sent, std::uint8_t choice) {
  const std::vector<DecodedKey> whole = readKeys(decoder, sent, {sent.size()});
  const std::vector<std::size_t> byteByByte(sent.size(), 1);
  for (const std::vector<std::size_t>& reads : {byteByByte, splitOf(sent.size(), choice)}) {
    const std::vector<DecodedKey> split = readKeys(decoder, sent, reads);
    bool equal = split.size() == whole.size();
    for (std::size_t i = 0; equal && i < split.size(); ++i) {
      equal = split[i].key == whole[i].key && split[i].used == whole[i].used;
    }
    if (!equal) fail("the keys depend on how the bytes are split into reads", sent);
  }
}

}  // namespace
}  // namespace twolist::terminal

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace twolist::terminal;
  const std::optional<Input> input = parse(std::span(data, size));
  if (!input || input->sent.empty()) return 0;
  checkDecisions(input->decoder, input->sent);
  checkSplits(input->decoder, input->sent, input->splitChoice);
  return 0;
}
