#include "app/warnings.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "app/listing_tidier.h"
#include "runtime/channels/file_name.h"
#include "runtime/channels/resolved_name.h"
#include "runtime/codecs/quoted_name.h"
#include "runtime/codecs/utf8.h"
#include "runtime/errors/message_catalogue.h"
#include "runtime/errors/run_time_error.h"

namespace twolist {
namespace {

// A listing as the words name it.
struct NamedListing {
  ResolvedName found;                   // where its name, as typed, leads now
  std::string shown;                    // the file's name in a message
  std::optional<std::string> tidyCopy;  // once a tidy copy is advised: its host path
};

bool isFound(const NamedListing& listing) {
  return listing.found.outcome == ResolvedName::Outcome::found;
}

// Where the name leads now: nowhere for a name that no file can have.
ResolvedName lookUp(host::FileSystem& files, std::string_view typed) {
  if (typed.empty() || isDeviceWord(typed)) return {};
  try {
    const std::string path = normaliseName(typed);
    if (path.front() == 'C') return resolveName(files, path);
  } catch (const RunTimeError&) {
    // A name against the naming rules leads nowhere.
  }
  return {};
}

NamedListing named(host::FileSystem& files, const std::string& typed) {
  NamedListing listing{lookUp(files, typed), {}, {}};
  listing.shown =
      codecs::quotedName(isFound(listing) ? listing.found.hostPath : codecs::hostNameOf(typed));
  return listing;
}

// A host path as one word of a command: quoted, and not taken for an option.
std::string commandWord(const std::string& hostPath) {
  return codecs::quotedName(hostPath.starts_with('-') ? "./" + hostPath : hostPath);
}

std::string upperCaseName(const std::string& hostName) {
  return upperCase(codecs::cp437NameOf(hostName).value_or(hostName));
}

// A name beside the listing that no file has, in any case, nor another copy: its 8.3 name with a
// number in place of the end of its first part ("MY.LST" as "MY1.LST").
std::optional<std::string> freeNameBeside(host::FileSystem& files, const std::string& hostPath,
                                          const std::vector<std::string>& taken) {
  const std::size_t slash = hostPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : hostPath.substr(0, slash);
  const std::string prefix = slash == std::string::npos ? "" : folder + "/";
  std::vector<std::string> used;  // the names of the folder in capitals
  if (files.listDirectory(folder, used) != host::FileFailure::none) return std::nullopt;
  for (const std::string& path : taken) {
    if (path.starts_with(prefix)) used.push_back(path.substr(prefix.size()));
  }
  for (std::string& name : used) name = upperCaseName(name);
  const std::string leaf = upperCaseName(hostPath.substr(prefix.size()));
  const std::size_t dot = std::min(leaf.find('.'), leaf.size());
  for (int n = 1; n < 100; ++n) {
    const std::string number = std::to_string(n);
    const std::string candidate =
        leaf.substr(0, std::min(dot, kKeyLength - number.size())) + number + leaf.substr(dot);
    if (std::find(used.begin(), used.end(), candidate) == used.end()) {
      return prefix + codecs::hostNameOf(candidate);
    }
  }
  return std::nullopt;
}

// A run-time error's text as part of a sentence: "Device I/O error" as "device I/O error".
std::string inSentence(ErrorNumber error) {
  std::string text(MessageCatalogue::errorText(error));
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

std::string whyNotOpened(ErrorNumber error, const NamedListing& listing, host::FileSystem& files) {
  using Outcome = ResolvedName::Outcome;
  switch (error) {
    case kBadFileNameOrNumber: return "the name is empty";
    case kBadFileName:
      return "it is no name of drive C (up to 8 characters, a dot and up to 3; none of "
             "\" + , : ; < = > [ ] | * ?)";
    case kDeviceUnavailable: return "it names another drive or a device; names are on drive C";
    case kFileNotFound: return "no such file (names are found whatever their case)";
    case kPathNotFound: return "a folder on its path does not exist";
    case kPathFileAccessError: {
      if (listing.found.outcome == Outcome::ambiguous) {
        return "two or more files have the name, differing only in case";
      }
      host::FileStatus status;
      const bool folder =
          isFound(listing) &&
          files.statusOf(listing.found.hostPath, status) == host::FileFailure::none &&
          status.kind == host::FileKind::directory;
      return folder ? "it is a folder" : "permission denied";
    }
    default: return inSentence(error);
  }
}

std::string whyNotRead(const ListingFailure& failure) {
  switch (failure.error) {
    case kIllegalFunctionCall:
      return "line " + std::to_string(failure.line) +
             " is longer than 32,766 bytes (a listing whose lines end with LF alone is one line)";
    case kInputPastEnd: return "it holds no line (it is empty, or begins with the end mark 0x1A)";
    default: return inSentence(failure.error);
  }
}

// The lines of one run's words, in the order they are said.
class Words {
 public:
  Words(const RunFindings& findings, host::FileSystem& files)
      : findings_(findings),
        files_(files),
        mine_(named(files, findings.names->listing1)),
        board_(named(files, findings.names->listing2)) {}

  std::vector<std::string> said() && {
    sayOfListing(findings_.listing1, mine_, board_);
    sayOfListing(findings_.listing2, board_, mine_);
    if (const auto& twins = findings_.smallInMine) sayCaseTwins(*twins, mine_, board_, true);
    if (const auto& twins = findings_.smallInBoard) sayCaseTwins(*twins, board_, mine_, false);
    sayNameAloneMatches();
    sayHowToCompareTheCopies();
    return std::move(lines_);
  }

 private:
  void sayFailure(const ListingFailure& failure, NamedListing& me);
  void sayOfListing(const ListingFindings& found, NamedListing& me, const NamedListing& other);
  void sayCaseTwins(const CaseTwins& twins, NamedListing& small, const NamedListing& capitals,
                    bool smallIsMine);
  void sayNameAloneMatches();
  void sayHowToCompareTheCopies();
  // "; make a tidy copy with: ..." for the listing, choosing the copy's name the first time.
  std::string tidyAdvice(NamedListing& listing);

  const RunFindings& findings_;
  host::FileSystem& files_;
  NamedListing mine_;
  NamedListing board_;
  std::vector<std::string> lines_;
};

std::string Words::tidyAdvice(NamedListing& listing) {
  if (!isFound(listing)) return {};
  const std::string& path = listing.found.hostPath;
  NamedListing& other = &listing == &mine_ ? board_ : mine_;
  if (!listing.tidyCopy && isFound(other) && other.found.hostPath == path && other.tidyCopy) {
    listing.tidyCopy = other.tidyCopy;  // the listing is compared with itself
  }
  if (!listing.tidyCopy) {
    std::vector<std::string> taken;
    if (other.tidyCopy) taken.push_back(*other.tidyCopy);
    listing.tidyCopy = freeNameBeside(files_, path, taken);
    if (!listing.tidyCopy) return {};
  }
  return "; make a tidy copy with: twolist --tidy-listing " + commandWord(path) + " > " +
         commandWord(*listing.tidyCopy);
}

// A line too long to read is often a whole listing whose lines end with LF alone: when a tidy
// copy can be made of it, that is the remedy.
void Words::sayFailure(const ListingFailure& failure, NamedListing& me) {
  if (failure.opening) {
    lines_.push_back(me.shown + ": cannot be opened: " + whyNotOpened(failure.error, me, files_));
    return;
  }
  std::string line = me.shown + ": cannot be read: " + whyNotRead(failure);
  std::string copy;
  if (failure.error == kIllegalFunctionCall && isFound(me) &&
      !tidyListing(files_, me.found.hostPath, copy)) {
    line += tidyAdvice(me);
  }
  lines_.push_back(std::move(line));
}

void Words::sayOfListing(const ListingFindings& found, NamedListing& me,
                         const NamedListing& other) {
  const std::string& file = me.shown;
  if (const std::optional<ListingFailure>& failure = found.failure) sayFailure(*failure, me);
  if (found.lineFeedAt == 1 && found.lines == 1) {
    lines_.push_back(file + ": lines end with LF alone, not CR LF, so it was read as one line" +
                     tidyAdvice(me));
  } else if (found.lineFeedAt != 0) {
    lines_.push_back(file + ": line " + std::to_string(found.lineFeedAt) +
                     " holds an LF without a CR, which ends no line, so lines were joined there" +
                     tidyAdvice(me));
  }
  if (found.orderBreaksAt != 0) {
    lines_.push_back(file + ": names out of ascending order from line " +
                     std::to_string(found.orderBreaksAt) + " on, so the reports may miss names" +
                     tidyAdvice(me));
  }
  if (found.paddedNameAt != 0) {
    lines_.push_back(file + ": names padded with blanks as in a directory listing (line " +
                     std::to_string(found.paddedNameAt) + ") never equal a name of " + other.shown +
                     tidyAdvice(me));
  }
}

// The key that keyOrder packs, as the host shows it.
std::string shownKey(std::uint64_t order) {
  std::string key;
  for (int shift = 56; shift >= 0; shift -= 8) {
    const auto b = static_cast<char>(order >> shift);
    if (b == '\0') break;
    key += b;
  }
  return codecs::hostNameOf(key);
}

void Words::sayCaseTwins(const CaseTwins& twins, NamedListing& small, const NamedListing& capitals,
                         bool smallIsMine) {
  const std::uint64_t smallKey = smallIsMine ? twins.mine : twins.board;
  const std::uint64_t otherKey = smallIsMine ? twins.board : twins.mine;
  lines_.push_back(small.shown + ": names in small letters never equal the same names in " +
                   capitals.shown + " (" + shownKey(smallKey) + " and " + shownKey(otherKey) + ")" +
                   tidyAdvice(small));
}

void Words::sayNameAloneMatches() {
  if (!findings_.firstNameAloneMatch) return;
  const NameAloneMatch& first = *findings_.firstNameAloneMatch;
  const std::uint64_t count = findings_.nameAloneMatches;
  lines_.push_back(mine_.shown + " and " + board_.shown + ": " + std::to_string(count) +
                   (count == 1 ? " name was" : " names were") +
                   " matched by the name alone, the extensions differing (" +
                   codecs::hostNameOf(first.mine) + " taken for " +
                   codecs::hostNameOf(first.board) + "): names are compared without extensions");
}

// Only when the copies mend every listing that could not be read.
void Words::sayHowToCompareTheCopies() {
  if ((!mine_.tidyCopy && !board_.tidyCopy) || !isFound(mine_) || !isFound(board_)) return;
  if ((findings_.listing1.failure && !mine_.tidyCopy) ||
      (findings_.listing2.failure && !board_.tidyCopy)) {
    return;
  }
  lines_.push_back("then compare the tidy copies with: twolist " +
                   commandWord(mine_.tidyCopy.value_or(mine_.found.hostPath)) + " " +
                   commandWord(board_.tidyCopy.value_or(board_.found.hostPath)));
}

bool hasFindings(const ListingFindings& found) {
  return found.failure || found.lineFeedAt != 0 || found.orderBreaksAt != 0 ||
         found.paddedNameAt != 0;
}

}  // namespace

std::vector<std::string> warningsAfterRun(const RunFindings& findings, std::uint16_t endingNumber,
                                          host::FileSystem& files) {
  const bool normalEnd = endingNumber == 0;
  const bool errorEnd = (endingNumber & 0xF000) == 0x1000;
  if (!findings.names || !(normalEnd || errorEnd)) return {};
  // A clean run looks up nothing.
  if (!hasFindings(findings.listing1) && !hasFindings(findings.listing2) && !findings.smallInMine &&
      !findings.smallInBoard && !findings.firstNameAloneMatch) {
    return {};
  }
  return Words(findings, files).said();
}

}  // namespace twolist
