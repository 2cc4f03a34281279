#pragma once
// The fixture of the screen tests: the real twolist on an 80x25 pseudo-terminal, started in a
// fresh directory of its own, with the texts of its start screen as a UTF-8 terminal shows them.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/screen/pty_screen.h"
#include "tests/support/program_environment.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/worked_example.h"

namespace twolist {

class ScreenTest : public ::testing::Test {
 protected:
  static constexpr std::string_view kPrompt1 = "       Enter YOUR directory file:";
  static constexpr std::string_view kPrompt2 = "Enter the BBS GIF directory file:";
  static constexpr std::string_view kWarning = "No validity checks are done on the file names!";
  static constexpr std::string_view kKeyPrompt = "Hit any key to return to system";
  static constexpr std::string_view kAnnouncement1 =
      "Output file for upload opportunities will be UL.DAT";
  static constexpr std::string_view kAnnouncement2 =
      "Output file for download opportunities will be DL.DAT";
  static constexpr std::string_view kAnnouncement3 =
      "Output file for common files will be COMMON.DAT";

  static std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  }
  // Banner lines 1 to 5 (rows 3 to 7 of the start screen).
  static std::string bannerLine(int line) {
    const std::string margin(10, ' ');
    switch (line) {
      case 1: return margin + "╒" + repeated("═", 55) + "╕";
      case 2: return margin + "│    This program compares your given directory file    │";
      case 3: return margin + "│   against another BBS's directory listing and tells   │";
      case 4: return margin + "│        you upload and download opportunities.         │";
      default: return margin + "╘" + repeated("═", 55) + "╛";
    }
  }
  // A prompt row as the terminal shows it: the prompt, "? " and the typed text, trailing blanks
  // dropped as PtyScreen::row drops them.
  static std::string promptRow(std::string_view prompt, std::string_view typed) {
    std::string text = std::string(prompt) + "? " + std::string(typed);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  void TearDown() override {
    if (screen_) {
      EXPECT_FALSE(screen_->altScreenSeen()) << "the alternate screen was used";
    }
  }

  PtyScreen& start(const TerminalSetup& setup = {},
                   const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> command{TWOLIST_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    screen_ = std::make_unique<PtyScreen>(command, dir_.path(), programEnvironment(), setup);
    return *screen_;
  }
  // Runs script under /bin/sh on the terminal; $BIN names the program.
  PtyScreen& startInShell(const std::string& script, const TerminalSetup& setup = {},
                          PtyScreen::Start start = PtyScreen::Start::sessionLeader) {
    std::vector<std::string> env = programEnvironment();
    env.emplace_back("PATH=/usr/bin:/bin");
    env.push_back(std::string("BIN=") + TWOLIST_BINARY);
    screen_ = std::make_unique<PtyScreen>(std::vector<std::string>{"/bin/sh", "-c", script},
                                          dir_.path(), env, setup, start);
    return *screen_;
  }
  PtyScreen& screen() { return *screen_; }

  // The prompt stands on row, the cursor waits visibly after "? ": keys typed now are taken.
  bool promptWaits(int row, std::string_view prompt, std::string_view typed = "") {
    return screen_->waitFor([&] {
      CursorState c = screen_->cursor();
      return screen_->row(row) == promptRow(prompt, typed) && c.visible && c.row == row;
    });
  }
  // Answers both prompts, each once it waits for keys. Callers check HasFatalFailure() if needed.
  void typeBothNames(std::string_view listing1, std::string_view listing2) {
    ASSERT_TRUE(promptWaits(11, kPrompt1)) << screen_->dump();
    screen_->send(std::string(listing1) + "\r");
    ASSERT_TRUE(promptWaits(12, kPrompt2)) << screen_->dump();
    screen_->send(std::string(listing2) + "\r");
  }
  bool rowShows(int row, std::string_view text) {
    return screen_->waitFor([&] { return screen_->row(row) == text; });
  }

  // The key prompt discards keys pressed during its pause, so a key is pressed again until the
  // terminal is closed.
  bool pressUntilClosed(std::string_view key) {
    const auto until = std::chrono::steady_clock::now() + PtyScreen::kDeadline;
    while (std::chrono::steady_clock::now() < until) {
      screen_->send(key);
      screen_->waitFor([&] { return screen_->closed(); }, std::chrono::milliseconds(500));
      if (screen_->closed()) return true;
    }
    return false;
  }

  // The worked example's two listings, one name a line, CR LF line ends.
  void writeExampleListings() { WorkedExample::writeListings(dir_); }

  ScratchDirectory dir_;
  std::unique_ptr<PtyScreen> screen_;
};

}  // namespace twolist
