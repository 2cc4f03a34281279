#pragma once
// The whole environment that the tests give the real twolist when they start it: a UTF-8
// locale and a terminal type, nothing else ("NAME=value" entries).

#include <string>
#include <vector>

namespace twolist {

inline std::vector<std::string> programEnvironment() {
  return {"TERM=xterm-256color", "LANG=C.UTF-8"};
}

}  // namespace twolist
