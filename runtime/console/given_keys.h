#pragma once
// The keys that type a text given ahead (a listing name on the command line), then Enter. The
// text is a host (UTF-8) string: each character is the key that types its code page 437 byte,
// and one that code page 437 lacks, or a byte that is not UTF-8, is a key that cannot type.

#include <cstddef>
#include <optional>
#include <string_view>

#include "runtime/codecs/utf8.h"
#include "runtime/console/key_source.h"

namespace twolist {

class GivenKeys final : public KeySource {
 public:
  explicit GivenKeys(std::string_view text) : text_(text) {}
  std::optional<host::Key> next() override {
    if (at_ > text_.size()) return std::nullopt;
    if (at_ == text_.size()) {
      ++at_;
      return host::Key::ofByte(kEnter);
    }
    const codecs::Utf8Char c = codecs::decodeUtf8(text_.substr(at_));
    at_ += c.used;
    const std::optional<std::uint8_t> b = codecs::cp437ByteOf(c);
    return b ? host::Key::ofByte(*b) : host::Key::named(host::KeyName::refused);
  }
  bool waiting() override { return at_ <= text_.size(); }

 private:
  static constexpr std::uint8_t kEnter = 13;
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace twolist
