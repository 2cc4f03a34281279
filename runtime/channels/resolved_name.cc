/*
 * Splits a normalised path into components and walks them from the top directory down. At each
 * step the current directory is listed, findEntry picks the entry the component names, and the
 * host's own spelling of it is joined to the path so far. Every component but the last must prove
 * to be a directory before the walk goes on.
 */
#include "runtime/channels/resolved_name.h"

#include <optional>
#include <vector>

#include "runtime/channels/file_name.h"
#include "runtime/codecs/utf8.h"

namespace twolist {
namespace {

using Outcome = ResolvedName::Outcome;

// Folds a to z only, as upperCase does for the typed name, so both sides of the comparison agree
// on other bytes.
std::string upperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The one visible entry of names that the component names, if any.
struct Match {
  enum class Kind { none, one, several } kind = Kind::none;
  std::string hostName;
};

// An exact spelling wins even after several folded matches, so the scan can't stop early: for
// A.LST, "a.lst" and "A.lst" give several, but a later "A.LST" still gives one.
Match findEntry(const std::vector<std::string>& names, std::string_view component) {
  Match match;
  for (const std::string& name : names) {
    const std::optional<std::string> spelled = codecs::cp437NameOf(name);
    if (!spelled) continue;
    const std::string folded = upperAscii(*spelled);
    if (!isPlainComponent(folded)) continue;
    if (*spelled == component) return Match{Match::Kind::one, name};
    if (folded != component) continue;
    match.kind = match.kind == Match::Kind::none ? Match::Kind::one : Match::Kind::several;
    match.hostName = name;
  }
  return match;
}

std::string joined(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + "/" + name;
}

}  // namespace

// The path must hold at least its three root bytes, or substr throws.
ResolvedName resolveName(host::FileSystem& files, std::string_view normalisedPath) {
  // Components follow "C:\".
  std::vector<std::string> components;
  std::string current;
  for (const char c : normalisedPath.substr(3)) {
    if (c == '\\' || c == '/') {
      components.push_back(std::move(current));
      // A moved-from string has unspecified content, so it is emptied before reuse.
      current.clear();
    } else {
      current += c;
    }
  }
  // Added even when empty: "C:\SUB\" gives "SUB" and "", and the empty last one yields directory.
  components.push_back(std::move(current));

  std::string directory;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    const std::string& component = components[i];
    if (component.empty()) return {last ? Outcome::directory : Outcome::pathNotFound, {}, {}};
    if (const host::FileFailure failure = files.listDirectory(directory, names);
        failure != host::FileFailure::none) {
      return {Outcome::refused, {}, failure};
    }
    const Match match = findEntry(names, component);
    if (match.kind == Match::Kind::several) return {Outcome::ambiguous, {}, {}};
    if (last) {
      if (match.kind == Match::Kind::none) {
        return {Outcome::missing, joined(directory, codecs::hostNameOf(component)), {}};
      }
      return {Outcome::found, joined(directory, match.hostName), {}};
    }
    if (match.kind == Match::Kind::none) return {Outcome::pathNotFound, {}, {}};
    directory = joined(directory, match.hostName);
    host::FileStatus status;
    const host::FileFailure failure = files.statusOf(directory, status);
    // An entry that vanished since the listing counts as a missing path, not as a refusal.
    if (failure != host::FileFailure::none && failure != host::FileFailure::notFound &&
        failure != host::FileFailure::pathNotFound) {
      return {Outcome::refused, {}, failure};
    }
    if (failure != host::FileFailure::none || status.kind != host::FileKind::directory) {
      return {Outcome::pathNotFound, {}, {}};
    }
  }
  return {Outcome::pathNotFound, {}, {}};  // not reached: the last component returns
}

}  // namespace twolist
