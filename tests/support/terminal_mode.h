#pragma once
// Whether two terminal modes are the same in everything a program sets or a shell relies on:
// the four flag words and every control character.

#include <termios.h>

#include <algorithm>

namespace twolist {

inline bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

}  // namespace twolist
