#pragma once
// The worked example of the whole-run tests on real files: the user's listing and the board's,
// six pictures each, and the three reports the comparison makes of them.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/scratch_directory.h"

namespace twolist {

struct WorkedExample {
  static constexpr std::string_view kMine =
      "AAA.GIF\r\nBBB.GIF\r\nDDD.GIF\r\nFFF.GIF\r\nHHH.GIF\r\nZZZ.GIF\r\n";
  static constexpr std::string_view kBoard =
      "BBB.GIF\r\nCCC.GIF\r\nDDD.GIF\r\nEEE.GIF\r\nHHH.GIF\r\nYYY.GIF\r\n";
  static constexpr std::string_view kUpload = "AAA.GIF\r\nFFF.GIF\r\nZZZ.GIF\r\n";
  static constexpr std::string_view kDownload = "CCC.GIF\r\nEEE.GIF\r\nYYY.GIF\r\n";
  static constexpr std::string_view kCommon = "BBB.GIF\r\nDDD.GIF\r\nHHH.GIF\r\n";

  // The two listings as mine.lst and board.lst in dir.
  static void writeListings(const ScratchDirectory& dir) {
    dir.write("mine.lst", kMine);
    dir.write("board.lst", kBoard);
  }
  // The three reports in dir are the example's.
  static void expectReports(const ScratchDirectory& dir) {
    EXPECT_EQ(dir.read("UL.DAT"), kUpload);
    EXPECT_EQ(dir.read("DL.DAT"), kDownload);
    EXPECT_EQ(dir.read("COMMON.DAT"), kCommon);
  }
};

}  // namespace twolist
