#pragma once
// The whole program run over the fake terminal and an in-memory drive C (or a given file
// system): the two names are typed at the prompts, and the reports are read back from it. The
// display records every progress row that was shown, in order.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/main_routine.h"
#include "app/warnings.h"
#include "runtime/channels/channel_table.h"
#include "runtime/console/console.h"
#include "runtime/frame/error_report.h"
#include "runtime/frame/run_time_frame.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/screen_text.h"

namespace twolist {

// A progress row as shown: key1 from column 2 and key2 from column 15, or key2 alone (common).
inline std::string progressRow(std::string_view key1, std::string_view key2) {
  std::string text(1, ' ');
  text += key1;
  text.resize(14, ' ');
  text += key2;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
inline std::string progressRow(std::string_view key2) {
  std::string text(1, ' ');
  text += key2;
  return text;
}

// A display that draws at every change: before each it has the Console print the row it keeps
// for later, so that it sees every progress row the passes print. The row as it stands after
// each such printing is one progress row that was shown whole. With drawsAtEveryChange off it
// never asks: the Console then prints a row only when it must.
class ProgressRecordingDisplay final : public host::Display {
 public:
  void open() override {}
  void changed(const host::ScreenCells& cells, const host::CursorView&) override {
    // A completion message is the longer row 23; the closing lines scroll it away.
    if (const std::string completions = rowText(cells, 23); completions.size() > completions_) {
      completions_ = completions.size();
      atCompletion.push_back(rowText(cells, 20));
    }
    if (updating_) {
      shown.push_back(rowText(cells, 20));
      return;
    }
    if (!drawsAtEveryChange) return;
    updating_ = true;
    if (update_) update_();
    updating_ = false;
  }
  void updateBeforeDrawing(Update update) override { update_ = std::move(update); }
  void flush(const host::ScreenCells&, const host::CursorView&) override {}
  void bell() override {}
  void close(const host::ScreenCells&, const host::CursorView&) override {}

  bool drawsAtEveryChange = true;
  std::vector<std::string> shown;
  std::vector<std::string> atCompletion;  // row 20 as each completion message appeared

 private:
  Update update_;
  bool updating_ = false;
  std::size_t completions_ = 0;
};

// The drive C directory of a run, by file name.
struct Directory {
  void write(const std::string& name, std::string_view bytes) {
    files.addFile(name, std::string(bytes));
  }
  bool holds(const std::string& name) const { return files.exists(name); }
  // The whole file; empty when it does not exist (use holds() to tell the two apart).
  std::string read(const std::string& name) const {
    return files.exists(name) ? files.content(name) : std::string();
  }

  fakes::FakeFileSystem files;
};

class ProgramRun {
 public:
  ProgramRun() {
    streams.outputConsole = true;
    streams.inputConsole = true;
  }

  // Types both names and runs the program to its end, on `files` when given; the exit status.
  int run(std::string_view name1, std::string_view name2, host::FileSystem* files = nullptr) {
    keyboard.type(name1);
    keyboard.type("\r");
    keyboard.type(name2);
    keyboard.type("\r");
    keyboard.pause();    // the key prompt discards what was typed before it
    keyboard.type(" ");  // and waits for this key
    return start(files);
  }

  // Runs the program with standard input redirected from `input` (the names, each ended by CR),
  // on `files` when given; the exit status.
  int runWithInput(std::string_view input, host::FileSystem* files = nullptr) {
    streams.inputConsole = false;
    streams.input = input;
    return start(files);
  }

  // The two listings under the names ONE.LST and TWO.LST; runs the program on them.
  int runOn(std::string_view listing1, std::string_view listing2) {
    dir.write("ONE.LST", listing1);
    dir.write("TWO.LST", listing2);
    return run("ONE.LST", "TWO.LST");
  }

  std::string report(const std::string& name) const { return dir.read(name); }

  // Whether standard output, redirected, ends with the report of error at callSite.
  testing::AssertionResult outputEndsWithReport(int error, std::uint16_t callSite) const {
    const std::string report = errorReport(error, callSite);
    if (streams.output.ends_with(report)) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "the output does not end with " << testing::PrintToString(report) << ": "
           << testing::PrintToString(streams.output);
  }

  Directory dir;
  ProgressRecordingDisplay display;
  fakes::FakeKeyboard keyboard;
  fakes::FakeStreams streams;
  fakes::FakeSystem system;
  Console console{display, keyboard, streams};
  // The handles of drive C that the run left open once it had ended.
  std::size_t handlesOpenAtEnd = 0;
  std::vector<std::string> given;  // the names given ahead, as on the command line
  RunFindings findings;
  std::vector<std::string> warnings;  // said after the run

 private:
  int start(host::FileSystem* files) {
    if (files == nullptr) files = &dir.files;
    ChannelTable channels(*files);
    RunTimeFrame frame(console, system, streams);
    frame.registerEndingStep([&channels] { channels.closeAllChannels(); });
    const int status = frame.startProgram([&] { mainRoutine(console, channels, given, findings); });
    handlesOpenAtEnd = dir.files.openHandles();  // before the table lets go of what is left
    warnings = warningsAfterRun(findings, frame.endingNumber(), *files);
    return status;
  }
};

// Lines joined with CR LF after each, as a listing or a report holds them.
inline std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace twolist
