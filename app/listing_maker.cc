#include "app/listing_maker.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <map>

#include "runtime/channels/file_name.h"
#include "runtime/codecs/cp437.h"
#include "runtime/codecs/quoted_name.h"
#include "runtime/codecs/utf8.h"

namespace twolist {
namespace {

// The heading's characters in code page 437; one that it lacks shows as "?".
std::string headingInCp437(std::string_view heading) {
  std::string spelled;
  for (std::size_t at = 0; at < heading.size();) {
    const codecs::Utf8Char c = codecs::decodeUtf8(heading.substr(at));
    const std::optional<std::uint8_t> b = codecs::cp437ByteOf(c);
    spelled += b ? static_cast<char>(*b) : '?';
    at += c.used;
  }
  return spelled;
}

std::string failureText(host::FileFailure failure) {
  switch (failure) {
    case host::FileFailure::notFound:
    case host::FileFailure::pathNotFound: return "no such folder";
    case host::FileFailure::accessDenied: return "permission denied";
    case host::FileFailure::noFreeHandle: return "too many open files";
    default: return "the system refused to list it";
  }
}

// A host name in code page 437 and capitals, or why it cannot stand in the listing.
struct Spelling {
  std::string capitals;
  std::string whyNot;  // empty when capitals is the name's 8.3 entry
};

// The characters of a host name in code page 437, or why they are none.
Spelling inCodePage437(std::string_view name) {
  Spelling spelling;
  for (std::size_t at = 0; at < name.size();) {
    const codecs::Utf8Char c = codecs::decodeUtf8(name.substr(at));
    at += c.used;
    const char32_t v = c.value;
    if (c.state != codecs::Utf8Char::State::complete) {
      spelling.whyNot = "holds bytes that are no UTF-8 character";
    } else if (v < 0x20 || v == 0x7F || (v >= 0x80 && v < 0xA0)) {
      spelling.whyNot = "holds a control character, which a name may not hold";
    } else if (const std::optional<std::uint8_t> b = codecs::cp437ByteOf(c)) {
      spelling.capitals += static_cast<char>(codecs::capitalOf(*b));
      continue;
    } else {
      spelling.whyNot = "holds a character that code page 437 lacks";
    }
    return spelling;
  }
  return spelling;
}

Spelling spelledForListing(std::string_view name) {
  Spelling spelling = inCodePage437(name);
  if (!spelling.whyNot.empty()) return spelling;
  const std::string& capitals = spelling.capitals;
  const std::size_t forbidden = capitals.find_first_of("\"+,:;<=>[]|*?\\");
  if (forbidden != std::string::npos) {
    spelling.whyNot =
        "holds " + std::string(1, capitals[forbidden]) + ", which a name may not hold";
  } else if (!isPlainComponent(capitals)) {
    spelling.whyNot = "no 8.3 name (up to 8 characters, a dot and up to 3)";
  } else if (capitals.front() == ' ') {
    spelling.whyNot = "begins with a blank, so its line would be passed over";
  }
  return spelling;
}

// The files of the folder that are twolist's own: its reports and the listing being written.
bool isOwnFile(std::string_view name, const host::FileStatus& status,
               std::optional<host::FileIdentity> itself) {
  const std::string capitals = upperCase(name);
  return capitals == "UL.DAT" || capitals == "DL.DAT" || capitals == "COMMON.DAT" ||
         (itself && status.identity == *itself);
}

// name: an 8.3 name in upper case, "NAME.EXT" or "NAME".
std::string entryLine(std::string_view name, const host::FileStatus& status) {
  const std::size_t dot = name.find('.');
  const std::string base(name.substr(0, dot));
  const std::string extension(dot == std::string_view::npos ? "" : name.substr(dot + 1));
  const host::FileTime& t = status.modified;
  const int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
  std::array<char, 96> line{};
  std::snprintf(line.data(), line.size(), "%-8s %-3s%10" PRIu64 " %02d-%02d-%02d  %2d:%02d%c",
                base.c_str(), extension.c_str(), status.size, t.month, t.day, t.year % 100, hour,
                t.minute, t.hour < 12 ? 'a' : 'p');
  return line.data();
}

// The names in the folder, in byte order, so that of names that differ only in case the same one
// is kept on any host; or why the folder cannot be read.
std::optional<std::string> namesIn(host::FileSystem& files, std::vector<std::string>& names) {
  host::FileStatus folder;
  if (const host::FileFailure failure = files.statusOf("", folder);
      failure != host::FileFailure::none) {
    return failureText(failure);
  }
  if (folder.kind != host::FileKind::directory) return "not a folder";
  if (const host::FileFailure failure = files.listDirectory("", names);
      failure != host::FileFailure::none) {
    return failureText(failure);
  }
  std::sort(names.begin(), names.end());
  return std::nullopt;
}

// The entry lines of the folder's files, and their bytes.
struct Entries {
  std::vector<std::string> lines;
  std::uint64_t bytes = 0;
  std::map<std::string, std::string> kept;  // each 8.3 name listed, and the host name it is
};

// Takes one host name into the entries, or says in made why it is left out.
void takeName(host::FileSystem& files, const std::string& name,
              std::optional<host::FileIdentity> itself, Entries& entries, MadeListing& made) {
  if (name.front() == '.') return;  // a hidden file
  const std::string shown = codecs::quotedName(name);
  host::FileStatus status;
  if (files.statusOf(name, status) != host::FileFailure::none) {
    made.leftOut.push_back(shown + ": cannot be read");
    return;
  }
  if (status.kind != host::FileKind::regular || isOwnFile(name, status, itself)) return;
  const Spelling spelling = spelledForListing(name);
  if (!spelling.whyNot.empty()) {
    made.leftOut.push_back(shown + ": " + spelling.whyNot);
    return;
  }
  if (const auto [at, added] = entries.kept.try_emplace(spelling.capitals, name); !added) {
    made.leftOut.push_back(shown + ": the same name in capitals as " +
                           codecs::quotedName(at->second));
    return;
  }
  entries.lines.push_back(entryLine(spelling.capitals, status));
  entries.bytes += status.size;
}

}  // namespace

std::optional<std::string> makeListing(host::FileSystem& files, std::string_view heading,
                                       std::optional<host::FileIdentity> itself,
                                       MadeListing& made) {
  std::vector<std::string> names;
  if (std::optional<std::string> failure = namesIn(files, names)) return failure;
  made = MadeListing{};
  Entries entries;
  for (const std::string& name : names) takeName(files, name, itself, entries, made);
  // The name stands padded with blanks, which sort before every byte a name may hold, so the
  // lines in byte order are in the order of their keys (std::string compares its bytes as
  // unsigned values, a line that is the start of another first, as the passes do).
  std::sort(entries.lines.begin(), entries.lines.end());

  std::string& text = made.text;
  text += " Directory of " + headingInCp437(heading) + "\r\n \r\n";
  for (const std::string& line : entries.lines) text += line + "\r\n";
  std::array<char, 64> summary{};
  std::snprintf(summary.data(), summary.size(), "%9zu File(s) %10" PRIu64 " bytes\r\n",
                entries.lines.size(), entries.bytes);
  text += summary.data();
  return std::nullopt;
}

}  // namespace twolist
