// twolist: compares a user's directory listing with a board's listing and writes UL.DAT, DL.DAT
// and COMMON.DAT into the directory it was started in. The names come from the two prompts; of
// the arguments only --help and --version mean anything, and no setting is read.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "compare/main_routine.h"
#include "runtime/channels/channel_table.h"
#include "runtime/console/console.h"
#include "runtime/frame/run_time_frame.h"
#include "runtime/host/posix/posix_file_system.h"
#include "runtime/host/posix/posix_host.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: twolist [--help | --version]\n"
    "\n"
    "Compares the directory listing of your own files with the file listing of a\n"
    "bulletin-board system, by file name, on an 80x25 text screen.\n"
    "\n"
    "It asks for the two file names at two prompts:\n"
    "  Enter YOUR directory file:          your own listing\n"
    "  Enter the BBS GIF directory file:   the board's listing\n"
    "and writes three reports into the directory it was started in:\n"
    "  UL.DAT      your lines whose name the board's listing lacks (to upload)\n"
    "  DL.DAT      the board's lines whose name your listing lacks (to download)\n"
    "  COMMON.DAT  the board's lines whose name both listings hold\n"
    "Both listings should be sorted by file name.\n"
    "Ctrl-C at a prompt stops the program.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "Any other argument is ignored.\n"
    "\n"
    "The manual page, man twolist, tells the keys, how names map to files, the\n"
    "listing format and the exit statuses.\n";

constexpr std::string_view kVersion = "twolist " TWOLIST_VERSION "\n";

enum class Request { run, help, version };

// The first --help or --version decides; no other argument changes what the program does.
Request requestOf(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") return Request::help;
    if (argument == "--version") return Request::version;
  }
  return Request::run;
}

// Writes text to standard output; the exit status: 0, or 1 when the text could not be written.
int printed(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written) return 0;
  std::fprintf(stderr, "twolist: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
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
int run() {
  using namespace twolist;
  host::PosixHost host;
  host::PosixFileSystem files = host::PosixFileSystem::atCurrentDirectory();
  files.usePulse(host.pulse());
  ChannelTable channels(files);
  Console console(host.display(), host.keyboard(), host.streams());
  RunTimeFrame frame(console, host.system(), host.streams());
  frame.registerEndingStep([&channels] { channels.closeAllChannels(); });
  return frame.startProgram([&] { mainRoutine(console, channels); });
}

}  // namespace

int main(int argc, char** argv) {
  openClosedStandardStreams();
  // Answered before the host is set up, so that the terminal is never touched.
  switch (requestOf(argc, argv)) {
    case Request::help: return printed(kHelp);
    case Request::version: return printed(kVersion);
    case Request::run: break;
  }

  if (!hasRoomToStart()) return outOfMemoryAtStart();
  int status = 0;
  try {
    status = run();
  } catch (const std::bad_alloc&) {
    // Before the frame exists (once it runs, it reports running out of memory itself).
    return outOfMemoryAtStart();
  }
  // A run that a signal ended (or one that came as the run ended) ends the process by that same
  // signal, as its callers expect; everything is written out and the terminal is back.
  if (const int signal = twolist::host::PosixSystem::endingSignal(); signal != 0) {
    twolist::host::PosixSystem::endBySignal(signal);
  }
  return status;
}
