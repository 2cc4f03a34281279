// twolist: compares a user's directory listing with a board's listing and writes UL.DAT, DL.DAT
// and COMMON.DAT into the directory it was started in. The names come from the command line or
// the two prompts; --make-listing writes a directory file of a folder, --tidy-listing a copy of a
// listing that it reads right. No setting is read.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/listing_maker.h"
#include "app/listing_tidier.h"
#include "app/main_routine.h"
#include "app/warnings.h"
#include "compare/findings.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_host.h"
#include "runtime/channels/channel_table.h"
#include "runtime/codecs/quoted_name.h"
#include "runtime/console/console.h"
#include "runtime/frame/run_time_frame.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: twolist [--] [NAME1 [NAME2]]\n"
    "       twolist --make-listing [FOLDER]\n"
    "       twolist --tidy-listing FILE\n"
    "\n"
    "Compares the directory listing of your own files with the file listing of a\n"
    "bulletin-board system, by file name, on an 80x25 text screen.\n"
    "\n"
    "It asks for the two file names at two prompts, unless they are given:\n"
    "  Enter YOUR directory file:          your own listing (NAME1)\n"
    "  Enter the BBS GIF directory file:   the board's listing (NAME2)\n"
    "and writes three reports into the directory it was started in:\n"
    "  UL.DAT      your lines whose name the board's listing lacks (to upload)\n"
    "  DL.DAT      the board's lines whose name your listing lacks (to download)\n"
    "  COMMON.DAT  the board's lines whose name both listings hold\n"
    "Both listings must be sorted by file name and end their lines with CR LF.\n"
    "What made a report wrong is said on standard error after the run, with the\n"
    "command that makes a tidy copy of the listing.\n"
    "Ctrl-C at a prompt stops the program.\n"
    "\n"
    "  --make-listing [FOLDER]  write your directory file of FOLDER (default: the\n"
    "                           current directory) to standard output, e.g.\n"
    "                           twolist --make-listing ~/pics > MYFILES.LST\n"
    "  --tidy-listing FILE      write a copy of the listing FILE that twolist reads\n"
    "                           right as either listing to standard output: CR LF\n"
    "                           line ends, names in capitals as NAME.EXT, sorted\n"
    "  --help                   show this help and exit\n"
    "  --version                show the version and exit\n"
    "  --                       the arguments after it are names\n"
    "The first of --help and --version decides over all other arguments.\n"
    "\n"
    "The manual page, man twolist, tells the keys, how names map to files, the\n"
    "listing format and the exit statuses.\n";

constexpr std::string_view kVersion = "twolist " TWOLIST_VERSION "\n";

constexpr int kUsageStatus = 2;

// Writes text to standard output; the exit status: 0, or 1 when the text could not be written.
int printed(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written) return 0;
  std::fprintf(stderr, "twolist: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

void say(const std::string& line) { std::fprintf(stderr, "twolist: %s\n", line.c_str()); }

int refused(const std::string& refusal) {
  say(refusal);
  std::fwrite(twolist::kUsage.data(), 1, twolist::kUsage.size(), stderr);
  return kUsageStatus;
}

// The file standard output writes to, when it is a regular file.
std::optional<twolist::host::FileIdentity> standardOutputFile(twolist::host::FileSystem& files) {
  twolist::host::FileStatus status;
  if (files.statusOf(STDOUT_FILENO, status) != twolist::host::FileFailure::none ||
      status.kind != twolist::host::FileKind::regular) {
    return std::nullopt;
  }
  return status.identity;
}

// The directory file of folder on standard output; what was left out on standard error.
int makeListing(const std::vector<std::string>& operands) {
  const std::string folder = operands.empty() ? "." : operands.front();
  twolist::host::PosixFileSystem files = twolist::host::PosixFileSystem::at(folder);
  twolist::MadeListing made;
  if (const auto failure =
          twolist::makeListing(files, files.root(), standardOutputFile(files), made)) {
    say("cannot read the folder " + twolist::codecs::quotedName(folder) + ": " + *failure);
    return kUsageStatus;
  }
  for (const std::string& line : made.leftOut) say("left out " + line);
  if (const std::size_t count = made.leftOut.size(); count > 0) {
    say(std::to_string(count) + (count == 1 ? " file" : " files") + " left out of the listing");
  }
  return printed(made.text);
}

// A tidy copy of the listing file on standard output, which must not be the file itself.
int tidyListing(const std::string& file) {
  using namespace twolist;
  const std::size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  host::PosixFileSystem files = host::PosixFileSystem::at(folder);
  const std::string shown = codecs::quotedName(file);
  host::FileStatus status;
  if (files.statusOf(name, status) == host::FileFailure::none &&
      standardOutputFile(files) == status.identity) {
    say("standard output is " + shown + " itself, which the copy must not overwrite" +
        (status.size == 0 ? " (the shell has emptied it already)" : "") +
        ": send the copy to a new file");
    return kUsageStatus;
  }
  std::string tidied;
  if (const auto failure = twolist::tidyListing(files, name, tidied)) {
    say("cannot read " + shown + ": " + *failure);
    return kUsageStatus;
  }
  return printed(tidied);
}

// A standard stream that the caller closed is opened on /dev/null, before anything else is
// opened: otherwise the next file opened (the terminal, a listing) would take its number.
void openClosedStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) close(opened);  // not reached: the lowest free number
  }
}

// Whether the process has room to start. The C++ run time makes its reserve for exceptions
// before main; had it found no room, running out of memory later could not even be told (the
// exception itself would find none). With this much room now, it found it.
bool hasRoomToStart() {
  constexpr std::size_t kRoom = 128 * 1024;
  void* room = mmap(nullptr, kRoom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return false;
  munmap(room, kRoom);
  return true;
}

int outOfMemoryAtStart() {
  constexpr std::string_view kNoMemory = "twolist: out of memory\n";
  [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kNoMemory.data(), kNoMemory.size());
  return 1;
}

// Runs the program on the POSIX host; the exit status.
int run(const std::vector<std::string>& names) {
  using namespace twolist;
  host::PosixHost host;
  host::PosixFileSystem files = host::PosixFileSystem::atCurrentDirectory();
  files.usePulse(host.pulse());
  ChannelTable channels(files);
  Console console(host.display(), host.keyboard(), host.streams());
  RunTimeFrame frame(console, host.system(), host.streams());
  frame.registerEndingStep([&channels] { channels.closeAllChannels(); });
  RunFindings findings;
  const int status = frame.startProgram([&] { mainRoutine(console, channels, names, findings); });
  // The terminal is given back: what made a report wrong goes to standard error. A run that a
  // signal ends says nothing more.
  if (host::PosixSystem::endingSignal() == 0) {
    try {
      for (const std::string& line : warningsAfterRun(findings, frame.endingNumber(), files)) {
        say(line);
      }
    } catch (const std::bad_alloc&) {
      // The warnings are a courtesy: without room for them the run's own ending stands.
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace twolist;
  openClosedStandardStreams();
  if (!hasRoomToStart()) return outOfMemoryAtStart();
  int status = 0;
  try {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Answered before the host is set up, so that the terminal is never touched.
    const CommandLine command = parseCommandLine(arguments);
    switch (command.request) {
      case CommandLine::Request::help: return printed(kHelp);
      case CommandLine::Request::version: return printed(kVersion);
      case CommandLine::Request::refused: return refused(command.refusal);
      case CommandLine::Request::makeListing: return makeListing(command.operands);
      case CommandLine::Request::tidyListing: return tidyListing(command.operands.front());
      case CommandLine::Request::run: break;
    }
    status = run(command.operands);
  } catch (const std::bad_alloc&) {
    // Before the frame exists (once it runs, it reports running out of memory itself).
    return outOfMemoryAtStart();
  }
  // A run that a signal ended (or one that came as the run ended) ends the process by that same
  // signal, as its callers expect; everything is written out and the terminal is back.
  if (const int signal = host::PosixSystem::endingSignal(); signal != 0) {
    host::PosixSystem::endBySignal(signal);
  }
  return status;
}
