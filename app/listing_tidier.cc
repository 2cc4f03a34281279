#include "app/listing_tidier.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

#include "app/failure_text.h"
#include "compare/listing.h"
#include "runtime/channels/channel_table.h"
#include "runtime/codecs/cp437.h"
#include "runtime/errors/message_catalogue.h"
#include "runtime/errors/run_time_error.h"

namespace twolist {
namespace {

using host::FileFailure;

// The one file that is tidied, as the channels see it: under a fixed name at the root of a file
// system of its own, with NUL bytes dropped and each LF that follows no CR given as CR LF, so that
// the channels' line rules end a line there too. Keeps the last refusal of the host, which says
// more than the run-time error the channels make of it.
class LfAsLineEnd final : public host::FileSystem {
 public:
  static constexpr std::string_view kName = "LISTING";

  LfAsLineEnd(host::FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}
  FileFailure refusal() const { return refusal_; }

  FileFailure listDirectory(const std::string& directory,
                            std::vector<std::string>& names) override {
    if (!directory.empty()) return FileFailure::pathNotFound;
    names.assign(1, std::string(kName));
    return FileFailure::none;
  }
  FileFailure visitDirectory(const std::string& directory,
                             host::DirectoryVisitor& visitor) override {
    if (!directory.empty()) return FileFailure::pathNotFound;
    if (visitor.wants(kName)) {
      host::FileStatus status;
      const FileFailure failure = noted(files_.statusOf(path_, status));
      visitor.take(kName, failure, status);
    }
    return FileFailure::none;
  }
  FileFailure statusOf(const std::string& path, host::FileStatus& status) override {
    if (path == kName) return noted(files_.statusOf(path_, status));
    status = host::FileStatus{};
    status.kind = host::FileKind::directory;
    return path.empty() ? FileFailure::none : FileFailure::notFound;
  }
  FileFailure openForReading(const std::string& path, host::FileHandle& handle) override {
    if (path != kName) return FileFailure::notFound;
    const FileFailure failure = noted(files_.openForReading(path_, handle));
    if (failure == FileFailure::none) ends_[handle] = LineEnds{};
    return failure;
  }
  FileFailure openForWriting(const std::string&, host::FileHandle&) override {
    return FileFailure::accessDenied;
  }
  FileFailure create(const std::string&, host::FileHandle&) override {
    return FileFailure::accessDenied;
  }
  FileFailure statusOf(host::FileHandle handle, host::FileStatus& status) override {
    return noted(files_.statusOf(handle, status));
  }
  FileFailure prepareDevice(host::FileHandle handle) override {
    return noted(files_.prepareDevice(handle));
  }
  FileFailure read(host::FileHandle handle, char* buffer, std::size_t size,
                   std::size_t& count) override;
  FileFailure write(host::FileHandle, const char*, std::size_t, std::size_t&) override {
    return FileFailure::accessDenied;
  }
  FileFailure cutAtPosition(host::FileHandle) override { return FileFailure::accessDenied; }
  FileFailure close(host::FileHandle handle) override {
    ends_.erase(handle);
    return files_.close(handle);
  }

 private:
  // Where the bytes handed out stand between two reads.
  struct LineEnds {
    bool afterCr = false;    // the last byte handed out (NUL bytes aside) was a CR
    bool lfPending = false;  // the LF of a CR LF that did not fit
  };
  FileFailure noted(FileFailure failure) {
    if (failure != FileFailure::none) refusal_ = failure;
    return failure;
  }

  host::FileSystem& files_;
  std::string path_;
  FileFailure refusal_ = FileFailure::none;
  std::map<host::FileHandle, LineEnds> ends_;
};

// Reads at most half of the room, so that each byte has room for the CR that may come before it;
// a device reads one byte at a time, and the LF of its CR LF waits for the next read. Bytes that
// are all dropped are no end of the file: the next ones are read.
FileFailure LfAsLineEnd::read(host::FileHandle handle, char* buffer, std::size_t size,
                              std::size_t& count) {
  LineEnds& ends = ends_[handle];
  count = 0;
  if (size > 0 && ends.lfPending) {
    buffer[count++] = '\n';
    ends.lfPending = false;
    ends.afterCr = false;
    return FileFailure::none;
  }
  std::vector<char> taken(std::max<std::size_t>(size / 2, 1));
  while (count == 0) {
    std::size_t got = 0;
    if (const FileFailure failure = noted(files_.read(handle, taken.data(), taken.size(), got));
        failure != FileFailure::none || got == 0) {
      return failure;
    }
    for (const char b : std::string_view(taken.data(), got)) {
      if (b == '\0') continue;
      if (b == '\n' && !ends.afterCr) {
        buffer[count++] = '\r';
        ends.lfPending = count == size;
        if (!ends.lfPending) buffer[count++] = '\n';
      } else {
        buffer[count++] = b;
      }
      ends.afterCr = b == '\r';
    }
  }
  return FileFailure::none;
}

// Every line of the file, by the channels' rules; or why it cannot be read.
std::optional<std::string> readLines(host::FileSystem& files, const std::string& path,
                                     std::vector<std::string>& lines) {
  LfAsLineEnd listing(files, path);
  ChannelTable channels(listing);
  constexpr int kChannel = 1;
  std::string room;
  try {
    channels.openChannel(LfAsLineEnd::kName, kChannel, ChannelMode::input);
    while (const std::optional<std::string_view> read =
               channels.readLine(kChannel, room, NoLineLeft::isTheEnd, kNoStep)) {
      // A device's 0x1A is a byte of its line; in the copy, a file on disk, it would end the data.
      std::string line(*read);
      std::erase(line, '\x1A');
      lines.push_back(std::move(line));
    }
    channels.closeAllChannels();
  } catch (const RunTimeError& error) {
    if (error.number == kIllegalFunctionCall) {
      static_assert(ChannelTable::kLongestLine == 32766);
      return "line " + std::to_string(lines.size() + 1) + " is longer than 32,766 bytes";
    }
    if (error.number == kPathFileAccessError && listing.refusal() == FileFailure::none) {
      return "it is a folder";
    }
    if (listing.refusal() != FileFailure::none) return reasonOf(listing.refusal());
    return std::string(MessageCatalogue::errorText(error.number));
  }
  return std::nullopt;
}

bool isBlank(char c) { return c == ' '; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string trimmedRight(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// "FOO      GIF  ..." as "FOO.GIF  ...": a name padded to 8 bytes, a blank and an extension of up
// to 3 bytes, which a blank, a digit or the end of the line follows.
std::optional<std::string> joinedDirectoryName(std::string_view line) {
  constexpr std::size_t kExtensionAt = kKeyLength + 1;
  constexpr std::size_t kRestAt = kExtensionAt + 3;
  if (line.size() <= kExtensionAt || !isBlank(line[kKeyLength]) || isBlank(line[kExtensionAt])) {
    return std::nullopt;
  }
  const std::string_view name = line.substr(0, kKeyLength);
  const std::string extension = trimmedRight(line.substr(kExtensionAt, 3));
  const bool endsThere = line.size() <= kRestAt || isBlank(line[kRestAt]) || isDigit(line[kRestAt]);
  if (name.find('.') != std::string_view::npos ||
      extension.find_first_of(" .") != std::string::npos || !endsThere) {
    return std::nullopt;
  }
  return codecs::inCapitals(trimmedRight(name) + "." + extension) +
         std::string(line.substr(std::min(line.size(), kRestAt)));
}

// An entry's line with its name in capitals, cut so that both listings take the same key.
std::string tidiedEntry(std::string_view line) {
  if (std::optional<std::string> joined = joinedDirectoryName(line)) return *joined;
  const std::string_view first = line.substr(0, kKeyLength);
  if (first.find('.') == std::string_view::npos && isBlank(first.back())) {
    // Listing 2 would keep the blanks in its key, listing 1 not: a "." ends the name for both.
    const std::string name = trimmedRight(first);
    return codecs::inCapitals(name) + "." + std::string(line.substr(name.size()));
  }
  // The name: the key and the rest of its word (its extension, the bytes past the 8th).
  const std::size_t keyEnd = keyOfLine(line, kListing1Channel).size();
  const std::size_t nameEnd = std::min(line.find(' ', keyEnd), line.size());
  return codecs::inCapitals(line.substr(0, nameEnd)) + std::string(line.substr(nameEnd));
}

// A line of the long form of ls ("-rw-r--r-- 1 me me 48213 Nov 14  1990 beach.gif"), whose
// name stands at its end: the name (before the " -> " of a link), what stands before it, and
// whether it is a file's or a link's (a folder's or a device's line is no picture).
struct LongFormLine {
  std::string_view name;
  std::string_view before;
  bool isFile;
};

bool isDigits(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), isDigit);
}

// The time of day ("10:27", "10:27:18.123456789") or the year ("1990") of ls's date, which the
// name follows (after a zone, "+0100", in the full ISO form).
bool endsDate(std::string_view word) {
  const std::size_t colon = word.find(':');
  if (colon == std::string_view::npos) return word.size() == 4 && isDigits(word);
  return colon >= 1 && colon <= 2 && isDigits(word.substr(0, colon)) && word.size() >= colon + 3 &&
         isDigits(word.substr(colon + 1, 2));
}

// The words of line, each with where it ends.
std::vector<std::pair<std::string_view, std::size_t>> wordsOf(std::string_view line) {
  std::vector<std::pair<std::string_view, std::size_t>> words;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t begin = line.find_first_not_of(' ', at);
    if (begin == std::string_view::npos) break;
    const std::size_t end = std::min(line.find(' ', begin), line.size());
    words.emplace_back(line.substr(begin, end - begin), end);
    at = end;
  }
  return words;
}

std::optional<LongFormLine> longFormOf(std::string_view line) {
  constexpr std::string_view kKinds = "-dlcbps";
  constexpr std::string_view kModes = "rwxsStT-";
  if (line.size() < 11 || kKinds.find(line[0]) == std::string_view::npos ||
      line.substr(1, 9).find_first_not_of(kModes) != std::string_view::npos) {
    return std::nullopt;
  }
  const auto words = wordsOf(line);
  // The mode, the links, owner and group, the size, at least two words of date, the name.
  if (words.size() < 7 || !isDigits(words[1].first)) return std::nullopt;
  for (std::size_t i = 5; i + 1 < words.size(); ++i) {
    if (!endsDate(words[i].first)) continue;
    std::size_t end = words[i].second;
    const std::string_view next = words[i + 1].first;
    if ((next.front() == '+' || next.front() == '-') && next.size() == 5 && i + 2 < words.size()) {
      end = words[i + 1].second;  // the zone of the full ISO form
    }
    std::string_view name = line.substr(end + 1);
    name = name.substr(0, name.find(" -> "));
    if (name.empty()) return std::nullopt;
    return LongFormLine{name, line.substr(0, end), line[0] == '-' || line[0] == 'l'};
  }
  return std::nullopt;
}

// ls's first line in its long form, "total 92", which is no entry.
bool isLongFormTotal(std::string_view line) {
  constexpr std::string_view kTotal = "total ";
  return line.starts_with(kTotal) && line.size() > kTotal.size() &&
         line.find(' ', kTotal.size()) == std::string_view::npos && isDigit(line[kTotal.size()]);
}

// An entry and the lines that are no entries after it.
struct Group {
  std::string key;
  std::vector<std::string> lines;
};

// A line with a key that the passes compare: not empty, not beginning with a blank or a ".", and
// not a description indented by a TAB.
bool isEntry(std::string_view line) {
  return !line.empty() && !isBlank(line.front()) && line.front() != '.' && line.front() != '\t';
}

// A line that is no entry begins with a blank, which both listings pass over: an empty line, or
// one that begins with a "." (an empty key, which listing 2 would report) or a TAB, gets one.
std::string passedOver(const std::string& line) {
  return line.empty() || !isBlank(line.front()) ? " " + line : line;
}

// The tidied entry of a line, or nothing for a line that is no entry. A file's line in the long
// form of ls becomes its name in capitals before the rest of the line.
std::optional<std::string> entryOf(const std::string& line) {
  if (const std::optional<LongFormLine> longForm = longFormOf(line)) {
    if (!longForm->isFile) return std::nullopt;
    return codecs::inCapitals(std::string(longForm->name)) + "  " + std::string(longForm->before);
  }
  if (!isEntry(line) || isLongFormTotal(line)) return std::nullopt;
  return tidiedEntry(line);
}

std::string tidiedText(const std::vector<std::string>& lines) {
  std::vector<std::string> heading;  // the lines before the first entry
  std::vector<Group> groups;
  for (const std::string& line : lines) {
    if (std::optional<std::string> entry = entryOf(line)) {
      std::string key(keyOfLine(*entry, kListing2Channel));
      groups.push_back(Group{std::move(key), {std::move(*entry)}});
    } else {
      (groups.empty() ? heading : groups.back().lines).push_back(passedOver(line));
    }
  }
  // std::string compares its bytes as unsigned values, a key that begins another first.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return a.key < b.key; });
  std::string text;
  for (const std::string& line : heading) text += line + "\r\n";
  for (const Group& group : groups) {
    for (const std::string& line : group.lines) text += line + "\r\n";
  }
  return text;
}

}  // namespace

std::optional<std::string> tidyListing(host::FileSystem& files, const std::string& path,
                                       std::string& tidied) {
  std::vector<std::string> lines;
  if (std::optional<std::string> failure = readLines(files, path, lines)) return failure;
  if (lines.empty()) return "it holds no line";
  tidied = tidiedText(lines);
  return std::nullopt;
}

}  // namespace twolist
