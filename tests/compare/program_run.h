#pragma once
// The whole program run over the fake terminal, on real files: a scratch directory stands as
// drive C (or a given file system does), the two names are typed at the prompts, and the reports
// are read back from it. The display records every progress row that was shown, in order.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/main_routine.h"
#include "runtime/channels/channel_table.h"
#include "runtime/console/console.h"
#include "runtime/errors/run_time_frame.h"
#include "runtime/host/posix_file_system.h"
#include "tests/fakes/fake_terminal.h"
#include "tests/screen/scratch_directory.h"

namespace twolist {

inline std::string rowText(const host::ScreenCells& cells, int row) {
  std::string text;
  for (int column = 1; column <= host::kScreenColumns; ++column) {
    text += static_cast<char>(cells.at(row, column));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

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

// Row 20 is blanked before every progress row, so the row as it stood just before each blanking
// is one progress row that was shown whole.
class ProgressRecordingDisplay final : public host::Display {
 public:
  void changed(const host::ScreenCells& cells, const host::CursorView&) override { look(cells); }
  void flush(const host::ScreenCells& cells, const host::CursorView&) override { look(cells); }
  void bell() override {}
  void close(const host::ScreenCells& cells, const host::CursorView&) override { look(cells); }

  std::vector<std::string> shown;

 private:
  void look(const host::ScreenCells& cells) {
    std::string now = rowText(cells, 20);
    if (now.empty() && !current_.empty()) shown.push_back(current_);
    current_ = std::move(now);
  }
  std::string current_;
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
    keyboard.pause();     // the key prompt discards what was typed before it
    keyboard.type(" ");  // and waits for this key
    std::optional<host::PosixFileSystem> onDisk;
    if (files == nullptr) {
      files = &onDisk.emplace(std::filesystem::canonical(dir.path()).string());
    }
    ChannelTable channels(*files);
    RunTimeFrame frame(console, system, streams);
    frame.registerEndingStep([&channels] { channels.closeAllChannels(); });
    return frame.startProgram([&] { mainRoutine(console, channels); });
  }

  // The two listings under the names ONE.LST and TWO.LST; runs the program on them.
  int runOn(std::string_view listing1, std::string_view listing2) {
    dir.write("ONE.LST", listing1);
    dir.write("TWO.LST", listing2);
    return run("ONE.LST", "TWO.LST");
  }

  std::string report(const std::string& name) const { return dir.read(name); }

  ScratchDirectory dir;
  ProgressRecordingDisplay display;
  fakes::FakeKeyboard keyboard;
  fakes::FakeStreams streams;
  fakes::FakeSystem system;
  Console console{display, keyboard, streams};
};

// Lines joined with CR LF after each, as a listing or a report holds them.
inline std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace twolist
