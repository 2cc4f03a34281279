#include "platform/posix/locale_charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <span>
#include <string>

namespace twolist::host {
namespace {

// Sets one locale variable for a case, the others unset, and puts them all back after it.
class LocaleVariables {
 public:
  LocaleVariables(const char* name, const char* value) {
    for (const char* variable : kNames) {
      const char* was = std::getenv(variable);
      saved_.push_back(was != nullptr ? std::optional<std::string>(was) : std::nullopt);
      unsetenv(variable);
    }
    setenv(name, value, 1);
  }
  ~LocaleVariables() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_.at(i)) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  LocaleVariables(const LocaleVariables&) = delete;
  LocaleVariables& operator=(const LocaleVariables&) = delete;

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

struct CharsetCase {
  const char* variable;
  const char* locale;  // none but C and C.UTF-8 is installed here: the rest go by their name
  bool boxGlyphs;      // the screen shows the PC character set's own glyphs
  std::string typed;
  std::optional<Key> key;  // what reaches the prompt; nothing: more bytes are awaited
};

constexpr Key refused = Key::named(KeyName::refused);
constexpr Key byte(std::uint8_t b) { return Key::ofByte(b); }

// Typed text in the locale's character set becomes code page 437 bytes; what the code page
// lacks is refused (a beep).
TEST(LocaleCharsetTest, TypedTextComesInTheLocalesCharacterSet) {
  const CharsetCase cases[] = {
      {"LC_ALL", "C.UTF-8", true, "\xc3\xa9", byte(0x82)},
      {"LC_ALL", "xx_XX.UTF-8", true, "\xc3\xa9", byte(0x82)},
      {"LANG", "xx_XX.utf8", true, "\xe2\x95\x94", byte(0xC9)},
      {"LC_CTYPE", "UTF-8", true, "\xc3\xa9", byte(0x82)},
      {"LC_ALL", "xx_XX.ISO-8859-1", false, "\xe9", byte(0x82)},
      {"LC_ALL", "xx_XX.ISO-8859-1", false, "\xa3", byte(0x9C)},  // the pound sign
      {"LC_ALL", "xx_XX.ISO-8859-1", false, "\xa4", refused},     // the currency sign
      {"LC_ALL", "xx_XX.ISO-8859-15@euro", false, "\xe9", byte(0x82)},
      {"LC_ALL", "xx_XX.ISO-8859-15@euro", false, "\xa4", refused},  // the euro sign
      {"LC_ALL", "xx_XX.EUC-JP", false, "\xa4", std::nullopt},       // a first byte of two
      {"LC_ALL", "xx_XX.EUC-JP", false, "\xa1\xf2", byte(0x9C)},     // the pound sign
      {"LC_ALL", "C", false, "\xe9", refused},
      {"LC_ALL", "xx_XX.NO-SUCH-SET", false, "\xe9", refused},
  };
  for (const CharsetCase& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.locale + " typing " + c.typed);
    LocaleCharset charset;
    {
      const LocaleVariables locale(c.variable, c.locale);
      charset = localeCharset();
    }
    EXPECT_EQ(charset.utf8, c.boxGlyphs);
    const terminal::KeyDecoder decoder(
        terminal::KeyDecoder::Settings{127, charset.utf8, {}, charset.characterSet});
    const auto decoded = decoder.decode(
        std::span(reinterpret_cast<const std::uint8_t*>(c.typed.data()), c.typed.size()), true);
    ASSERT_EQ(decoded.has_value(), c.key.has_value());
    if (!decoded) continue;
    EXPECT_EQ(decoded->key, *c.key);
    EXPECT_EQ(decoded->used, c.typed.size());
  }
}

}  // namespace
}  // namespace twolist::host
