#pragma once
// The bytes of a standard input that is not the terminal, each taken as the key that types it.

#include <cstdint>
#include <optional>

#include "runtime/console/key_source.h"
#include "runtime/host/standard_streams.h"

namespace twolist {

class StandardInputKeys final : public KeySource {
 public:
  explicit StandardInputKeys(host::StandardStreams& streams) : streams_(streams) {}
  std::optional<host::Key> next() override {
    const int b = streams_.readInputByte();
    if (b < 0) return std::nullopt;
    return host::Key::ofByte(static_cast<std::uint8_t>(b));
  }
  // Always: a batch fills until it holds 16 bytes, a byte that does not type comes or the input
  // ends.
  bool waiting() override { return true; }

 private:
  host::StandardStreams& streams_;
};

}  // namespace twolist
