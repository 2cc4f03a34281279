// Every host call of a whole run fails in turn: for each kind of call and k = 1, 2, 3, ... the
// k-th call of that kind fails, until a run meets no k-th call. Each such run must end with the
// error that the failure maps to, reported at a step of the call-site table, with no handle left
// open and each report a byte prefix of the clean run's. Where steps are checked (debug and
// sanitizer builds), a run-time call that returns takes its step away, so a call made without its
// own atStep reports no step (or is counted), and the sweep fails on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compare/call_sites.h"
#include "runtime/errors/error_number.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/frame/error_report.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/program_run.h"

namespace twolist {
namespace {

using Call = fakes::FakeFileSystem::Call;
using host::FileFailure;

// A listing line of 256 bytes with its CR LF: 256 of them fill the 64 KiB piece that a listing
// is read in, so a line ends where a piece ends and the end test after it reads the next piece
// from the host; two fill a report's 512-byte block, so every third line reported writes a full
// block out at the report step.
std::string line(std::string_view key) {
  std::string text = std::string(key) + ".GIF";
  text.resize(254, ' ');
  return text + "\r\n";
}

std::string lines(std::initializer_list<std::string_view> keys) {
  std::string text;
  for (const std::string_view key : keys) text += line(key);
  return text;
}

// Lines of blanks, which no pass reports: listing 1 passes over them, and a board's key that
// begins with a blank sorts before every name (the upload pass) or is passed over.
std::string blankLines(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += std::string(254, ' ') + "\r\n";
  return text;
}

// Listing 1 lies in a directory, so that its opening asks the status of a path. Each pass reports
// three lines or more and reads both listings past a piece's end, which comes after M1 in
// listing 1 and after B3 in listing 2.
const std::string kListing1 = blankLines(252) + lines({"A1", "A2", "A3", "M1", "M2", "M3", "Z1"});
const std::string kListing2 = blankLines(253) + lines({"B1", "B2", "B3", "M1", "M2", "M3"});
constexpr std::string_view kNames = "SUB\\ONE.LST\rTWO.LST\r";
constexpr std::array<std::string_view, 3> kReports{"UL.DAT", "DL.DAT", "COMMON.DAT"};

struct Outcome {
  int status = 0;
  std::string output;
  std::size_t handlesOpen = 0;
  std::array<std::optional<std::string>, 3> reports;  // by kReports; nullopt: not made
  int callsMet = 0;                                   // of the kind counted
  int callsAtNoStep = 0;
};

// One whole run with redirected input and output, once fail has set up its failure. counted is
// the kind of file call whose calls the outcome counts; nothing: the reads of redirected input.
template <typename Fail>
Outcome runOnce(std::optional<Call> counted, const Fail& fail) {
  ProgramRun program;
  program.streams.outputConsole = false;  // the report arrives as bytes on standard output
  program.dir.write("SUB/ONE.LST", kListing1);
  program.dir.write("TWO.LST", kListing2);
  fail(program);
  const int before = callsAtNoStep;
  Outcome outcome;
  outcome.status = program.runWithInput(kNames);
  outcome.callsAtNoStep = callsAtNoStep - before;
  outcome.output = program.streams.output;
  outcome.handlesOpen = program.handlesOpenAtEnd;
  for (std::size_t i = 0; i < kReports.size(); ++i) {
    const std::string name(kReports[i]);
    if (program.dir.holds(name)) outcome.reports[i] = program.dir.read(name);
  }
  outcome.callsMet = counted ? program.dir.files.calls(*counted) : program.streams.inputReads;
  return outcome;
}

Outcome cleanRun() {
  return runOnce(std::nullopt, [](ProgramRun&) {});
}

// The step whose report ends the output, when it is one of the call-site table's.
std::optional<std::uint16_t> reportedStep(const std::string& output, ErrorNumber error) {
  for (const std::uint16_t site : callsite::kEverySite) {
    if (output.ends_with(errorReport(error, site))) return site;
  }
  return std::nullopt;
}

void expectFaultedRun(const Outcome& faulted, const Outcome& clean, ErrorNumber error) {
  EXPECT_EQ(faulted.status, error);
  EXPECT_TRUE(reportedStep(faulted.output, error))
      << "the output does not end with a report of error " << error
      << " at a step of the table: " << testing::PrintToString(faulted.output);
  EXPECT_EQ(faulted.handlesOpen, 0u);
  EXPECT_EQ(faulted.callsAtNoStep, 0);
  for (std::size_t i = 0; i < kReports.size(); ++i) {
    if (!faulted.reports[i]) continue;
    EXPECT_TRUE(clean.reports[i]->starts_with(*faulted.reports[i]))
        << kReports[i]
        << " is no prefix of the clean run's: " << testing::PrintToString(*faulted.reports[i]);
  }
}

// Fails the k-th call for k = 1, 2, ... until a run meets no k-th call, which is then the clean
// run; returns how many calls the sweep failed.
template <typename FailNth>
int sweep(std::optional<Call> counted, const FailNth& failNth, ErrorNumber error,
          const Outcome& clean) {
  for (int k = 1;; ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    const Outcome faulted = runOnce(counted, [&](ProgramRun& program) { failNth(program, k); });
    if (faulted.callsMet < k) {
      EXPECT_EQ(faulted.status, 0);
      EXPECT_EQ(faulted.reports, clean.reports);
      return k - 1;
    }
    expectFaultedRun(faulted, clean, error);
    if (testing::Test::HasFailure()) return k;  // one failing call is enough to look at
  }
}

TEST(FaultSweepTest, TheCleanRunMakesEveryReportWithEachCallAtItsStep) {
  const Outcome clean = cleanRun();
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.handlesOpen, 0u);
  EXPECT_EQ(clean.callsAtNoStep, 0);
  EXPECT_EQ(clean.reports[0], lines({"A1", "A2", "A3", "Z1"}));
  EXPECT_EQ(clean.reports[1], lines({"B1", "B2", "B3"}));
  EXPECT_EQ(clean.reports[2], lines({"M1", "M2", "M3"}));
}

TEST(FaultSweepTest, EveryFileCallThatFailsEndsTheRunAtItsStep) {
  struct Kind {
    const char* name;
    Call call;
    FileFailure failure;
    ErrorNumber error;  // what the failure maps to wherever the run makes the call
  };
  const Kind kinds[] = {
      {"listDirectory", Call::listDirectory, FileFailure::accessDenied, kPathFileAccessError},
      {"statusOfPath", Call::statusOfPath, FileFailure::notReady, kDiskNotReady},
      {"openForReading", Call::openForReading, FileFailure::sharingConflict, kPermissionDenied},
      {"create", Call::create, FileFailure::noSpace, kTooManyFiles},
      {"openForWriting", Call::openForWriting, FileFailure::sharingConflict, kPermissionDenied},
      {"statusOfHandle", Call::statusOfHandle, FileFailure::ioError, kDeviceIoError},
      {"read", Call::read, FileFailure::notReady, kDiskNotReady},
      {"write", Call::write, FileFailure::noSpace, kDiskFull},
      {"cutAtPosition", Call::cutAtPosition, FileFailure::unrecognisedMedium, kDiskMediaError},
      {"close", Call::close, FileFailure::ioError, kDeviceIoError},
  };
  const Outcome clean = cleanRun();
  ASSERT_EQ(clean.status, 0);
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const int failed = sweep(
        kind.call,
        [&kind](ProgramRun& program, int k) {
          program.dir.files.failCall(kind.call, k, kind.failure);
        },
        kind.error, clean);
    EXPECT_GE(failed, 3) << "every pass makes calls of this kind";
    if (testing::Test::HasFailure()) return;
  }
}

// Redirected input that ends at its k-th byte ends the entry it was typed into.
TEST(FaultSweepTest, InputThatEndsEarlyEndsTheRunAtItsPrompt) {
  const Outcome clean = cleanRun();
  ASSERT_EQ(clean.status, 0);
  const int failed = sweep(
      std::nullopt, [](ProgramRun& program, int k) { program.streams.endInputAtRead = k; },
      kInputPastEnd, clean);
  EXPECT_GE(failed, static_cast<int>(kNames.size()));
}

}  // namespace
}  // namespace twolist
