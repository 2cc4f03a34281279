#pragma once
// What every child that a test starts does first: it takes the signals as a fresh login shell
// would hand them over, whatever started the test. A test run under nohup or as a background job
// inherits SIGHUP, or SIGINT and SIGQUIT, ignored, and the program keeps a signal ignored at
// start ignored on purpose: a test that sends one would then wait in vain.

#include <algorithm>
#include <array>
#include <csignal>
#include <string>
#include <string_view>

namespace twolist {

// Sets every ignored signal back to its default action and unblocks every signal. Exec-safe
// calls only, for the time between fork and exec. A caught signal is left as it is: exec makes
// it default anyway, and a child that runs on without exec keeps the sanitizers' handlers.
inline void takeDefaultSignals() {
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_IGN) continue;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// For the tests of the fixtures: while it lives, the test process has the signals of a
// background job under nohup (SIGHUP, SIGINT and SIGQUIT ignored), and SIGTERM blocked besides.
class SignalsOfABackgroundJob {
 public:
  SignalsOfABackgroundJob() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < kIgnored.size(); ++i) sigaction(kIgnored[i], &ignore, &saved_[i]);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, &savedMask_);
  }
  ~SignalsOfABackgroundJob() {
    sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
    for (std::size_t i = 0; i < kIgnored.size(); ++i) sigaction(kIgnored[i], &saved_[i], nullptr);
  }
  SignalsOfABackgroundJob(const SignalsOfABackgroundJob&) = delete;
  SignalsOfABackgroundJob& operator=(const SignalsOfABackgroundJob&) = delete;

 private:
  static constexpr std::array<int, 3> kIgnored = {SIGHUP, SIGINT, SIGQUIT};
  std::array<struct sigaction, 3> saved_{};
  sigset_t savedMask_{};
};

// The masks of the ignored and the blocked signals in the status of a process (/proc/PID/status,
// or its text as a terminal shows it), as "SigIgn 0000000000000006, SigBlk 0000000000000000".
inline std::string ignoredAndBlockedMasks(std::string_view status) {
  std::string said;
  for (const std::string_view field : {std::string_view("SigIgn"), std::string_view("SigBlk")}) {
    std::size_t at = status.find(std::string(field) + ":");
    if (at == std::string_view::npos) return "no " + std::string(field);
    at = std::min(status.find_first_not_of(" \t", at + field.size() + 1), status.size());
    const std::size_t end = std::min(status.find_first_of("\r\n", at), status.size());
    said += (said.empty() ? "" : ", ") + std::string(field) + " " +
            std::string(status.substr(at, end - at));
  }
  return said;
}

}  // namespace twolist
