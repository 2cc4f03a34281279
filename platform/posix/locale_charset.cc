#include "platform/posix/locale_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <bit>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace twolist::host {
namespace {

constexpr const char* kUnicode =
    std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// What the name of a locale that is not installed says of its set: the part after the dot, up
// to a modifier ("@euro"); a name without a dot only when it names UTF-8 itself (the
// "LC_CTYPE=UTF-8" that some systems hand on through a remote login).
std::string codesetOfName(std::string_view name) {
  const std::size_t dot = name.find('.');
  std::string_view codeset = dot == std::string_view::npos ? name : name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string plain;
  for (const char c : codeset) {
    if (c != '-' && c != '_') plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  if (plain == "utf8") return "UTF-8";
  return dot == std::string_view::npos ? "" : std::string(codeset);
}

// One iconv conversion into UTF-32, shared by the copies of the decoder that hold it.
class Converter {
 public:
  explicit Converter(iconv_t cd) : cd_(cd) {}
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  terminal::TypedCharacter decode(std::span<const std::uint8_t> bytes) const {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
    char32_t value = 0;
    // iconv takes a pointer to non-const input that it never writes through.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    std::size_t inLeft = bytes.size();
    char* out = reinterpret_cast<char*>(&value);
    std::size_t outLeft = sizeof value;
    const std::size_t converted = iconv(cd_, &in, &inLeft, &out, &outLeft);
    const int error = errno;
    terminal::TypedCharacter c;
    if (outLeft == 0) {  // one character came out (E2BIG when more bytes follow it)
      c.state = terminal::TypedCharacter::State::complete;
      c.value = value;
      c.used = bytes.size() - inLeft;
    } else if (converted == static_cast<std::size_t>(-1) && error != EINVAL) {
      c.state = terminal::TypedCharacter::State::invalid;
      c.used = 1;
    } else {  // the bytes end inside a character
      c.state = terminal::TypedCharacter::State::incomplete;
      c.used = bytes.size();
    }
    return c;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string localeCodeset() {
  if (locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{}); locale != locale_t{}) {
    std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return codeset;
  }
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return codesetOfName(value);
  }
  return "";
}

terminal::CharacterSet characterSetNamed(std::string_view codeset) {
  if (codeset.empty()) return {};
  const iconv_t cd = iconv_open(kUnicode, std::string(codeset).c_str());
  if (reinterpret_cast<std::intptr_t>(cd) == -1) return {};  // iconv_open's failure
  auto converter = std::make_shared<const Converter>(cd);
  return [converter](std::span<const std::uint8_t> bytes) { return converter->decode(bytes); };
}

LocaleCharset localeCharset() {
  const std::string codeset = localeCodeset();
  if (codeset == "UTF-8") return LocaleCharset{true, {}};
  return LocaleCharset{false, characterSetNamed(codeset)};
}

}  // namespace twolist::host
