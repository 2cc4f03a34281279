#include "app/listing_maker.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <map>

#include "compare/listing.h"
#include "runtime/channels/file_name.h"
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

}  // namespace

std::optional<std::string> makeListing(host::FileSystem& files, std::string_view heading,
                                       MadeListing& made) {
  host::FileStatus folder;
  if (const host::FileFailure failure = files.statusOf("", folder);
      failure != host::FileFailure::none) {
    return failureText(failure);
  }
  if (folder.kind != host::FileKind::directory) return "not a folder";
  std::vector<std::string> names;
  if (const host::FileFailure failure = files.listDirectory("", names);
      failure != host::FileFailure::none) {
    return failureText(failure);
  }
  // In byte order, so that of names that differ only in case the same one is kept on any host.
  std::sort(names.begin(), names.end());

  made = MadeListing{};
  std::vector<std::string> entries;
  std::map<std::string, std::string> kept;  // each 8.3 name listed, and the host name it is
  std::uint64_t bytes = 0;
  for (const std::string& name : names) {
    if (name.front() == '.') continue;  // a hidden file
    host::FileStatus status;
    if (files.statusOf(name, status) != host::FileFailure::none) {
      made.leftOut.push_back(name + ": cannot be read");
      continue;
    }
    if (status.kind != host::FileKind::regular) continue;
    const std::optional<std::string> spelled = codecs::cp437NameOf(name);
    if (!spelled) {
      made.leftOut.push_back(name + ": holds a character that code page 437 lacks");
      continue;
    }
    const std::string upper = upperCase(*spelled);
    if (!isPlainComponent(upper)) {
      made.leftOut.push_back(name + ": no 8.3 name (up to 8 characters, a dot and up to 3)");
      continue;
    }
    if (upper.front() == ' ') {
      made.leftOut.push_back(name + ": begins with a blank, so its line would be passed over");
      continue;
    }
    if (const auto [at, added] = kept.try_emplace(upper, name); !added) {
      made.leftOut.push_back(name + ": the same name in capitals as " + at->second);
      continue;
    }
    entries.push_back(entryLine(upper, status));
    bytes += status.size;
  }
  // The name stands padded with blanks, which sort before every byte a name may hold, so the
  // lines in byte order are in the order of their keys (std::string compares its bytes as
  // unsigned values, a line that is the start of another first, as the passes do).
  std::sort(entries.begin(), entries.end());

  std::string& text = made.text;
  text += " Directory of " + headingInCp437(heading) + "\r\n \r\n";
  for (const std::string& line : entries) text += line + "\r\n";
  std::array<char, 64> summary{};
  std::snprintf(summary.data(), summary.size(), "%9zu File(s) %10" PRIu64 " bytes\r\n",
                entries.size(), bytes);
  text += summary.data();
  return std::nullopt;
}

}  // namespace twolist
