#include "runtime/host/posix/posix_system.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace twolist::host {
namespace {

constexpr std::chrono::milliseconds kKeyPromptPause{200};
constexpr std::array<int, 4> kEndingSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};

// What the signal handler needs, set before it is installed.
int signalKeyboardFd = -1;
int signalDisplayFd = -1;
// What shows the cursor again with the shape it had at start (see useCursorGiveBack).
char signalGiveBack[64] = "\x1b[0 q\x1b[?25h";
volatile std::sig_atomic_t signalGiveBackSize = sizeof "\x1b[0 q\x1b[?25h" - 1;
termios signalSavedMode{};
volatile std::sig_atomic_t signalRestoresMode = 0;
std::array<struct sigaction, kEndingSignals.size()> previousActions{};
bool handlersInstalled = false;

extern "C" void restoreAndDie(int signal) {
  // Only async-signal-safe calls here.
  if (signalRestoresMode != 0) tcsetattr(signalKeyboardFd, TCSAFLUSH, &signalSavedMode);
  if (signalDisplayFd >= 0) {
    [[maybe_unused]] const ssize_t n =
        ::write(signalDisplayFd, signalGiveBack, static_cast<std::size_t>(signalGiveBackSize));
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

void PosixSystem::useCursorGiveBack(std::string_view bytes) {
  if (bytes.size() > sizeof signalGiveBack) return;  // keeps the last that fitted
  // The handler writes nothing of it while it is being replaced.
  signalGiveBackSize = 0;
  std::memcpy(signalGiveBack, bytes.data(), bytes.size());
  signalGiveBackSize = static_cast<std::sig_atomic_t>(bytes.size());
}

void PosixSystem::pause() { std::this_thread::sleep_for(kKeyPromptPause); }

}  // namespace twolist::host
