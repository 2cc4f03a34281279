#include "runtime/channels/resolved_name.h"

#include <cstdint>
#include <vector>

#include "runtime/channels/file_name.h"
#include "runtime/host/cp437.h"

namespace twolist {
namespace {

using Outcome = ResolvedName::Outcome;

std::string upperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Decodes one UTF-8 character at text[at]; nothing for a malformed one.
std::optional<char32_t> decodeAt(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(at + i) & 0x3Fu);
  }
  at += length;
  return c;
}

// The one visible entry of names that the component names, if any.
struct Match {
  enum class Kind { none, one, several } kind = Kind::none;
  std::string hostName;
};

Match findEntry(const std::vector<std::string>& names, std::string_view component) {
  Match match;
  for (const std::string& name : names) {
    const std::optional<std::string> spelled = cp437NameOf(name);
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

std::optional<std::string> cp437NameOf(std::string_view hostName) {
  std::string spelled;
  for (std::size_t at = 0; at < hostName.size();) {
    const std::optional<char32_t> c = decodeAt(hostName, at);
    if (!c) return std::nullopt;
    const std::optional<std::uint8_t> b = host::byteOfGlyph(*c);
    if (!b) return std::nullopt;
    spelled += static_cast<char>(*b);
  }
  return spelled;
}

std::string hostNameOf(std::string_view cp437Name) {
  std::string name;
  for (const char c : cp437Name) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) {
      name += c;
    } else if (b == 0xFF) {
      name += "\xC2\xA0";  // the no-break space, which maps back to 0xFF
    } else {
      name += host::utf8GlyphOf(b);
    }
  }
  return name;
}

ResolvedName resolveName(host::FileSystem& files, std::string_view normalisedPath) {
  // Components follow "C:\".
  std::vector<std::string> components;
  std::string current;
  for (const char c : normalisedPath.substr(3)) {
    if (c == '\\' || c == '/') {
      components.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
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
        return {Outcome::missing, joined(directory, hostNameOf(component)), {}};
      }
      return {Outcome::found, joined(directory, match.hostName), {}};
    }
    if (match.kind == Match::Kind::none) return {Outcome::pathNotFound, {}, {}};
    directory = joined(directory, match.hostName);
    host::FileStatus status;
    const host::FileFailure failure = files.statusOf(directory, status);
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
