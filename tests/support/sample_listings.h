#pragma once
// The sample listings in examples/, which the README's first run compares, for the tests that
// hold the program to them.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace twolist {

// The whole of examples/<name>; empty when it cannot be read.
inline std::string sampleListing(const std::string& name) {
  std::ifstream in(std::string(TWOLIST_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of the sample board listing that name these files, in the order given, each with
// its CR LF.
inline std::string sampleBoardLines(const std::vector<std::string>& names) {
  const std::string board = sampleListing("BBS.LST");
  std::string lines;
  for (const std::string& name : names) {
    const std::size_t at = board.find(name);
    lines += board.substr(at, board.find("\r\n", at) + 2 - at);
  }
  return lines;
}

}  // namespace twolist
