// Fuzzes the name rules with a name as the user may type it (the whole input): the name either
// breaks a rule, with one of the two errors names give, or normalises to a path that keeps the
// rules and normalises to itself; case never matters, and the two separators are alike.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/channels/file_name.h"
#include "runtime/errors/run_time_error.h"
#include "tests/fuzz/fuzz_support.h"

namespace twolist {
namespace {

// The path, or the error the name gives.
struct Outcome {
  std::string path;
  std::optional<ErrorNumber> error;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome normalised(std::string_view name) {
  try {
    return {normaliseName(name), std::nullopt};
  } catch (const RunTimeError& error) {
    if (error.number != kBadFileName && error.number != kDeviceUnavailable) {
      failOn("an error that names never give", name);
    }
    return {{}, error.number};
  }
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isPattern(char c) { return c == '*' || c == '?'; }

std::string lowered(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string separatorsSwapped(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (c == '/') {
      c = '\\';
    } else if (c == '\\') {
      c = '/';
    }
  }
  return text;
}

// A drive, a colon, the root's separator, then components that are plain 8.3 names, or empty
// (two separators in a row, or the separator that ends a directory's path). Only the last one
// may not be a pattern: "*" or "?" in a directory's name leaves it to the lookup to find none.
void checkPath(const std::string& path, std::string_view name) {
  if (path.size() < 3 || path.size() > kLongestPath || path[1] != ':' || !isSeparator(path[2])) {
    failOn("a path without its drive and root", name);
  }
  if (path[0] >= 'a' && path[0] <= 'z') failOn("a drive in lower case", name);
  for (std::size_t start = 3; start <= path.size();) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    std::string component = path.substr(start, end - start);
    if (end < path.size()) std::replace_if(component.begin(), component.end(), isPattern, 'X');
    if (!component.empty() && !isPlainComponent(component))
      failOn("a component breaks a rule", name);
    start = end + 1;
  }
}

}  // namespace
}  // namespace twolist

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace twolist;
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const Outcome outcome = normalised(name);
  if (!outcome.error) {
    checkPath(outcome.path, name);
    if (normalised(outcome.path) != outcome) failOn("a path does not normalise to itself", name);
  }
  if (normalised(lowered(name)) != outcome) failOn("the case of a name mattered", name);
  // The root's separator is the name's own, or a backslash when the name has none.
  Outcome swapped = normalised(separatorsSwapped(name));
  swapped.path = separatorsSwapped(swapped.path);
  if (!swapped.error && !outcome.error) swapped.path[2] = outcome.path[2];
  if (swapped != outcome) failOn("the separators are not alike", name);
  if (isDeviceWord(lowered(name)) != isDeviceWord(name)) failOn("the case of a device word", name);
  return 0;
}
