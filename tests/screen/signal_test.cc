// Signals from outside, on a terminal: whenever one ends the run (at a prompt, in a pass that
// waits for a slow listing, in the key prompt), the run ends as an ending does: every report
// line the pass had produced is in the report, the terminal's mode is the shell's again, the
// cursor is shown, the keys send their usual forms, and the shell sees the status 128+n. A stop
// gives the terminal back until the program is continued, which then takes it again and
// repaints its screen. A crash gives the terminal back before it takes its course.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/screen/screen_test.h"
#include "tests/support/child_signals.h"
#include "tests/support/terminal_mode.h"

namespace twolist {
namespace {

using Clock = std::chrono::steady_clock;

// What `stty -g` prints: iflag, oflag, cflag, lflag and every control character, in hex.
termios modeOf(const std::string& saved) {
  termios mode{};
  std::vector<unsigned long> fields;
  std::istringstream in(saved);
  for (std::string field; std::getline(in, field, ':');) {
    fields.push_back(std::stoul(field, nullptr, 16));
  }
  if (fields.size() < 4 + NCCS) return mode;
  mode.c_iflag = static_cast<tcflag_t>(fields[0]);
  mode.c_oflag = static_cast<tcflag_t>(fields[1]);
  mode.c_cflag = static_cast<tcflag_t>(fields[2]);
  mode.c_lflag = static_cast<tcflag_t>(fields[3]);
  for (std::size_t i = 0; i < NCCS; ++i) mode.c_cc[i] = static_cast<cc_t>(fields[4 + i]);
  return mode;
}

// The state letter of a process ('T' while stopped), or 0 once it is gone. The process may be
// reaped between the open and a read (ESRCH): any failure counts as gone.
char stateOf(pid_t pid) {
  const int stat = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY);
  if (stat < 0) return '\0';
  std::string text;
  char buffer[512];
  ssize_t got = 0;
  while ((got = ::read(stat, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(stat);
  const std::size_t nameEnd = text.rfind(')');
  if (got < 0 || nameEnd == std::string::npos || nameEnd + 2 >= text.size()) return '\0';
  return text[nameEnd + 2];
}

bool within(const std::function<bool()>& condition) {
  const auto until = Clock::now() + PtyScreen::kDeadline;
  while (!condition()) {
    if (Clock::now() >= until) return false;
    poll(nullptr, 0, 5);
  }
  return true;
}

// Three lines that the upload pass reports, then the listing's writer stays silent.
constexpr std::string_view kListedLines = "AAA.GIF\r\nBBB.GIF\r\nCCC.GIF\r\n";

class SignalTest : public ScreenTest {
 protected:
  void TearDown() override {
    if (fifo_ >= 0) ::close(fifo_);
    ScreenTest::TearDown();
  }

  // The program under a shell that keeps the terminal's mode before and after the run and the
  // run's exit status; the program's own process id goes to the file "pid".
  void startWatched(PtyScreen::Start start = PtyScreen::Start::sessionLeader) {
    startInShell(
        "ulimit -c 0; stty -g >before; sh -c 'echo $$ >pid; exec \"$BIN\"'; echo $? >status; "
        "stty -g >after",
        {}, start);
  }
  pid_t programPid() {
    std::string text;
    within([&] {
      text = dir_.read("pid");
      return !text.empty() && text.back() == '\n';
    });
    return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
  }

  // Listing 1 is a FIFO that holds the three lines and never ends: the pass reads them, reports
  // them and waits for more.
  void makeSlowListing() {
    const std::string path = (dir_.path() / "mine.lst").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    fifo_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);  // a writer that never goes away
    ASSERT_GE(fifo_, 0);
    ASSERT_EQ(::write(fifo_, kListedLines.data(), kListedLines.size()),
              static_cast<ssize_t>(kListedLines.size()));
    dir_.write("board.lst", "ZZZ.GIF\r\n");
  }
  // Every byte written to the slow listing has been read.
  bool slowListingDrained() const {
    return within([&] {
      int waiting = -1;
      return ioctl(fifo_, FIONREAD, &waiting) == 0 && waiting == 0;
    });
  }

  bool keyPromptShown() {
    return screen().waitFor([&] { return screen().rowShowing(kKeyPrompt) != 0; });
  }

  // The shell has run to its end: the status it saw and the mode after equal to the one before.
  void expectEndedWithStatus(int status) {
    ASSERT_EQ(screen().waitForExit(), 0) << screen().dump();
    ASSERT_TRUE(dir_.holds("after")) << screen().dump();
    EXPECT_EQ(dir_.read("status"), std::to_string(status) + "\n") << screen().dump();
    EXPECT_FALSE(dir_.read("before").empty());
    EXPECT_EQ(dir_.read("after"), dir_.read("before"));
  }

  int fifo_ = -1;
};

enum class Moment { atAPrompt, inAPassWaitingForAListing, inTheKeyPrompt };

struct SignalCase {
  const char* name;
  int signal;
  Moment moment;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

std::vector<SignalCase> signalCases() {
  const std::pair<const char*, int> signals[] = {
      {"Hup", SIGHUP}, {"Int", SIGINT}, {"Quit", SIGQUIT}, {"Term", SIGTERM}, {"Usr1", SIGUSR1}};
  const std::pair<const char*, Moment> moments[] = {
      {"AtAPrompt", Moment::atAPrompt},
      {"InAPassWaitingForAListing", Moment::inAPassWaitingForAListing},
      {"InTheKeyPrompt", Moment::inTheKeyPrompt},
  };
  static std::vector<std::string> names;  // the cases point into it
  names.reserve(std::size(signals) * std::size(moments));
  std::vector<SignalCase> cases;
  for (const auto& [signalName, signal] : signals) {
    for (const auto& [momentName, moment] : moments) {
      names.push_back(std::string(signalName) + momentName);
      cases.push_back({names.back().c_str(), signal, moment});
    }
  }
  return cases;
}

// Started under nohup or as a background job, a test ignores SIGHUP, SIGINT and SIGQUIT: what it
// starts on the terminal, as the first program or as a job, has nothing ignored or blocked.
TEST_F(SignalTest, WhatATestStartsTakesTheSignalsOfAShellWhateverTheTestHas) {
  const SignalsOfABackgroundJob background;
  for (const PtyScreen::Start start : {PtyScreen::Start::sessionLeader, PtyScreen::Start::job}) {
    SCOPED_TRACE(start == PtyScreen::Start::job ? "as a job" : "as the first program");
    screen_ = std::make_unique<PtyScreen>(
        std::vector<std::string>{"/bin/grep", "^Sig[IB]", "/proc/self/status"}, dir_.path(),
        std::vector<std::string>{}, TerminalSetup{}, start);
    ASSERT_EQ(screen().waitForExit(), 0) << screen().dump();
    EXPECT_THAT(ignoredAndBlockedMasks(screen().row(1) + "\n" + screen().row(2)),
                ::testing::MatchesRegex("SigIgn 0+, SigBlk 0+"));
  }
}

class EndingSignalTest : public SignalTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EndingSignalTest, EndsTheRunCleanlyWithStatus128PlusN) {
  const SignalCase& c = GetParam();
  if (c.moment == Moment::inAPassWaitingForAListing) {
    makeSlowListing();
    ASSERT_FALSE(HasFatalFailure());
  } else if (c.moment == Moment::inTheKeyPrompt) {
    // The line after the three is too long for a listing: an illegal function call, then the
    // key prompt.
    dir_.write("mine.lst", std::string(kListedLines) + std::string(33000, 'X'));
    dir_.write("board.lst", "ZZZ.GIF\r\n");
  }
  startWatched();
  const pid_t program = programPid();
  ASSERT_GT(program, 0);
  switch (c.moment) {
    case Moment::atAPrompt:
      ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
      screen().send("abc");
      ASSERT_TRUE(promptWaits(11, kPrompt1, "abc")) << screen().dump();
      break;
    case Moment::inAPassWaitingForAListing:
      typeBothNames("mine.lst", "board.lst");
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_TRUE(slowListingDrained()) << screen().dump();
      break;
    case Moment::inTheKeyPrompt:
      typeBothNames("mine.lst", "board.lst");
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_TRUE(keyPromptShown()) << screen().dump();
      break;
  }
  ASSERT_EQ(::kill(program, c.signal), 0);

  expectEndedWithStatus(128 + c.signal);
  EXPECT_TRUE(screen().cursor().visible) << screen().dump();
  EXPECT_EQ(screen().keypadMode(), PtyScreen::KeypadMode::usual);
  if (c.moment == Moment::atAPrompt) {
    EXPECT_FALSE(dir_.holds("UL.DAT"));
  } else {
    EXPECT_EQ(dir_.read("UL.DAT"), kListedLines);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, ::testing::ValuesIn(signalCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Crash signals sent from outside, which the handler of a crash sees as it sees a fault (the
// address sanitizer takes over neither).
class CrashTest : public SignalTest, public ::testing::WithParamInterface<int> {};

TEST_P(CrashTest, GivesTheTerminalBackBeforeItTakesItsCourse) {
  startWatched();
  const pid_t program = programPid();
  ASSERT_GT(program, 0);
  ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
  ASSERT_EQ(screen().keypadMode(), PtyScreen::KeypadMode::transmit);
  ASSERT_EQ(::kill(program, GetParam()), 0);

  expectEndedWithStatus(128 + GetParam());
  EXPECT_TRUE(screen().cursor().visible) << screen().dump();
  EXPECT_EQ(screen().keypadMode(), PtyScreen::KeypadMode::usual);
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashTest, ::testing::Values(SIGABRT, SIGILL),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

// Both standard streams redirected, so the terminal is not the program's: Ctrl-C typed there
// is SIGINT, and the run still ends through its ending with nothing printed or reported lost.
TEST_F(SignalTest, CtrlCOnATerminalThatTheProgramDoesNotOwnEndsItCleanly) {
  makeSlowListing();
  ASSERT_FALSE(HasFatalFailure());
  dir_.write("names", "mine.lst\rboard.lst\r");
  // The shell's own trap keeps it running to record the status; the program gets SIGINT as is.
  startInShell(
      "trap : INT; ulimit -c 0; stty -g >before; "
      "sh -c 'echo $$ >pid; exec \"$BIN\" <names >shown'; echo $? >status; "
      "stty -g >after");
  ASSERT_GT(programPid(), 0);
  ASSERT_TRUE(slowListingDrained()) << screen().dump();
  screen().send("\x03");

  expectEndedWithStatus(128 + SIGINT);
  EXPECT_EQ(dir_.read("UL.DAT"), kListedLines);
  const std::string shown = dir_.read("shown");
  EXPECT_NE(shown.find("board.lst\r\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find(std::string(kAnnouncement3) + "\r\n"), std::string::npos) << shown;
}

// Lines of 500 bytes, none of them in the board's listing: more upload report and more
// redirected output than a pipe holds.
std::string longLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    const std::string name = "A" + std::to_string(1000 + i) + ".GIF";
    lines += name + std::string(500 - name.size(), '-') + "\r\n";
  }
  return lines;
}

enum class Untaken { heldTerminal, standardOutputPipe, reportFifo, reportFifoOutputToAFile };

struct UntakenCase {
  const char* name;
  Untaken where;
};
void PrintTo(const UntakenCase& c, std::ostream* os) { *os << c.name; }

const UntakenCase kUntaken[] = {
    {"ATerminalWhoseOutputIsHeld", Untaken::heldTerminal},
    {"AStandardOutputPipeNobodyReads", Untaken::standardOutputPipe},
    {"AReportFifoNobodyReads", Untaken::reportFifo},
    // The patience runs out at the report: the ending still writes out what the run printed.
    {"AReportFifoNobodyReadsWithOutputToAFile", Untaken::reportFifoOutputToAFile},
};

class UntakenOutputTest : public SignalTest, public ::testing::WithParamInterface<UntakenCase> {
 protected:
  void TearDown() override {
    if (reader_ >= 0) ::close(reader_);
    SignalTest::TearDown();
  }
  // A FIFO whose reader is there but never reads.
  void makeUndrainedFifo(const std::string& name) {
    const std::string path = (dir_.path() / name).string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader_, 0);
  }
  // Within a page of its capacity, where writes no longer fit (each takes a page of its own
  // once the last has too little room). The terminal is read meanwhile, so that the FIFO is
  // what the program waits for.
  bool fifoFull() {
    const int capacity = fcntl(reader_, F_GETPIPE_SZ) - 4096;
    return screen().waitFor([&] {
      int waiting = 0;
      return ioctl(reader_, FIONREAD, &waiting) == 0 && waiting >= capacity;
    });
  }

  // What the FIFO holds once its writer has gone.
  std::string drainedFifo() const {
    std::string held;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader_, buffer, sizeof buffer)) > 0;) {
      held.append(buffer, static_cast<std::size_t>(n));
    }
    return held;
  }

  int reader_ = -1;
};

// Whatever output is not taken, an ending signal ends the run within a second by that signal,
// the terminal's mode as found, the upload report holding whole lines only.
TEST_P(UntakenOutputTest, AnEndingSignalStillEndsTheRunWithinASecond) {
  const UntakenCase& c = GetParam();
  const std::string mine = longLines(2000);
  dir_.write("mine.lst", mine);
  dir_.write("board.lst", "ZZZ.GIF\r\n");
  if (c.where == Untaken::standardOutputPipe || c.where == Untaken::reportFifoOutputToAFile) {
    makeUndrainedFifo(c.where == Untaken::standardOutputPipe ? "shown" : "UL.DAT");
    dir_.write("names", "mine.lst\rboard.lst\r");
    startInShell(
        "ulimit -c 0; stty -g >before; sh -c 'echo $$ >pid; exec \"$BIN\" <names >shown'; "
        "echo $? >status; stty -g >after");
  } else {
    if (c.where == Untaken::reportFifo) makeUndrainedFifo("UL.DAT");
    startWatched();
  }
  ASSERT_FALSE(HasFatalFailure());
  const pid_t program = programPid();
  ASSERT_GT(program, 0);
  switch (c.where) {
    case Untaken::heldTerminal:
      ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
      screen().holdOutput();
      screen().send("abc");  // its echo finds no room
      break;
    case Untaken::standardOutputPipe:
    case Untaken::reportFifoOutputToAFile: ASSERT_TRUE(fifoFull()); break;
    case Untaken::reportFifo:
      typeBothNames("mine.lst", "board.lst");
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_TRUE(fifoFull());
      break;
  }

  const auto signalled = Clock::now();
  ASSERT_EQ(::kill(program, SIGTERM), 0);
  ASSERT_TRUE(within([&] {
    const char state = stateOf(program);
    return state == '\0' || state == 'Z';
  }));
  EXPECT_LT(Clock::now() - signalled, std::chrono::seconds{1});
  screen().letOutputGo();
  expectEndedWithStatus(128 + SIGTERM);
  if (c.where == Untaken::standardOutputPipe) {
    const std::string report = dir_.read("UL.DAT");
    EXPECT_TRUE(mine.starts_with(report));
    EXPECT_TRUE(report.empty() || report.ends_with("\r\n"));
  }
  if (c.where == Untaken::reportFifoOutputToAFile) {
    // The output holds the progress row of the last whole line that the report took.
    const std::string report = drainedFifo();
    const std::size_t end = report.rfind("\r\n");
    ASSERT_TRUE(end != std::string::npos && end > 0) << report.size() << " bytes in the report";
    const std::size_t before = report.rfind("\r\n", end - 1);
    const std::size_t start = before == std::string::npos ? 0 : before + 2;
    const std::string lastRow = report.substr(start, 5) + std::string(9, ' ') + "ZZZ\r\n";
    const std::string shown = dir_.read("shown");
    EXPECT_NE(shown.find(lastRow), std::string::npos)
        << "no row \"" << lastRow << "\" in the " << shown.size() << " bytes of output";
  }
}

INSTANTIATE_TEST_SUITE_P(Untaken, UntakenOutputTest, ::testing::ValuesIn(kUntaken),
                         [](const auto& param) { return std::string(param.param.name); });

// A held terminal that the program may not open again (it runs under another user's id), so
// that its drawing blocks in the kernel: an ending signal still ends the run within the output's
// patience, and a second one, once the run has taken the first, at once.
TEST_F(SignalTest, OnAHeldTerminalItMayNotOpenAgainTheEndingStaysInTime) {
  if (::getuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv")) {
    GTEST_SKIP() << "needs root and setpriv to run the program under another user's id";
  }
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "a second signal 100 ms after the first" : "one signal");
    for (const char* name : {"pid", "after", "status"}) std::filesystem::remove(dir_.path() / name);
    startInShell(
        "ulimit -c 0; stty -g >before; sh -c 'echo $$ >pid; exec setpriv --reuid=65534 "
        "--regid=65534 --clear-groups \"$BIN\"'; echo $? >status; stty -g >after");
    const pid_t program = programPid();
    ASSERT_GT(program, 0);
    ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
    screen().holdOutput();
    screen().send("abc");  // its echo finds no room
    ::poll(nullptr, 0, 100);
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    auto signalled = Clock::now();
    if (second) {
      ::poll(nullptr, 0, 100);
      signalled = Clock::now();
      ASSERT_EQ(::kill(program, SIGHUP), 0);
    }
    ASSERT_TRUE(within([&] {
      const char state = stateOf(program);
      return state == '\0' || state == 'Z';
    }));
    EXPECT_LT(Clock::now() - signalled, std::chrono::milliseconds{second ? 150 : 600});
    screen().letOutputGo();
    expectEndedWithStatus(128 + SIGTERM);
  }
}

// From the first instruction on, at every moment of the start (the answers to the cursor-shape
// query awaited: nothing reads the terminal, so none come), a signal ends the run by itself.
TEST_F(SignalTest, ASignalAtAnyMomentOfTheStartEndsTheRunByIt) {
  for (const int delay : {0, 1, 3, 10, 30, 60, 100, 150}) {
    SCOPED_TRACE("after " + std::to_string(delay) + " ms");
    for (const char* name : {"pid", "after", "status"}) std::filesystem::remove(dir_.path() / name);
    startWatched();
    const pid_t program = programPid();
    ASSERT_GT(program, 0);
    ::poll(nullptr, 0, delay);
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    expectEndedWithStatus(128 + SIGTERM);
    EXPECT_EQ(screen().dump().find("terminate called"), std::string::npos) << screen().dump();
  }
}

struct StopCase {
  const char* name;
  int signal;  // the stop
  bool resizedMeanwhile;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

const StopCase kStops[] = {
    // The program sees SIGTSTP and gives the terminal back itself.
    {"Tstp", SIGTSTP, false},
    // SIGSTOP cannot be seen: the shell takes the terminal back, as a shell does for its stopped
    // job, and the window is resized before the program is continued.
    {"StopAndResize", SIGSTOP, true},
};

class StopTest : public SignalTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, ContinuedTheProgramTakesTheTerminalAgainAndRepaints) {
  const StopCase& c = GetParam();
  writeExampleListings();
  startWatched(PtyScreen::Start::job);
  const pid_t program = programPid();
  ASSERT_GT(program, 0);
  ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen().dump();
  screen().send("mine");
  ASSERT_TRUE(promptWaits(11, kPrompt1, "mine")) << screen().dump();

  ASSERT_EQ(::kill(program, c.signal), 0);
  ASSERT_TRUE(within([&] { return stateOf(program) == 'T'; })) << "not stopped";
  const termios shellMode = modeOf(dir_.read("before"));
  if (c.signal == SIGTSTP) {
    // Given back as at start: the shell's mode, the cursor shown below the program's text.
    ASSERT_TRUE(screen().waitFor([&] {
      const CursorState cursor = screen().cursor();
      return cursor.visible && cursor.row == 12 && cursor.column == 1;
    })) << screen().dump();
    EXPECT_TRUE(sameMode(screen().mode(), shellMode));
    EXPECT_EQ(screen().keypadMode(), PtyScreen::KeypadMode::usual);
  } else {
    screen().setMode(shellMode);
  }
  screen().showFromElsewhere("\x1b[H\x1b[2J[1]+  Stopped\r\n$ fg\r\n");
  if (c.resizedMeanwhile) screen().resize(30, 100);

  ASSERT_EQ(::kill(program, SIGCONT), 0);
  // The whole screen again, and the keyboard in the program's mode: Enter ends the name and
  // nothing typed is shown twice.
  ASSERT_TRUE(screen().waitFor([&] {
    return screen().row(3) == bannerLine(1) && screen().row(7) == bannerLine(5) &&
           screen().row(9) == kWarning && screen().row(1).empty();
  })) << screen().dump();
  ASSERT_TRUE(promptWaits(11, kPrompt1, "mine")) << screen().dump();
  EXPECT_EQ(screen().mode().c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(screen().keypadMode(), PtyScreen::KeypadMode::transmit);
  screen().send(".lst\r");
  ASSERT_TRUE(promptWaits(12, kPrompt2)) << screen().dump();
  EXPECT_EQ(screen().row(11), promptRow(kPrompt1, "mine.lst"));
  screen().send("board.lst\r");

  expectEndedWithStatus(0);
  WorkedExample::expectReports(dir_);
}

INSTANTIATE_TEST_SUITE_P(Stops, StopTest, ::testing::ValuesIn(kStops),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace twolist
