#include "runtime/frame/run_time_frame.h"

#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "runtime/errors/run_time_error.h"
#include "runtime/frame/error_report.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/screen_text.h"

namespace twolist {
namespace {

TEST(ErrorReportTest, HasTheExactBytes) {
  EXPECT_EQ(errorReport(kFileNotFound, 0x0108),
            "\r\nFile not found in module TWOLIST  at address 0F5E:0108\r\n");
  EXPECT_EQ(errorReport(kDiskFull, 0xABCD),
            "\r\nDisk full in module TWOLIST  at address 0F5E:ABCD\r\n");
  // A number without a text of its own.
  EXPECT_EQ(errorReport(99, 0x0001),
            "\r\nUnprintable error in module TWOLIST  at address 0F5E:0001\r\n");
}

// The frame over fake devices. The fixture is one; a table test makes a fresh one for each row.
struct FramedFakes {
  fakes::FakeDisplay display;
  fakes::FakeKeyboard keyboard;
  fakes::FakeStreams streams;
  fakes::FakeSystem system;
  Console console{display, keyboard, streams};
  RunTimeFrame frame{console, system, streams};
};

class RunTimeFrameTest : public testing::Test, protected FramedFakes {
 protected:
  void redirect() {
    streams.outputConsole = false;
    streams.inputConsole = false;
  }
  int run(const std::function<void()>& mainRoutine) {
    frame.registerEndingStep([this] {
      ++endingSteps;
      if (!closeFailures.empty()) {
        const ErrorNumber n = closeFailures.front();
        closeFailures.erase(closeFailures.begin());
        raiseError(n);
      }
    });
    return frame.startProgram(mainRoutine);
  }

  int endingSteps = 0;
  std::vector<ErrorNumber> closeFailures;
};

TEST_F(RunTimeFrameTest, NormalEndRunsTheEndingAndExitsZero) {
  redirect();
  // The display learns its shape at start only once the keyboard is raw: its answers are read.
  display.whenOpened = [this] { EXPECT_EQ(system.switchedOff, 1); };
  const int status = run([] {
    atStep(0x0410);
    endProgram();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(frame.endingNumber(), 0);
  EXPECT_EQ(endingSteps, 1);
  EXPECT_EQ(streams.output, "");
  EXPECT_EQ(system.switchedOff, 1);
  EXPECT_EQ(system.restored, 1);
  EXPECT_EQ(display.opens, 1);
  EXPECT_TRUE(display.closed);
}

TEST_F(RunTimeFrameTest, RunTimeErrorWritesTheReportAndExitsWithItsNumber) {
  redirect();
  const int status = run([] {
    atStep(0x0114);
    raiseError(kFileNotFound);
  });
  EXPECT_EQ(status, kFileNotFound);
  EXPECT_EQ(frame.endingNumber(), 0x1035);
  EXPECT_EQ(streams.output, errorReport(kFileNotFound, 0x0114));  // no key prompt when redirected
  EXPECT_EQ(keyboard.keysRead, 0);
  EXPECT_EQ(system.restored, 1);
}

TEST_F(RunTimeFrameTest, KeyPromptWaitsForAKeyWhenScreenAndKeyboardAreTheTerminal) {
  keyboard.type("x");  // typed ahead: discarded
  keyboard.pause();
  keyboard.type("y");  // the answer
  const int status = run([this] {
    console.clearScreen();
    console.locate(18, 1);
    atStep(0x0108);
    raiseError(kFileNotFound);
  });
  EXPECT_EQ(status, kFileNotFound);
  EXPECT_EQ(keyboard.keysRead, 1);
  EXPECT_EQ(keyboard.discards, 1);
  EXPECT_TRUE(keyboard.keys.empty());
  EXPECT_EQ(system.pauses, 1);
  EXPECT_EQ(rowText(console.cells(), 19), "File not found in module TWOLIST  at address 0F5E:0108");
  EXPECT_EQ(rowText(console.cells(), 21), "Hit any key to return to system");
  EXPECT_EQ(console.row(), 22);
  EXPECT_EQ(console.column(), 1);
  EXPECT_EQ(streams.output, "");
}

// With input redirected no key can answer the prompt, though the screen shows the run.
TEST_F(RunTimeFrameTest, NoKeyPromptWhenInputIsRedirected) {
  streams.inputConsole = false;
  keyboard.type("y");
  const int status = run([] {
    atStep(0x0108);
    raiseError(kFileNotFound);
  });
  EXPECT_EQ(status, kFileNotFound);
  EXPECT_EQ(system.pauses, 0);
  EXPECT_EQ(keyboard.keysRead, 0);
  EXPECT_EQ(rowText(console.cells(), 2), "File not found in module TWOLIST  at address 0F5E:0108");
  EXPECT_EQ(rowText(console.cells(), 4), "");
}

// An ending on the bottom row writes its texts on row 25 and scrolls the whole screen; the key
// labels are gone first, so none of them stays beside the texts.
TEST_F(RunTimeFrameTest, TheKeyLineIsSwitchedOffBeforeTheEndingsTexts) {
  for (const bool byBreak : {false, true}) {
    SCOPED_TRACE(byBreak ? "break" : "error");
    FramedFakes fresh;
    Console& c = fresh.console;
    fresh.keyboard.type(byBreak ? "\x14\r\x03" : "\x14\r");  // Ctrl-T: the key line on
    fresh.keyboard.pause();
    fresh.keyboard.type("y");  // the key prompt's key
    fresh.frame.startProgram([&c, byBreak] {
      c.clearScreen();
      c.locate(24, 1);
      c.inputItem("");  // a line end on row 24: the window scrolls, the cursor stays there
      atStep(0x0108);
      if (!byBreak) raiseError(kFileNotFound);
      c.inputItem("");
    });
    for (int row = 1; row <= host::kScreenRows; ++row) {
      const std::string text = rowText(c.cells(), row);
      EXPECT_EQ(text.find("9       10"), std::string::npos) << "row " << row << ": " << text;
    }
  }
}

TEST_F(RunTimeFrameTest, BreakWritesItsWordAndExits130) {
  streams.outputConsole = false;  // the words go to standard output; the key prompt is skipped
  keyboard.type("abc\x03");
  const int status = run([this] { console.inputItem("P:"); });
  EXPECT_EQ(status, RunTimeFrame::kBreakStatus);
  EXPECT_EQ(frame.endingNumber(), 0x800D);
  EXPECT_EQ(streams.output, "P:? *Break*");
  EXPECT_GE(keyboard.discards, 1);
}

TEST_F(RunTimeFrameTest, FailingEndingStepsAreReportedAndTheFirstErrorDecides) {
  redirect();
  closeFailures = {kDiskFull, kPathFileAccessError};
  const int status = run([] {
    atStep(0x0168);
    raiseError(kFileNotFound);
  });
  EXPECT_EQ(status, kFileNotFound);
  EXPECT_EQ(endingSteps, 3);  // the steps begin again after each failure
  EXPECT_EQ(streams.output, errorReport(kFileNotFound, 0x0168) + errorReport(kDiskFull, 0x0168) +
                                errorReport(kPathFileAccessError, 0x0168));
}

TEST_F(RunTimeFrameTest, NormalEndWhoseClosingFailsIsNotASuccess) {
  redirect();
  closeFailures = {kDiskFull};
  const int status = run([] {
    atStep(0x0410);
    endProgram();
  });
  EXPECT_EQ(status, kDiskFull);
  EXPECT_EQ(streams.output, errorReport(kDiskFull, 0x0410));
}

// A signal from outside ends the run as an ending does, wherever it comes: the steps run (again,
// when one was cut short), no key is awaited, the console and the terminal mode are put back.
TEST_F(RunTimeFrameTest, ASignalEndsTheRunThroughTheEnding) {
  enum class Moment { displayOpens, mainRoutine, endingStep, keyPromptPause };
  struct Row {
    const char* name;
    Moment moment;
    int endingSteps;
    std::string output;  // written to the redirected output, or (the key prompt) to the screen
  };
  const Row rows[] = {
      {"while the display opens (its answers awaited)", Moment::displayOpens, 1, ""},
      {"in the main routine", Moment::mainRoutine, 1, ""},
      {"in an ending step after an error", Moment::endingStep, 2,
       errorReport(kFileNotFound, 0x0108)},
      {"in the key prompt's pause", Moment::keyPromptPause, 1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FramedFakes fresh;
    fresh.streams.outputConsole = fresh.streams.inputConsole = row.moment == Moment::keyPromptPause;
    fresh.system.signalInPause = row.moment == Moment::keyPromptPause ? SIGHUP : 0;
    if (row.moment == Moment::displayOpens) {
      fresh.display.whenOpened = [] { throw host::EndingSignal{SIGHUP}; };
    }
    int steps = 0;
    fresh.frame.registerEndingStep([&] {
      if (++steps == 1 && row.moment == Moment::endingStep) throw host::EndingSignal{SIGHUP};
    });
    const int status = fresh.frame.startProgram([&] {
      atStep(0x0108);
      if (row.moment == Moment::mainRoutine) throw host::EndingSignal{SIGHUP};
      raiseError(kFileNotFound);
    });
    EXPECT_EQ(status, 128 + SIGHUP);
    EXPECT_EQ(steps, row.endingSteps);
    EXPECT_EQ(fresh.streams.output, row.output);
    EXPECT_EQ(fresh.keyboard.keysRead, 0);
    EXPECT_TRUE(fresh.display.closed);
    EXPECT_EQ(fresh.system.restored, 1);
  }
}

TEST_F(RunTimeFrameTest, AnEscapingBadAllocIsOutOfMemory) {
  redirect();
  const int status = run([] {
    atStep(0x012C);
    throw std::bad_alloc();
  });
  EXPECT_EQ(status, kOutOfMemory);
  EXPECT_EQ(streams.output, errorReport(kOutOfMemory, 0x012C));
  EXPECT_EQ(endingSteps, 1);
}

// Memory that runs out while the display opens, or again while the report of the first is
// written, still ends the run as error 7 with the terminal given back.
TEST_F(RunTimeFrameTest, RunningOutOfMemoryAtAnyMomentIsErrorSeven) {
  struct Row {
    const char* name;
    bool whileOpening;
    int reportFailures;  // the writes of the report that run out of memory too
    bool reported;
  };
  const Row rows[] = {
      {"while the display opens", true, 0, true},
      {"again while its report is written", false, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FramedFakes fresh;
    fresh.streams.outputConsole = fresh.streams.inputConsole = false;
    if (row.whileOpening) fresh.display.whenOpened = [] { throw std::bad_alloc(); };
    int failures = row.reportFailures;
    fresh.streams.beforeWrite = [&] {
      if (failures > 0) {
        --failures;
        throw std::bad_alloc();
      }
    };
    int steps = 0;
    fresh.frame.registerEndingStep([&] { ++steps; });
    const int status = fresh.frame.startProgram([] {
      atStep(0x012C);
      throw std::bad_alloc();
    });
    EXPECT_EQ(status, kOutOfMemory);
    EXPECT_EQ(fresh.streams.output,
              row.reported ? errorReport(kOutOfMemory, currentCallSite) : std::string());
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(fresh.display.closed);
    EXPECT_EQ(fresh.system.restored, 1);
  }
}

// Memory that runs out in the key prompt or in the closing, which gives the terminal back: the
// report of error 7 is shown, then the key prompt (on the terminal) and the closing come again.
TEST_F(RunTimeFrameTest, RunningOutInThePromptOrTheClosingIsReportedBeforeTheTerminalIsBack) {
  struct Row {
    const char* name;
    bool onTerminal;
    bool inPrompt;       // else in the closing
    ErrorNumber ending;  // 0: a normal end
    int status;
    int keysRead;
  };
  const Row rows[] = {
      {"closing after a normal end, on the terminal", true, false, ErrorNumber{}, kOutOfMemory, 1},
      {"closing after a normal end, redirected", false, false, ErrorNumber{}, kOutOfMemory, 0},
      {"closing after an error", true, false, kFileNotFound, kFileNotFound, 2},
      {"key prompt after an error", true, true, kFileNotFound, kFileNotFound, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FramedFakes fresh;
    fresh.streams.outputConsole = fresh.streams.inputConsole = row.onTerminal;
    for (const char* key : {"y", "z"}) {  // one for each prompt, none typed ahead
      fresh.keyboard.pause();
      fresh.keyboard.type(key);
    }
    bool ranOut = false;
    const auto runOutOnce = [&ranOut] {
      if (!std::exchange(ranOut, true)) throw std::bad_alloc();
    };
    (row.inPrompt ? fresh.system.whenPaused : fresh.display.whenClosing) = runOutOnce;
    const int status = fresh.frame.startProgram([&] {
      fresh.console.clearScreen();
      atStep(0x0108);
      if (row.ending != ErrorNumber{}) raiseError(row.ending);
    });
    EXPECT_EQ(status, row.status);
    EXPECT_TRUE(fresh.display.closed);
    EXPECT_EQ(fresh.system.restored, 1);
    EXPECT_EQ(fresh.keyboard.keysRead, row.keysRead);
    const std::string report = "Out of memory in module TWOLIST  at address 0F5E:0108";
    if (!row.onTerminal) {
      EXPECT_EQ(fresh.streams.output, errorReport(kOutOfMemory, 0x0108));
      continue;
    }
    // The report, an empty row and the key prompt, below what came before.
    const int reportRow = row.ending == ErrorNumber{} ? 2 : row.inPrompt ? 5 : 6;
    EXPECT_EQ(rowText(fresh.console.cells(), reportRow), report);
    EXPECT_EQ(rowText(fresh.console.cells(), reportRow + 2), "Hit any key to return to system");
  }
}

// Any other exception is a fault of the program: it leaves with the terminal given back and
// nothing else done, so that it ends the process as a crash does.
TEST_F(RunTimeFrameTest, AnyOtherEscapingExceptionGivesTheTerminalBackAndLeaves) {
  EXPECT_THROW(run([] { throw std::logic_error("a fault"); }), std::logic_error);
  EXPECT_EQ(endingSteps, 0);
  EXPECT_TRUE(display.closed);
  EXPECT_EQ(system.restored, 1);
  EXPECT_EQ(keyboard.keysRead, 0);
}

TEST_F(RunTimeFrameTest, SystemVersionIsChecked) {
  struct Row {
    host::SystemVersion version;
    int status;
    const char* output;
    int switchedOff;
  };
  const Row rows[] = {
      {{1, 99}, 1, "", 0},
      {{2, 0}, 1, "\r\nRequires DOS 2.10 or later\r\n", 0},
      {{2, 10}, 0, "", 1},
  };
  for (const Row& row : rows) {
    FramedFakes fresh;
    fresh.system.reported = row.version;
    bool ran = false;
    const int status = fresh.frame.startProgram([&ran] {
      ran = true;
      endProgram();
    });
    EXPECT_EQ(status, row.status) << row.version.major << "." << row.version.minor;
    EXPECT_EQ(fresh.streams.output, row.output);
    EXPECT_EQ(ran, row.status == 0);
    EXPECT_EQ(fresh.system.switchedOff, row.switchedOff);
    EXPECT_EQ(fresh.system.restored, row.switchedOff);
    EXPECT_EQ(fresh.display.opens, row.switchedOff);
    EXPECT_EQ(fresh.keyboard.keysRead, 0);
  }
}

}  // namespace
}  // namespace twolist
