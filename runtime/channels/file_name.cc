#include "runtime/channels/file_name.h"

#include <array>
#include <optional>
#include <vector>

#include "runtime/errors/run_time_error.h"

namespace twolist {
namespace {

constexpr std::size_t kRootEnd = 3;  // "C:\"

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isForbidden(char c) {
  constexpr std::string_view kForbidden = "\"+,:;<=>[]|";
  return static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos;
}

// The path, or the number of the error that the name gives.
struct Normalised {
  std::string path;
  std::optional<ErrorNumber> error;
};

Normalised normalise(std::string_view name) {
  Normalised result;
  std::string& path = result.path;
  char drive = 'C';
  if (name.size() >= 2 && name[1] == ':') {
    drive = upper(name[0]);
    name.remove_prefix(2);
  }
  path = {drive, ':'};
  if (name.empty() || !isSeparator(name.front())) {
    if (drive != 'C') return {{}, kDeviceUnavailable};
    path += '\\';
  } else {
    path += name.front();
    name.remove_prefix(1);
  }

  std::vector<std::size_t> starts;  // where each finished component begins
  std::size_t start = kRootEnd;
  std::size_t base = 0;
  std::size_t extension = 0;
  bool dotSeen = false;
  bool dotLed = false;  // "." or "..", still to be removed

  // Ends the component that began at start; false when it climbs above the root. A "." goes
  // with its separator: the one after it, or for the last component the one before it, unless
  // that is the root's own.
  const auto finish = [&](bool last) -> bool {
    if (!dotLed) {
      starts.push_back(start);
      return true;
    }
    if (path.size() - start == 2) {
      if (starts.empty()) return false;
      start = starts.back();
      starts.pop_back();
    } else if (last && start > kRootEnd) {
      --start;
    }
    path.erase(start);
    return true;
  };

  for (const char raw : name) {
    if (isSeparator(raw)) {
      const bool removed = dotLed;
      if (!finish(false)) return {{}, kBadFileName};
      if (!removed) path += raw;
      if (path.size() > kLongestPath) return {{}, kBadFileName};
      start = path.size();
      base = extension = 0;
      dotSeen = dotLed = false;
      continue;
    }
    const char c = upper(raw);
    if (isForbidden(c)) return {{}, kBadFileName};
    if (path.size() == start && c == '.') dotLed = true;
    if (dotLed) {
      if (c != '.' || path.size() - start == 2) return {{}, kBadFileName};
      path += c;
    } else if (c == '.') {
      if (dotSeen) return {{}, kBadFileName};
      dotSeen = true;
      path += c;
    } else if (!dotSeen && base == 8) {
      // The 9th byte of a name begins its extension.
      dotSeen = true;
      extension = 1;
      path += '.';
      path += c;
    } else if (!dotSeen) {
      ++base;
      path += c;
    } else if (extension < 3) {
      ++extension;
      path += c;
    } else {
      continue;  // bytes past the third of the extension are dropped
    }
    if (path.size() > kLongestPath) return {{}, kBadFileName};
  }
  if (!finish(true)) return {{}, kBadFileName};
  // The last component names the file, also when a detour removed the one typed after it
  // ("FOO?\."): a pattern there names none. Dropped bytes were never appended.
  if (path.find_first_of("*?", path.find_last_of("\\/") + 1) != std::string::npos) {
    return {{}, kBadFileName};
  }
  return result;
}

}  // namespace

std::string normaliseName(std::string_view name) {
  Normalised result = normalise(name);
  if (result.error) raiseError(*result.error);
  return std::move(result.path);
}

bool isDeviceWord(std::string_view name) {
  constexpr std::array<std::string_view, 9> kWords = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                      "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return false;
  std::string word;
  for (const char c : name.substr(0, 4)) word += upper(c);
  for (const std::string_view known : kWords) {
    if (word == known) return true;
  }
  return false;
}

bool isPlainComponent(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (isSeparator(c)) return false;
  }
  const Normalised result = normalise(std::string("\\").append(name));
  return !result.error && result.path.size() == kRootEnd + name.size() &&
         result.path.compare(kRootEnd, std::string::npos, name) == 0;
}

}  // namespace twolist
