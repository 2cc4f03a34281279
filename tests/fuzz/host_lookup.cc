// Fuzzes the host lookup of a typed name over the fake file system, and the opening of a channel
// by it: the directory order never decides; a name found is an entry whose spelling folds to the
// name; a new file keeps the name rules and never takes the place of an existing entry; an injected
// failure either changes nothing or is what the lookup gives; and a failed open leaves nothing
// behind.
//
// Input, as lines: the name; the options ('w' opens for output, 'r' lists directories in
// reverse order; a digit, a call letter and a failure letter make the n-th call of that kind
// fail: l listDirectory, s statusOf a path, o openForReading, O openForWriting, c create,
// h statusOf a handle, p prepareDevice, x close); then the host's entries, one path per line
// with '/' between components ("A/B/" is a directory, "|TTY" a device, the others files).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/channels/channel_table.h"
#include "runtime/channels/file_name.h"
#include "runtime/channels/resolved_name.h"
#include "runtime/codecs/utf8.h"
#include "runtime/errors/run_time_error.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_file_system.h"

namespace twolist {
namespace {

using fakes::FakeFileSystem;
using host::FileFailure;
using Call = FakeFileSystem::Call;
using Outcome = ResolvedName::Outcome;

std::string_view input;

[[noreturn]] void fail(const char* what) { failOn(what, input); }

struct Failure {
  Call call;
  int nth;
  FileFailure failure;
};

struct Entry {
  std::string path;
  host::FileKind kind;
};

struct Setup {
  std::string name;
  bool output = false;
  bool reversed = false;
  std::vector<Failure> failures;
  std::vector<Entry> entries;
};

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::optional<Call> callOf(char letter) {
  switch (letter) {
    case 'l': return Call::listDirectory;
    case 's': return Call::statusOfPath;
    case 'o': return Call::openForReading;
    case 'O': return Call::openForWriting;
    case 'c': return Call::create;
    case 'h': return Call::statusOfHandle;
    case 'p': return Call::prepareDevice;
    case 'x': return Call::close;
    default: return std::nullopt;
  }
}

// Entries whose components are host names (none empty, no "." or ".."), none below a file.
std::vector<Entry> entriesOf(const std::vector<std::string_view>& lines) {
  std::vector<Entry> entries;
  std::set<std::string> taken;
  std::set<std::string> files;
  for (std::string_view line : lines) {
    host::FileKind kind = host::FileKind::regular;
    if (!line.empty() && line.front() == '|') {
      kind = host::FileKind::characterDevice;
      line.remove_prefix(1);
    } else if (!line.empty() && line.back() == '/') {
      kind = host::FileKind::directory;
      line.remove_suffix(1);
    }
    bool usable = !line.empty() && !taken.contains(std::string(line));
    for (std::size_t start = 0; usable && start <= line.size();) {
      const std::size_t end = std::min(line.find('/', start), line.size());
      const std::string_view component = line.substr(start, end - start);
      usable = !component.empty() && component != "." && component != ".." &&
               (end == line.size() || !files.contains(std::string(line.substr(0, end))));
      start = end + 1;
    }
    if (!usable) continue;
    // The directories above it come into being with it.
    for (std::size_t slash = line.find('/'); slash != std::string_view::npos;
         slash = line.find('/', slash + 1)) {
      taken.insert(std::string(line.substr(0, slash)));
    }
    taken.insert(std::string(line));
    if (kind != host::FileKind::directory) files.insert(std::string(line));
    entries.push_back({std::string(line), kind});
  }
  return entries;
}

Setup parse(std::string_view text) {
  const std::vector<std::string_view> lines = linesOf(text);
  Setup setup;
  setup.name = std::string(lines[0]);
  if (lines.size() > 1) {
    const std::string_view options = lines[1];
    for (std::size_t i = 0; i < options.size(); ++i) {
      const char c = options[i];
      if (c == 'w') setup.output = true;
      if (c == 'r') setup.reversed = true;
      if (c >= '1' && c <= '9' && i + 2 < options.size()) {
        if (const std::optional<Call> call = callOf(options[i + 1])) {
          const auto kind =
              static_cast<FileFailure>(1 + static_cast<unsigned char>(options[i + 2]) %
                                               static_cast<int>(FileFailure::other));
          setup.failures.push_back({*call, c - '0', kind});
          i += 2;
        }
      }
    }
  }
  if (lines.size() > 2) {
    setup.entries = entriesOf(std::vector<std::string_view>(lines.begin() + 2, lines.end()));
  }
  return setup;
}

void build(FakeFileSystem& files, const Setup& setup, bool withFailures) {
  for (const Entry& entry : setup.entries) {
    switch (entry.kind) {
      case host::FileKind::directory: files.addDirectory(entry.path); break;
      case host::FileKind::characterDevice: files.addDevice(entry.path, "typed\r\n"); break;
      default: files.addFile(entry.path, "old\r\n"); break;
    }
  }
  if (setup.reversed) files.reverseListings();
  if (!withFailures) return;
  for (const Failure& f : setup.failures) files.failCall(f.call, f.nth, f.failure);
}

bool sameResolution(const ResolvedName& a, const ResolvedName& b) {
  return a.outcome == b.outcome && a.hostPath == b.hostPath && a.failure == b.failure;
}

std::vector<std::string> split(std::string_view text, std::string_view separators) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (separators.find(c) != std::string_view::npos) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string folded(std::string_view hostName) {
  const std::optional<std::string> spelled = codecs::cp437NameOf(hostName);
  if (!spelled) fail("a host name that is not valid UTF-8 was taken");
  std::string text = *spelled;
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// What the lookup of a normalised path on drive C gives, checked against the fake's entries.
ResolvedName checkLookup(const Setup& setup, const std::string& path) {
  Setup plain = setup;
  plain.reversed = false;
  FakeFileSystem files;
  build(files, plain, false);
  ResolvedName resolved = resolveName(files, path);
  FakeFileSystem turned;
  build(turned, plain, false);
  turned.reverseListings();
  if (!sameResolution(resolveName(turned, path), resolved)) fail("the directory order decided");

  const std::vector<std::string> components = split(std::string_view(path).substr(3), "\\/");
  if (resolved.outcome == Outcome::found || resolved.outcome == Outcome::missing) {
    if (resolved.hostPath.empty()) fail("no host path");
    const std::vector<std::string> hostComponents = split(resolved.hostPath, "/");
    if (hostComponents.size() != components.size()) fail("a host path of other components");
    std::string directory;
    for (std::size_t i = 0; i < components.size(); ++i) {
      if (folded(hostComponents[i]) != components[i]) fail("a host name that is not the name");
      if (i + 1 == components.size()) break;
      directory += (i == 0 ? "" : "/") + hostComponents[i];
      if (!files.exists(directory)) fail("a directory of the path does not exist");
    }
    const bool exists = files.exists(resolved.hostPath);
    if (resolved.outcome == Outcome::found && !exists) fail("found an entry that does not exist");
    if (resolved.outcome == Outcome::missing && exists) fail("a new file would replace an entry");
    if (resolved.outcome == Outcome::missing && codecs::cp437NameOf(hostComponents.back()) !=
                                                    std::optional<std::string>(components.back())) {
      fail("a new file is not spelled as the name");
    }
    if (resolved.outcome == Outcome::missing && !isPlainComponent(components.back())) {
      fail("a new file would be named against the rules");
    }
  }
  if (resolved.outcome == Outcome::refused) fail("refused without an injected failure");
  return resolved;
}

// With failures injected, the lookup gives what it gave without them or one of the failures.
void checkInjectedLookup(const Setup& setup, const std::string& path, const ResolvedName& clean) {
  FakeFileSystem files;
  build(files, setup, true);
  const ResolvedName resolved = resolveName(files, path);
  if (sameResolution(resolved, clean)) return;
  for (const Failure& f : setup.failures) {
    if (f.call != Call::listDirectory && f.call != Call::statusOfPath) continue;
    if (resolved.outcome == Outcome::refused && resolved.failure == f.failure) return;
    const bool missingPart =
        f.failure == FileFailure::notFound || f.failure == FileFailure::pathNotFound;
    if (f.call == Call::statusOfPath && missingPart && resolved.outcome == Outcome::pathNotFound) {
      return;
    }
  }
  fail("an injected failure changed the lookup into something else");
}

// Opens the name on channel 1; whatever happens, no handle is left behind but the channel's.
void checkOpen(const Setup& setup, bool withFailures, const std::optional<ResolvedName>& lookup) {
  FakeFileSystem files;
  build(files, setup, withFailures);
  ChannelTable channels(files);
  const ChannelMode mode = setup.output ? ChannelMode::output : ChannelMode::input;
  bool opened = true;
  try {
    channels.openChannel(setup.name, 1, mode);
  } catch (const RunTimeError&) {
    opened = false;
  }
  if (opened != channels.isOpen(1)) fail("the channel's state is not the open's outcome");
  if (files.openHandles() != (opened ? 1u : 0u)) fail("an open left a handle behind");
  if (!withFailures && lookup) {
    // Without failures, what opens is what the lookup found, or a new file for output.
    const bool found = lookup->outcome == Outcome::found;
    host::FileStatus status;
    if (found) {
      FakeFileSystem probe;
      build(probe, setup, false);
      if (probe.statusOf(lookup->hostPath, status) != FileFailure::none) fail("no status");
    }
    const bool directory = found && status.kind == host::FileKind::directory;
    const bool expected =
        (found && !directory) || (lookup->outcome == Outcome::missing && setup.output);
    if (opened != expected) fail("the open does not follow the lookup");
    if (opened && !files.exists(lookup->hostPath)) fail("the opened file does not exist");
    if (opened && found && status.kind == host::FileKind::regular &&
        files.content(lookup->hostPath) != "old\r\n") {
      fail("a file changed at its opening");
    }
  }
  if (!opened) return;
  try {
    channels.closeAllChannels();
  } catch (const RunTimeError&) {
    if (!withFailures) fail("a close failed without an injected failure");
  }
  if (files.openHandles() != 0) fail("a closed channel left a handle behind");
}

}  // namespace
}  // namespace twolist

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace twolist;
  input = std::string_view(reinterpret_cast<const char*>(data), size);
  const Setup setup = parse(input);
  std::optional<ResolvedName> lookup;
  std::string path;
  try {
    path = normaliseName(setup.name);
  } catch (const RunTimeError&) {
    path.clear();
  }
  if (!setup.name.empty() && !isDeviceWord(setup.name) && !path.empty() && path[0] == 'C') {
    lookup = checkLookup(setup, path);
    checkInjectedLookup(setup, path, *lookup);
  }
  checkOpen(setup, false, lookup);
  checkOpen(setup, true, lookup);
  return 0;
}
