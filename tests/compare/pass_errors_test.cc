// The failures that end a run during the passes, through the run-time frame: each ends with its
// error's report naming the failing step, keeping what the reports hold so far.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compare/call_sites.h"
#include "runtime/frame/error_report.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/program_run.h"

namespace twolist {
namespace {

const std::string kListing = "AAA.GIF\r\nBBB.GIF\r\n";
const std::string kOtherListing = "BBB.GIF\r\nCCC.GIF\r\n";

// Each report exists when its bytes are given, and holds them; nullopt: it must not exist.
void expectReports(const fakes::FakeFileSystem& files, const std::optional<std::string>& ul,
                   const std::optional<std::string>& dl, const std::optional<std::string>& common) {
  const std::pair<const char*, const std::optional<std::string>&> reports[] = {
      {"UL.DAT", ul}, {"DL.DAT", dl}, {"COMMON.DAT", common}};
  for (const auto& [file, bytes] : reports) {
    SCOPED_TRACE(file);
    EXPECT_EQ(files.exists(file), bytes.has_value());
    if (bytes && files.exists(file)) {
      EXPECT_EQ(files.content(file), *bytes);
    }
  }
}

TEST(PassErrorsTest, EachFailureEndsTheRunAtItsStep) {
  using Files = std::map<std::string, std::string>;
  struct Case {
    std::string name;
    Files files;  // in the directory before the run
    std::string name1;
    std::string name2;
    int error;
    std::uint16_t callSite;
    // The reports after the run; nullopt: the report must not exist.
    std::optional<std::string> ul;
    std::optional<std::string> dl;
    std::optional<std::string> common;
  };
  const std::vector<Case> cases{
      {"missing listing 1",
       {{"TWO.LST", kListing}},
       "ONE.LST",
       "TWO.LST",
       kFileNotFound,
       callsite::kUpload.openListing1,
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {"missing listing 2",
       {{"ONE.LST", kListing}},
       "ONE.LST",
       "TWO.LST",
       kFileNotFound,
       callsite::kUpload.openListing2,
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {"empty listing-1 name",
       {{"TWO.LST", kListing}},
       "",
       "TWO.LST",
       kBadFileNameOrNumber,
       callsite::kUpload.openListing1,
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {"empty listing-2 name",
       {{"ONE.LST", kListing}},
       "ONE.LST",
       "",
       kBadFileNameOrNumber,
       callsite::kUpload.openListing2,
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {"empty listing 1",
       {{"ONE.LST", ""}, {"TWO.LST", kListing}},
       "ONE.LST",
       "TWO.LST",
       kInputPastEnd,
       callsite::kUpload.readListing1,
       "",
       std::nullopt,
       std::nullopt},
      {"empty listing 2",
       {{"ONE.LST", kListing}, {"TWO.LST", ""}},
       "ONE.LST",
       "TWO.LST",
       kInputPastEnd,
       callsite::kUpload.readListing2,
       "",
       std::nullopt,
       std::nullopt},
      // A listing that is also a report fails in the pass that opens that report, which keeps
      // its content; the reports of the earlier passes are complete.
      {"listing 1 named UL.DAT",
       {{"UL.DAT", kListing}, {"TWO.LST", kOtherListing}},
       "UL.DAT",
       "TWO.LST",
       kFileAlreadyOpen,
       callsite::kUpload.openReport,
       kListing,
       std::nullopt,
       std::nullopt},
      {"listing 2 named ul.dat",
       {{"ONE.LST", kListing}, {"UL.DAT", kOtherListing}},
       "ONE.LST",
       "ul.dat",
       kFileAlreadyOpen,
       callsite::kUpload.openReport,
       kOtherListing,
       std::nullopt,
       std::nullopt},
      {"listing 2 named DL.DAT",
       {{"ONE.LST", kListing}, {"DL.DAT", kOtherListing}},
       "ONE.LST",
       "DL.DAT",
       kFileAlreadyOpen,
       callsite::kDownload.openReport,
       "AAA.GIF\r\n",
       kOtherListing,
       std::nullopt},
      {"listing 1 named dl.dat",
       {{"DL.DAT", kListing}, {"TWO.LST", kOtherListing}},
       "dl.dat",
       "TWO.LST",
       kFileAlreadyOpen,
       callsite::kDownload.openReport,
       "AAA.GIF\r\n",
       kListing,
       std::nullopt},
      {"listing 1 named common.dat",
       {{"COMMON.DAT", kListing}, {"TWO.LST", kOtherListing}},
       "common.dat",
       "TWO.LST",
       kFileAlreadyOpen,
       callsite::kCommon.openReport,
       "AAA.GIF\r\n",
       "CCC.GIF\r\n",
       kListing},
      {"listing 2 named COMMON.DAT",
       {{"ONE.LST", kListing}, {"COMMON.DAT", kOtherListing}},
       "ONE.LST",
       "COMMON.DAT",
       kFileAlreadyOpen,
       callsite::kCommon.openReport,
       "AAA.GIF\r\n",
       "CCC.GIF\r\n",
       kOtherListing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun program;
    program.streams.outputConsole = false;  // the report arrives as bytes on standard output
    for (const auto& [name, bytes] : c.files) program.dir.write(name, bytes);

    EXPECT_EQ(program.run(c.name1, c.name2), c.error);
    EXPECT_TRUE(program.outputEndsWithReport(c.error, c.callSite));
    expectReports(program.dir.files, c.ul, c.dl, c.common);
  }
}

// Lines of 100 bytes with the keys K0 to K9: the upload report's 9 lines fill its 512-byte
// buffer once inside a line write and are written out again when the pass closes its channels.
std::string hundredByteLine(int key) {
  std::string line = "K" + std::to_string(key) + ".GIF";
  line.resize(100, ' ');
  return line;
}
std::string hundredByteLines(std::initializer_list<int> keys) {
  std::string text;
  for (const int key : keys) text += hundredByteLine(key) + "\r\n";
  return text;
}

TEST(PassErrorsTest, AFullDiskEndsTheRunAtTheStepThatWritesOut) {
  using Call = fakes::FakeFileSystem::Call;
  const std::string listing1 = hundredByteLines({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const std::string listing2 = hundredByteLines({5});
  const std::string upload = hundredByteLines({0, 1, 2, 3, 4, 6, 7, 8, 9});
  struct Case {
    std::string name;
    int failingWrite;  // counted over the whole run: UL.DAT twice, then COMMON.DAT once
    std::uint16_t callSite;
    std::optional<std::string> ul;
    std::optional<std::string> dl;
    std::optional<std::string> common;
  };
  const std::vector<Case> cases{
      {"within a line written to UL.DAT", 1, callsite::kUpload.writeReport, "", std::nullopt,
       std::nullopt},
      {"when the upload pass closes", 2, callsite::kUpload.closePass, upload.substr(0, 512),
       std::nullopt, std::nullopt},
      {"when the common pass closes", 3, callsite::kCommon.closePass, upload, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::FakeFileSystem files;
    files.addFile("ONE.LST", listing1);
    files.addFile("TWO.LST", listing2);
    files.failCall(Call::write, c.failingWrite, host::FileFailure::noSpace);
    ProgramRun program;
    program.streams.outputConsole = false;

    EXPECT_EQ(program.run("ONE.LST", "TWO.LST", &files), kDiskFull);
    EXPECT_TRUE(program.outputEndsWithReport(kDiskFull, c.callSite));
    EXPECT_EQ(files.openHandles(), 0u) << "the ending closes every channel";
    EXPECT_EQ(files.content("ONE.LST"), listing1);
    EXPECT_EQ(files.content("TWO.LST"), listing2);
    expectReports(files, c.ul, c.dl, c.common);
  }
}

// Lines of blanks that fill the first bytes of a listing (0, or 2 and more) with their CR LF: no
// pass reports them.
std::string blankLines(std::size_t bytes) {
  std::string text;
  while (bytes > 0) {
    std::size_t line = std::min<std::size_t>(bytes, 30000);
    if (bytes - line == 1) --line;  // no line of 1 byte
    text += std::string(line - 2, ' ') + "\r\n";
    bytes -= line;
  }
  return text;
}

// Whether a listing line is too long does not depend on where it lies: in the first piece that
// a listing is read in, across a piece's end, or with its CR LF at one. A line of listing 1 that
// is read whole is an upload, one of listing 2 a download; a longer one fails at the upload
// pass's read of its listing.
TEST(PassErrorsTest, ALineLongerThanTheLongestFailsWhereverItLies) {
  constexpr std::size_t kPiece = 64 * 1024;
  for (const std::size_t length : {std::size_t{32766}, std::size_t{40000}}) {
    std::string line = "MMM.GIF";
    line.resize(length, 'x');
    std::vector<std::size_t> starts;
    for (std::size_t start = 0; start < 2 * kPiece; start += 1021) starts.push_back(start);
    for (const std::size_t piece : {kPiece, 2 * kPiece}) {
      for (std::size_t before = 0; before <= 4; ++before) {
        starts.push_back(piece - 2 + before);           // the line begins at the piece's end
        starts.push_back(piece - length - 4 + before);  // its CR LF at the piece's end
      }
    }
    for (const int listing : {1, 2}) {
      for (const std::size_t start : starts) {
        SCOPED_TRACE("listing " + std::to_string(listing) + ", " + std::to_string(length) +
                     " bytes from byte " + std::to_string(start));
        const std::string holding = blankLines(start) + line + "\r\nZZZ.GIF\r\n";
        ProgramRun program;
        program.streams.outputConsole = false;
        program.dir.write("ONE.LST", listing == 1 ? holding : "ZZZ.GIF\r\n");
        program.dir.write("TWO.LST", listing == 1 ? "ZZZ.GIF\r\n" : holding);
        const int status = program.run("ONE.LST", "TWO.LST");
        if (length > ChannelTable::kLongestLine) {
          EXPECT_EQ(status, kIllegalFunctionCall);
          EXPECT_TRUE(program.outputEndsWithReport(
              kIllegalFunctionCall,
              listing == 1 ? callsite::kUpload.readListing1 : callsite::kUpload.readListing2));
        } else {
          EXPECT_EQ(status, 0);
          EXPECT_EQ(program.report(listing == 1 ? "UL.DAT" : "DL.DAT"), line + "\r\n");
        }
      }
    }
  }
}

TEST(PassErrorsTest, AReportClashShowsTheCompletionsOfTheEarlierPasses) {
  ProgramRun program;
  program.dir.write("ONE.LST", kListing);
  program.dir.write("COMMON.DAT", kOtherListing);
  EXPECT_EQ(program.run("ONE.LST", "COMMON.DAT"), kFileAlreadyOpen);
  // The report is drawn from row 24 on and scrolls the completion row up; "Common
  // completed..." never appears.
  const host::ScreenCells& cells = program.console.cells();
  EXPECT_EQ(rowText(cells, 20), "Upload completed...      Download completed...");
  EXPECT_EQ(rowText(cells, 21), "");
  const std::string report = errorReport(kFileAlreadyOpen, callsite::kCommon.openReport);
  EXPECT_EQ(rowText(cells, 22), report.substr(2, report.size() - 4));  // without its CR LFs
  EXPECT_EQ(rowText(cells, 24), "Hit any key to return to system");
}

}  // namespace
}  // namespace twolist
