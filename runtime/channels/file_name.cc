#include "runtime/channels/file_name.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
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

// The drive and the root that begin a name's path ("C:\"), and the rest of the name.
struct Rooted {
  std::string path;
  std::string_view rest;
};

// "X:" names drive X, drive C when the name has none. A name without a root separator starts
// from the current directory, which only drive C has: its root. Nothing for another drive.
std::optional<Rooted> rootOf(std::string_view name) {
  char drive = 'C';
  if (name.size() >= 2 && name[1] == ':') {
    drive = upper(name[0]);
    name.remove_prefix(2);
  }
  Rooted rooted{{drive, ':'}, name};
  if (name.empty() || !isSeparator(name.front())) {
    if (drive != 'C') return std::nullopt;
    rooted.path += '\\';
  } else {
    rooted.path += name.front();
    rooted.rest.remove_prefix(1);
  }
  return rooted;
}

// A component as an 8.3 name in upper case: at most 8 bytes, then a dot and at most 3 bytes of
// extension. The 9th byte begins the extension (a dot after it is a second dot); bytes past the
// third of the extension are dropped. Nothing when there are two dots.
std::optional<std::string> spelled83(std::string_view component) {
  constexpr std::size_t kBase = 8;
  constexpr std::size_t kExtension = 3;
  const std::size_t dot = component.find('.');
  std::string_view base = component.substr(0, dot);
  std::string_view extension;
  if (dot != std::string_view::npos) {
    extension = component.substr(dot + 1);
    if (base.size() > kBase || extension.find('.') != std::string_view::npos) return std::nullopt;
  } else if (base.size() > kBase) {
    extension = base.substr(kBase);
    base = base.substr(0, kBase);
  }
  std::string spelled = upperCase(base);
  if (dot != std::string_view::npos || !extension.empty()) {
    spelled += '.';
    spelled += upperCase(extension.substr(0, kExtension));
  }
  return spelled;
}

// The path as its components are added, and where each component in it begins. Each step is
// false when the name breaks a rule. The path never grows past kLongestPath bytes, also not
// for a moment while the dots of a detour are typed; dropped bytes never count.
class PathBuilder {
 public:
  explicit PathBuilder(std::string rooted) : path_(std::move(rooted)) {}

  // An 8.3 component (an empty one too: two separators in a row) and the separator that
  // follows it, none for the last.
  bool addComponent(std::string_view component, std::optional<char> separator) {
    const std::optional<std::string> spelled = spelled83(component);
    if (!spelled) return false;
    starts_.push_back(path_.size());
    path_ += *spelled;
    if (separator) path_ += *separator;
    return path_.size() <= kLongestPath;
  }

  // "." stays in the directory, ".." goes back to the one before, never above the root. The
  // separator after a detour goes with it; a last "." takes the one before it instead, unless
  // that is the root's own.
  bool takeDetour(std::string_view dots, bool last) {
    if (dots != "." && dots != "..") return false;
    if (path_.size() + dots.size() > kLongestPath) return false;
    if (dots == "..") {
      if (starts_.empty()) return false;
      path_.erase(starts_.back());
      starts_.pop_back();
    } else if (last && path_.size() > kRootEnd) {
      path_.pop_back();
    }
    return true;
  }

  // The last component names the file, also when a detour removed the one typed after it
  // ("FOO?\."): a pattern there names none.
  bool namesOneFile() const {
    return path_.find_first_of("*?", path_.find_last_of("\\/") + 1) == std::string::npos;
  }

  std::string take() && { return std::move(path_); }

 private:
  std::string path_;
  std::vector<std::size_t> starts_;
};

Normalised normalise(std::string_view name) {
  std::optional<Rooted> rooted = rootOf(name);
  if (!rooted) return {{}, kDeviceUnavailable};
  std::string_view rest = rooted->rest;
  if (std::any_of(rest.begin(), rest.end(), isForbidden)) return {{}, kBadFileName};
  PathBuilder path(std::move(rooted->path));
  for (;;) {
    const std::size_t separator = rest.find_first_of("\\/");
    const std::string_view component = rest.substr(0, separator);
    const bool last = separator == std::string_view::npos;
    const bool kept =
        component.starts_with('.')
            ? path.takeDetour(component, last)
            : path.addComponent(component, last ? std::nullopt : std::optional(rest[separator]));
    if (!kept) return {{}, kBadFileName};
    if (last) break;
    rest.remove_prefix(separator + 1);
  }
  if (!path.namesOneFile()) return {{}, kBadFileName};
  return {std::move(path).take(), std::nullopt};
}

}  // namespace

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper(c);
  return result;
}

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
