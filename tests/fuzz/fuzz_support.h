#pragma once
// What the fuzz targets share: how a broken property is told, and the numbers that one input
// byte draws when it chooses a whole sequence (of read sizes, of calls).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace twolist {

// Tells what broke and the bytes it broke on, in hex (the first `most` of them), and aborts:
// libFuzzer then keeps the input that did it.
[[noreturn]] inline void failOn(const char* what, std::string_view bytes,
                                std::size_t most = std::string_view::npos) {
  std::fprintf(stderr, "%s:", what);
  for (const char c : bytes.substr(0, most)) {
    std::fprintf(stderr, " %02X", static_cast<unsigned char>(c));
  }
  std::fprintf(stderr, "%s\n", bytes.size() > most ? " ..." : "");
  std::abort();
}

// A linear congruential generator: the same seed draws the same numbers, so that an input that
// broke a property breaks it again.
class Drawn {
 public:
  explicit Drawn(std::uint32_t seed) : state_(seed) {}
  // The next number, 0 to 65535.
  std::uint32_t next() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 16;
  }

 private:
  std::uint32_t state_;
};

}  // namespace twolist
