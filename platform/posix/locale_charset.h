#pragma once
// The character set of the user's locale (LC_ALL, LC_CTYPE or LANG, the first that is set),
// which the terminal is taken to send typed text in: UTF-8, or any other set that iconv
// converts. A locale that is named but not installed is taken by the set its name gives
// (`fr_FR.ISO-8859-15@euro`).

#include <string>
#include <string_view>

#include "runtime/terminal/key_decoder.h"

namespace twolist::host {

struct LocaleCharset {
  bool utf8 = false;
  // Decodes typed characters of another set; empty when iconv does not know it (or for UTF-8).
  terminal::CharacterSet characterSet;
};

LocaleCharset localeCharset();

// The name of the locale's set: as the installed locale tells it, or as its name gives it;
// empty when neither does.
std::string localeCodeset();

// The set of that name, decoded one character at a time by iconv; empty when iconv does not
// know it.
terminal::CharacterSet characterSetNamed(std::string_view codeset);

}  // namespace twolist::host
