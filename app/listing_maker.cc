#include "app/listing_maker.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>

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

// The bytes a name may not hold: " + , : ; < = > [ ] | * ? and the backslash.
constexpr std::array<bool, 256> kForbiddenInName = [] {
  std::array<bool, 256> forbidden{};
  for (const char c : std::string_view("\"+,:;<=>[]|*?\\")) {
    forbidden[static_cast<unsigned char>(c)] = true;
  }
  return forbidden;
}();

Spelling spelledForListing(std::string_view name) {
  Spelling spelling = inCodePage437(name);
  if (!spelling.whyNot.empty()) return spelling;
  const std::string& capitals = spelling.capitals;
  const auto forbidden = std::find_if(capitals.begin(), capitals.end(), [](char c) {
    return kForbiddenInName[static_cast<unsigned char>(c)];
  });
  if (forbidden != capitals.end()) {
    spelling.whyNot = "holds " + std::string(1, *forbidden) + ", which a name may not hold";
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

// The fields of a FileTime that an entry line shows, in 32 bits: the year within its century
// (offset by 100, as it may be negative), month, day, hour and minute, each in the range the
// host's local time gives it.
std::uint32_t packedTime(const host::FileTime& t) {
  const auto field = [](int value, int bits) {
    return static_cast<std::uint32_t>(value) & ((1U << static_cast<unsigned>(bits)) - 1U);
  };
  return field(t.year % 100 + 100, 8) << 20U | field(t.month, 4) << 16U | field(t.day, 5) << 11U |
         field(t.hour, 5) << 6U | field(t.minute, 6);
}

host::FileTime unpackedTime(std::uint32_t packed) {
  const auto field = [packed](unsigned shift, unsigned bits) {
    return static_cast<int>((packed >> shift) & ((1U << bits) - 1U));
  };
  return host::FileTime{field(20, 8) - 100, field(16, 4), field(11, 5), field(6, 5), field(0, 6)};
}

// A file of the folder that stands in the listing or is named as left out, in 16 bytes, so that
// a folder of many files costs little: its size, when it was changed, and where its host name
// begins in FolderFiles::names (it ends where the next file's begins).
struct FileRecord {
  std::uint64_t size = 0;
  std::uint32_t nameAt = 0;
  std::uint32_t modified = 0;  // packedTime, or kUnreadable when the host gave no status
};
constexpr std::uint32_t kUnreadable = 0xFFFFFFFFU;

// The folder's files as the host lists them: hidden files, what is not a regular file and
// twolist's own files are passed over without a word.
class FolderFiles final : public host::DirectoryVisitor {
 public:
  explicit FolderFiles(std::optional<host::FileIdentity> itself) : itself_(itself) {}

  bool wants(std::string_view name) override { return name.front() != '.'; }

  void take(std::string_view name, host::FileFailure failure,
            const host::FileStatus& status) override {
    const bool readable = failure == host::FileFailure::none;
    if (readable && (status.kind != host::FileKind::regular || isOwnFile(name, status, itself_))) {
      return;
    }
    if (names_.size() + name.size() > std::numeric_limits<std::uint32_t>::max()) {
      throw std::bad_alloc();  // more name bytes than a record can point into
    }
    records_.push_back(FileRecord{readable ? status.size : 0,
                                  static_cast<std::uint32_t>(names_.size()),
                                  readable ? packedTime(status.modified) : kUnreadable});
    names_ += name;
  }

  std::uint32_t count() const { return static_cast<std::uint32_t>(records_.size()); }
  const FileRecord& record(std::uint32_t file) const { return records_[file]; }
  std::string_view nameOf(std::uint32_t file) const {
    const std::uint32_t end =
        file + 1 < count() ? records_[file + 1].nameAt : static_cast<std::uint32_t>(names_.size());
    return std::string_view(names_).substr(records_[file].nameAt, end - records_[file].nameAt);
  }
  // Whether file a's name comes before file b's in byte order.
  bool nameBefore(std::uint32_t a, std::uint32_t b) const { return nameOf(a) < nameOf(b); }
  // The names are not needed once every message has been made.
  void dropNames() { std::string().swap(names_); }

 private:
  std::optional<host::FileIdentity> itself_;
  std::string names_;
  std::vector<FileRecord> records_;
};

// An entry of the listing: a name of up to 12 bytes as a number that sorts as its bytes do
// (unsigned, a name padded with NUL bytes before a longer one), and which file it is. The name
// is first the file's 8.3 name in capitals ("NAME.EXT"), while names that differ only in case
// are found, then its name columns as the entry line shows them ("NAME     EXT").
struct Entry {
  static constexpr std::size_t kNameBytes = 12;
  std::uint64_t nameHigh = 0;  // bytes 0 to 7, the first the most significant
  std::uint32_t nameLow = 0;   // bytes 8 to 11
  std::uint32_t file = 0;

  void setName(std::string_view name) {
    nameHigh = 0;
    nameLow = 0;
    for (std::size_t at = 0; at < kNameBytes; ++at) {
      const auto byte = at < name.size() ? static_cast<unsigned char>(name[at]) : 0U;
      if (at < 8) {
        nameHigh = nameHigh << 8U | byte;
      } else {
        nameLow = nameLow << 8U | byte;
      }
    }
  }
  std::array<char, kNameBytes> name() const {
    std::array<char, kNameBytes> bytes{};
    for (std::size_t at = 0; at < kNameBytes; ++at) {
      const unsigned shift = 8U * static_cast<unsigned>(at < 8 ? 7 - at : 11 - at);
      bytes[at] = static_cast<char>((at < 8 ? nameHigh : nameLow) >> shift & 0xFFU);
    }
    return bytes;
  }
  bool sameName(const Entry& other) const {
    return nameHigh == other.nameHigh && nameLow == other.nameLow;
  }
  bool nameBefore(const Entry& other) const {
    return nameHigh != other.nameHigh ? nameHigh < other.nameHigh : nameLow < other.nameLow;
  }
};

// The name columns of an entry line for an 8.3 name ("NAME.EXT" or "NAME").
std::string nameColumns(const std::array<char, Entry::kNameBytes>& name) {
  std::string_view capitals(name.data(), name.size());
  capitals = capitals.substr(0, capitals.find('\0'));
  const std::size_t dot = std::min(capitals.find('.'), capitals.size());
  std::string columns(Entry::kNameBytes, ' ');
  columns.replace(0, dot, capitals.substr(0, dot));
  if (dot < capitals.size()) columns.replace(9, 3, capitals.substr(dot + 1));
  return columns;
}

// A line's text, built in place: an entry line is at most 12 + 20 + 17 bytes.
class LineBuilder {
 public:
  void add(std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), line_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += bytes.size();
  }
  void add(char c) { line_[used_++] = c; }
  // "%02d" of a number of at most two digits; one below zero has its sign and no leading zero.
  void addTwoDigits(int value) {
    if (value < 0) add('-');
    const int magnitude = value < 0 ? -value : value;
    if (value >= 0 || magnitude >= 10) add(static_cast<char>('0' + magnitude / 10 % 10));
    add(static_cast<char>('0' + magnitude % 10));
  }
  // A number right-aligned in at least width columns.
  void addNumber(std::uint64_t value, std::size_t width) {
    std::array<char, 24> digits{};
    const auto count = static_cast<std::size_t>(
        std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr - digits.data());
    for (std::size_t blank = count; blank < width; ++blank) add(' ');
    add(std::string_view(digits.data(), count));
  }
  std::string_view text() const { return {line_.data(), used_}; }

 private:
  std::array<char, 64> line_{};
  std::size_t used_ = 0;
};

// An entry line without its line end: the name columns, the size in at least ten columns and the
// date ("BEACH    GIF     48213 11-14-90   9:12p").
void appendEntryLine(std::string& text, const Entry& entry, const FileRecord& record) {
  LineBuilder line;
  const std::array<char, Entry::kNameBytes> columns = entry.name();
  line.add(std::string_view(columns.data(), columns.size()));
  line.addNumber(record.size, 10);
  const host::FileTime t = unpackedTime(record.modified);
  line.add(' ');
  line.addTwoDigits(t.month);
  line.add('-');
  line.addTwoDigits(t.day);
  line.add('-');
  line.addTwoDigits(t.year % 100);
  line.add("  ");
  line.addNumber(static_cast<std::uint64_t>(t.hour % 12 == 0 ? 12 : t.hour % 12), 2);
  line.add(':');
  line.addTwoDigits(t.minute);
  line.add(t.hour < 12 ? 'a' : 'p');
  text += line.text();
}

// A line for a host name that is left out, and which file it is.
struct LeftOut {
  std::uint32_t file = 0;
  std::string line;
};

// The entries of the folder's files, in the host's order; why a file cannot stand in the
// listing in leftOut.
std::vector<Entry> spelledEntries(const FolderFiles& files, std::vector<LeftOut>& leftOut) {
  std::vector<Entry> entries;
  entries.reserve(files.count());
  for (std::uint32_t file = 0; file < files.count(); ++file) {
    const std::string_view name = files.nameOf(file);
    if (files.record(file).modified == kUnreadable) {
      leftOut.push_back({file, codecs::quotedName(name) + ": cannot be read"});
      continue;
    }
    const Spelling spelling = spelledForListing(name);
    if (!spelling.whyNot.empty()) {
      leftOut.push_back({file, codecs::quotedName(name) + ": " + spelling.whyNot});
      continue;
    }
    Entry& entry = entries.emplace_back();
    entry.setName(spelling.capitals);
    entry.file = file;
  }
  return entries;
}

// Of entries with the same name in capitals the one whose host name comes first in byte order
// stays, so that the same one is kept on any host; each other one is left out, naming it.
void dropSameCapitals(const FolderFiles& files, std::vector<Entry>& entries,
                      std::vector<LeftOut>& leftOut) {
  std::sort(entries.begin(), entries.end(), [&files](const Entry& a, const Entry& b) {
    return a.nameBefore(b) || (a.sameName(b) && files.nameBefore(a.file, b.file));
  });
  constexpr std::uint32_t kDropped = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t first = 0, at = 1; at < entries.size(); ++at) {
    if (!entries[at].sameName(entries[first])) {
      first = at;
      continue;
    }
    leftOut.push_back(
        {entries[at].file, codecs::quotedName(files.nameOf(entries[at].file)) +
                               ": the same name in capitals as " +
                               codecs::quotedName(files.nameOf(entries[first].file))});
    entries[at].file = kDropped;
  }
  std::erase_if(entries, [](const Entry& e) { return e.file == kDropped; });
}

// The entries in the order of their lines' bytes, which is that of the keys the passes cut: the
// name stands padded with blanks, which sort before every byte a name may hold (lines compare
// their bytes as unsigned values, a line that is the start of another first, as the passes do).
void sortByLine(const FolderFiles& files, std::vector<Entry>& entries) {
  for (Entry& entry : entries) entry.setName(nameColumns(entry.name()));
  const auto line = [&files](const Entry& entry) {
    std::string text;
    appendEntryLine(text, entry, files.record(entry.file));
    return text;
  };
  std::sort(entries.begin(), entries.end(), [&line](const Entry& a, const Entry& b) {
    return a.sameName(b) ? line(a) < line(b) : a.nameBefore(b);
  });
}

// The listing's text: the header, an entry line for each entry and the summary.
std::string listingText(std::string_view heading, const FolderFiles& files,
                        const std::vector<Entry>& entries) {
  constexpr std::size_t kUsualLine = 41;  // a size of up to 10 digits and the CR LF
  const std::string header = " Directory of " + headingInCp437(heading) + "\r\n \r\n";
  std::string text;
  text.reserve(header.size() + entries.size() * kUsualLine + kUsualLine);
  text += header;
  std::uint64_t bytes = 0;
  for (const Entry& entry : entries) {
    const FileRecord& record = files.record(entry.file);
    appendEntryLine(text, entry, record);
    text += "\r\n";
    bytes += record.size;
  }
  std::array<char, 64> summary{};
  std::snprintf(summary.data(), summary.size(), "%9zu File(s) %10" PRIu64 " bytes\r\n",
                entries.size(), bytes);
  text += summary.data();
  return text;
}

// The folder's files, or why the folder cannot be read.
std::optional<std::string> visited(host::FileSystem& files, FolderFiles& folderFiles) {
  host::FileStatus folder;
  if (const host::FileFailure failure = files.statusOf("", folder);
      failure != host::FileFailure::none) {
    return failureText(failure);
  }
  if (folder.kind != host::FileKind::directory) return "not a folder";
  if (const host::FileFailure failure = files.visitDirectory("", folderFiles);
      failure != host::FileFailure::none) {
    return failureText(failure);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> makeListing(host::FileSystem& files, std::string_view heading,
                                       std::optional<host::FileIdentity> itself,
                                       MadeListing& made) {
  FolderFiles folderFiles(itself);
  if (std::optional<std::string> failure = visited(files, folderFiles)) return failure;
  made = MadeListing{};
  std::vector<LeftOut> leftOut;
  std::vector<Entry> entries = spelledEntries(folderFiles, leftOut);
  dropSameCapitals(folderFiles, entries, leftOut);
  // Named in the byte order of the host names, as the names would be read from a sorted list.
  std::sort(leftOut.begin(), leftOut.end(), [&folderFiles](const LeftOut& a, const LeftOut& b) {
    return folderFiles.nameBefore(a.file, b.file);
  });
  for (LeftOut& line : leftOut) made.leftOut.push_back(std::move(line.line));
  folderFiles.dropNames();
  sortByLine(folderFiles, entries);
  made.text = listingText(heading, folderFiles, entries);
  return std::nullopt;
}

}  // namespace twolist
