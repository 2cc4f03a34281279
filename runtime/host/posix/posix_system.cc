#include "runtime/host/posix/posix_system.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <thread>

#include "runtime/host/posix/write_gathering.h"

namespace twolist::host {
namespace {

constexpr std::chrono::milliseconds kKeyPromptPause{200};
constexpr std::array<int, 4> kEndingSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr char kShowCursor[] = "\x1b[0 q\x1b[?25h";

// What the signal handler needs, set before it is installed.
int signalKeyboardFd = -1;
int signalDisplayFd = -1;
termios signalSavedMode{};
volatile std::sig_atomic_t signalRestoresMode = 0;
std::array<struct sigaction, kEndingSignals.size()> previousActions{};
bool handlersInstalled = false;

extern "C" void restoreAndDie(int signal) {
  // Only async-signal-safe calls here. The report bytes the file system has taken reach the
  // files, as they would have without its gathering.
  writeOutGatheredOnSignal();
  if (signalRestoresMode != 0) tcsetattr(signalKeyboardFd, TCSAFLUSH, &signalSavedMode);
  if (signalDisplayFd >= 0) {
    [[maybe_unused]] const ssize_t n =
        ::write(signalDisplayFd, kShowCursor, sizeof kShowCursor - 1);
  }
  // SA_RESETHAND has put back the default action; the signal is delivered again on return.
  ::raise(signal);
}

void installHandlers() {
  if (handlersInstalled) return;
  struct sigaction action {};
  action.sa_handler = restoreAndDie;
  sigemptyset(&action.sa_mask);
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
    if (previousActions[i].sa_handler == SIG_IGN)
      continue;  // ignored by whoever started us (nohup)
    sigaction(kEndingSignals[i], &action, nullptr);
  }
  handlersInstalled = true;
}

void removeHandlers() {
  if (!handlersInstalled) return;
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], &previousActions[i], nullptr);
  }
  handlersInstalled = false;
}

}  // namespace

PosixSystem::PosixSystem(int keyboardFd, int displayFd)
    : keyboardFd_(keyboardFd), displayFd_(displayFd) {}

PosixSystem::~PosixSystem() { restoreBreakChecking(); }

void PosixSystem::switchOffBreakChecking() {
  if (switched_) return;
  if (keyboardFd_ >= 0 && !saved_) saved_ = tcgetattr(keyboardFd_, &savedMode_) == 0;
  signalKeyboardFd = keyboardFd_;
  signalDisplayFd = displayFd_;
  signalSavedMode = savedMode_;
  signalRestoresMode = saved_ ? 1 : 0;
  installHandlers();
  if (saved_) {
    termios raw = savedMode_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(keyboardFd_, TCSAFLUSH, &raw);
  }
  switched_ = true;
}

void PosixSystem::restoreBreakChecking() {
  if (!switched_) return;
  if (saved_) tcsetattr(keyboardFd_, TCSAFLUSH, &savedMode_);
  signalRestoresMode = 0;
  removeHandlers();
  switched_ = false;
}

void PosixSystem::pause() { std::this_thread::sleep_for(kKeyPromptPause); }

}  // namespace twolist::host
