// The error report names the step whose run-time call failed. One row for every step that a
// user can meet fails that step's host call alone and expects the step's own number. (Placing
// the cursor cannot fail for a user, nor can the end of the run, which finds every channel
// closed by the passes, so those steps have no row.)

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/call_sites.h"
#include "runtime/errors/error_number.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/program_run.h"

namespace twolist {
namespace {

using Call = fakes::FakeFileSystem::Call;
using host::FileFailure;

// A listing of one short line. The read step's host read takes it whole, so the buffer is empty
// when the end test asks for the next line: the end test's host read is the second read of the
// listing's opening in that pass.
std::string line(std::string_view key) { return std::string(key) + ".GIF\r\n"; }

// A line longer than the 512-byte buffer that a report's lines go through: reporting it writes
// a block out at the report step.
std::string longLine(std::string_view key) {
  std::string text = std::string(key) + ".GIF";
  text.resize(600, ' ');
  return text + "\r\n";
}

// A short line, lines of blanks (which listing 1 passes over) that fill most of the 64 KiB piece a
// listing is read in, and a line that crosses the piece's end.
std::string crossingPieces(std::string_view key) {
  std::string text = line(key);
  for (int i = 0; i < 2; ++i) text += std::string(32000, ' ') + "\r\n";
  return text + std::string(key) + "X.GIF" + std::string(3000, 'x') + "\r\n";
}

// The one host call that fails: the nth call of its kind in the given opening of path. Every pass
// opens each listing afresh, so a listing's opening is the pass's number. A report is created,
// closed and opened again: its writes belong to its second opening.
struct Fault {
  std::string path;
  int opening;
  Call call;
  int nth;
  FileFailure failure;
};

constexpr std::string_view kBothNames = "ONE.LST\rTWO.LST\r";

TEST(FailingStepTest, TheErrorReportNamesTheStepWhoseCallFailed) {
  struct Row {
    std::string step;
    std::uint16_t callSite;
    std::string_view input;  // standard input, redirected: the names, each ended by CR
    std::string listing1;    // ONE.LST
    std::string listing2;    // TWO.LST
    std::optional<Fault> fault;
    ErrorNumber error;
  };
  namespace site = callsite;
  const std::vector<Row> rows{
      {"ask for listing 1", site::kAskListing1, "", "", "", std::nullopt, kInputPastEnd},
      {"ask for listing 2", site::kAskListing2, "ONE.LST\r", "", "", std::nullopt, kInputPastEnd},

      {"upload: open listing 1", site::kUpload.openListing1, kBothNames, line("AAA"), line("AAA"),
       Fault{"ONE.LST", 1, Call::openForReading, 1, FileFailure::sharingConflict},
       kPermissionDenied},
      {"upload: open listing 2", site::kUpload.openListing2, kBothNames, line("AAA"), line("AAA"),
       Fault{"TWO.LST", 1, Call::openForReading, 1, FileFailure::sharingConflict},
       kPermissionDenied},
      {"upload: open the report", site::kUpload.openReport, kBothNames, line("AAA"), line("AAA"),
       Fault{"UL.DAT", 1, Call::create, 1, FileFailure::noSpace}, kTooManyFiles},
      {"upload: read listing 1", site::kUpload.readListing1, kBothNames, line("AAA"), line("AAA"),
       Fault{"ONE.LST", 1, Call::read, 1, FileFailure::ioError}, kDeviceIoError},
      {"upload: read listing 2", site::kUpload.readListing2, kBothNames, line("AAA"), line("AAA"),
       Fault{"TWO.LST", 1, Call::read, 1, FileFailure::ioError}, kDeviceIoError},
      // After a match the pass asks for the end of listing 1.
      {"upload: end test of listing 1", site::kUpload.testEndListing1, kBothNames, line("AAA"),
       line("AAA"), Fault{"ONE.LST", 1, Call::read, 2, FileFailure::notReady}, kDiskNotReady},
      // Listing 2's entry sorts first, so the pass asks for the end of listing 2.
      {"upload: end test of listing 2", site::kUpload.testEndListing2, kBothNames, line("BBB"),
       line("AAA"), Fault{"TWO.LST", 1, Call::read, 2, FileFailure::notReady}, kDiskNotReady},
      {"upload: write the report", site::kUpload.writeReport, kBothNames, longLine("AAA"),
       line("BBB"), Fault{"UL.DAT", 2, Call::write, 1, FileFailure::noSpace}, kDiskFull},
      // The pass closes the report, listing 2, then listing 1.
      {"upload: close", site::kUpload.closePass, kBothNames, line("AAA"), line("AAA"),
       Fault{"ONE.LST", 1, Call::close, 1, FileFailure::ioError}, kDeviceIoError},

      {"download: open listing 1", site::kDownload.openListing1, kBothNames, line("AAA"),
       line("AAA"), Fault{"ONE.LST", 2, Call::openForReading, 1, FileFailure::sharingConflict},
       kPermissionDenied},
      {"download: open listing 2", site::kDownload.openListing2, kBothNames, line("AAA"),
       line("AAA"), Fault{"TWO.LST", 2, Call::openForReading, 1, FileFailure::sharingConflict},
       kPermissionDenied},
      {"download: open the report", site::kDownload.openReport, kBothNames, line("AAA"),
       line("AAA"), Fault{"DL.DAT", 1, Call::create, 1, FileFailure::noSpace}, kTooManyFiles},
      {"download: read listing 1", site::kDownload.readListing1, kBothNames, line("AAA"),
       line("AAA"), Fault{"ONE.LST", 2, Call::read, 1, FileFailure::ioError}, kDeviceIoError},
      {"download: read listing 2", site::kDownload.readListing2, kBothNames, line("AAA"),
       line("AAA"), Fault{"TWO.LST", 2, Call::read, 1, FileFailure::ioError}, kDeviceIoError},
      {"download: end test of listing 1", site::kDownload.testEndListing1, kBothNames, line("AAA"),
       line("AAA"), Fault{"ONE.LST", 2, Call::read, 2, FileFailure::notReady}, kDiskNotReady},
      {"download: end test of listing 2", site::kDownload.testEndListing2, kBothNames, line("BBB"),
       line("AAA"), Fault{"TWO.LST", 2, Call::read, 2, FileFailure::notReady}, kDiskNotReady},
      {"download: write the report", site::kDownload.writeReport, kBothNames, line("BBB"),
       longLine("AAA"), Fault{"DL.DAT", 2, Call::write, 1, FileFailure::noSpace}, kDiskFull},
      {"download: close", site::kDownload.closePass, kBothNames, line("AAA"), line("AAA"),
       Fault{"ONE.LST", 2, Call::close, 1, FileFailure::ioError}, kDeviceIoError},

      {"common: open listing 1", site::kCommon.openListing1, kBothNames, line("AAA"), line("AAA"),
       Fault{"ONE.LST", 3, Call::openForReading, 1, FileFailure::sharingConflict},
       kPermissionDenied},
      {"common: open listing 2", site::kCommon.openListing2, kBothNames, line("AAA"), line("AAA"),
       Fault{"TWO.LST", 3, Call::openForReading, 1, FileFailure::sharingConflict},
       kPermissionDenied},
      {"common: open the report", site::kCommon.openReport, kBothNames, line("AAA"), line("AAA"),
       Fault{"COMMON.DAT", 1, Call::create, 1, FileFailure::noSpace}, kTooManyFiles},
      {"common: read listing 1", site::kCommon.readListing1, kBothNames, line("AAA"), line("AAA"),
       Fault{"ONE.LST", 3, Call::read, 1, FileFailure::ioError}, kDeviceIoError},
      {"common: read listing 2", site::kCommon.readListing2, kBothNames, line("AAA"), line("AAA"),
       Fault{"TWO.LST", 3, Call::read, 1, FileFailure::ioError}, kDeviceIoError},
      {"common: end test of listing 1", site::kCommon.testEndListing1, kBothNames, line("AAA"),
       line("AAA"), Fault{"ONE.LST", 3, Call::read, 2, FileFailure::notReady}, kDiskNotReady},
      {"common: end test of listing 2", site::kCommon.testEndListing2, kBothNames, line("BBB"),
       line("AAA"), Fault{"TWO.LST", 3, Call::read, 2, FileFailure::notReady}, kDiskNotReady},
      {"common: write the report", site::kCommon.writeReport, kBothNames, line("AAA"),
       longLine("AAA"), Fault{"COMMON.DAT", 2, Call::write, 1, FileFailure::noSpace}, kDiskFull},
      {"common: close", site::kCommon.closePass, kBothNames, line("AAA"), line("AAA"),
       Fault{"ONE.LST", 3, Call::close, 1, FileFailure::ioError}, kDeviceIoError},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    ProgramRun program;
    program.streams.outputConsole = false;  // the report arrives as bytes on standard output
    program.dir.write("ONE.LST", row.listing1);
    program.dir.write("TWO.LST", row.listing2);
    if (row.fault) {
      const Fault& fault = *row.fault;
      program.dir.files.failCallInOpening(fault.path, fault.opening, fault.call, fault.nth,
                                          fault.failure);
    }

    EXPECT_EQ(program.runWithInput(row.input), row.error);
    EXPECT_TRUE(program.outputEndsWithReport(row.error, row.callSite));
  }
}

// The listing's second host read comes within a line, once its end test has found data: the
// failure names the read.
TEST(FailingStepTest, AHostReadWithinALineNamesTheRead) {
  ProgramRun program;
  program.streams.outputConsole = false;
  program.dir.write("ONE.LST", crossingPieces("AAA"));
  program.dir.write("TWO.LST", line("CCC"));
  program.dir.files.failCallInOpening("ONE.LST", 1, Call::read, 2, FileFailure::notReady);

  EXPECT_EQ(program.runWithInput(kBothNames), kDiskNotReady);
  EXPECT_TRUE(program.outputEndsWithReport(kDiskNotReady, callsite::kUpload.readListing1));
  EXPECT_EQ(program.report("UL.DAT"), line("AAA"));
}

}  // namespace
}  // namespace twolist
