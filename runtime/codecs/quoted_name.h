#pragma once
// Host names (UTF-8, or any bytes) as the program's messages show them, so that no byte of a
// name can move the cursor, clear or retitle a terminal, or split a message: as ls quotes names.

#include <string>
#include <string_view>

namespace twolist::codecs {

// The name as it is when it is not empty and each of its characters is printable and plain to
// the shell (letters, digits, printable characters outside ASCII and "%+,-./:@_"). Otherwise in
// single quotes, a quote in it as '\'', and every character that is not printable (a control
// byte, DEL, a C1 control, a line or direction control, a byte of no UTF-8 character) as its
// bytes in $'\ooo' between the quoted parts: "a\nb" as 'a'$'\n''b'. Bash, ksh and zsh read the
// result back as the name.
std::string quotedName(std::string_view name);

}  // namespace twolist::codecs
