// The run-time errors that the host's refusals become, injected through the fake file system.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "runtime/channels/channel_table.h"
#include "runtime/errors/run_time_error.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/read_line.h"

namespace twolist {
namespace {

using fakes::FakeFileSystem;
using host::FileFailure;
using Call = FakeFileSystem::Call;
constexpr ChannelMode kIn = ChannelMode::input;
constexpr ChannelMode kOut = ChannelMode::output;

enum class Step {
  openInput,       // IN.TXT on channel 1
  openInSub,       // SUB\A.TXT on channel 1
  openOutput,      // the existing OUT.TXT on channel 3
  openNewOutput,   // NEW.TXT, which must be created, on channel 3
  openDevice,      // the device TTY on channel 1
  readDisk,        // a line of IN.TXT
  readDevice,      // a line of TTY
  writeOutDisk,    // the 513th byte of OUT.TXT
  writeOutDevice,  // a line to the device PRN
  closeOutput,     // OUT.TXT with a line waiting
  closeInput,      // IN.TXT
  closeDevice,     // TTY
};

struct Outcome {
  int error = 0;
  bool stillOpen = false;
  std::size_t handles = 0;
};

// A step made ready to run: the channel it is about and the call that takes it.
struct ReadyStep {
  int channel = 1;
  std::function<void()> action;
};

// The steps that open a channel: the open is the action.
ReadyStep opening(Step step, ChannelTable& channels) {
  switch (step) {
    case Step::openInSub: return {1, [&] { channels.openChannel("sub\\a.txt", 1, kIn); }};
    case Step::openOutput: return {3, [&] { channels.openChannel("out.txt", 3, kOut); }};
    case Step::openNewOutput: return {3, [&] { channels.openChannel("new.txt", 3, kOut); }};
    case Step::openDevice: return {1, [&] { channels.openChannel("tty", 1, kIn); }};
    default:  // Step::openInput
      return {1, [&] { channels.openChannel("in.txt", 1, kIn); }};
  }
}

// Opens what the step needs; the opening steps are left to opening().
ReadyStep prepare(Step step, ChannelTable& channels) {
  const auto open = [&](const char* name, int channel, ChannelMode mode) {
    channels.openChannel(name, channel, mode);
    return channel;
  };
  switch (step) {
    case Step::readDisk: return {open("in.txt", 1, kIn), [&] { readLine(channels, 1); }};
    case Step::readDevice: return {open("tty", 1, kIn), [&] { readLine(channels, 1); }};
    case Step::writeOutDisk:
      open("out.txt", 3, kOut);
      channels.writeLine(3, std::string(510, 'x'));
      return {3, [&] { channels.writeLine(3, "y"); }};
    case Step::writeOutDevice: return {open("prn", 2, kOut), [&] { channels.writeLine(2, "z"); }};
    case Step::closeOutput:
      open("out.txt", 3, kOut);
      channels.writeLine(3, "abc");
      return {3, [&] { channels.closeChannels({3}); }};
    case Step::closeInput: return {open("in.txt", 1, kIn), [&] { channels.closeChannels({1}); }};
    case Step::closeDevice: return {open("tty", 1, kIn), [&] { channels.closeChannels({1}); }};
    default: return opening(step, channels);
  }
}

// Prepares the step, makes the n-th call of the kind within the step fail, and runs the step.
Outcome run(Step step, Call call, int nth, FileFailure failure) {
  FakeFileSystem files;
  files.addFile("IN.TXT", "line one\r\nline two\r\n");
  files.addFile("SUB/A.TXT", "a\r\n");
  files.addFile("OUT.TXT", "old content");
  files.addDevice("TTY", "typed\r\n");
  files.addDevice("PRN");
  ChannelTable channels(files);
  const ReadyStep ready = prepare(step, channels);
  files.failCall(call, files.calls(call) + nth, failure);
  Outcome outcome;
  try {
    ready.action();
  } catch (const RunTimeError& error) {
    outcome.error = error.number;
  }
  outcome.stillOpen = channels.isOpen(ready.channel);
  outcome.handles = files.openHandles();
  return outcome;
}

struct Case {
  Step step;
  Call call;
  int nth;
  FileFailure failure;
  int error;
  bool stillOpen;  // the channel is in the table after the failure (its handle the only one)
};

// The hardware failures, which give the same numbers wherever they happen on a disk file.
constexpr FileFailure kHardware[] = {
    FileFailure::writeProtected, FileFailure::unitMissing, FileFailure::outOfPaper,
    FileFailure::writeFault,     FileFailure::notReady,    FileFailure::unrecognisedMedium,
    FileFailure::ioError,
};
constexpr ErrorNumber kDiskNumbers[] = {kPermissionDenied, kDeviceUnavailable, kOutOfPaper,
                                        kDeviceFault,      kDiskNotReady,      kDiskMediaError,
                                        kDeviceIoError};
constexpr ErrorNumber kDeviceNumbers[] = {kPermissionDenied, kDeviceUnavailable, kOutOfPaper,
                                          kDeviceFault,      kDeviceTimeout,     kDeviceIoError,
                                          kDeviceIoError};

TEST(ChannelFailures, EachRefusalBecomesItsError) {
  using F = FileFailure;
  const Case cases[] = {
      // Opening for input.
      {Step::openInput, Call::openForReading, 1, F::notFound, kFileNotFound, false},
      {Step::openInput, Call::openForReading, 1, F::pathNotFound, kPathNotFound, false},
      {Step::openInput, Call::openForReading, 1, F::accessDenied, kPathFileAccessError, false},
      {Step::openInput, Call::openForReading, 1, F::sharingConflict, kPermissionDenied, false},
      {Step::openInput, Call::openForReading, 1, F::noFreeHandle, kFileNotFound, false},
      {Step::openInput, Call::openForReading, 1, F::other, kFileNotFound, false},
      {Step::openInput, Call::listDirectory, 1, F::accessDenied, kPathFileAccessError, false},
      {Step::openInput, Call::listDirectory, 1, F::pathNotFound, kPathNotFound, false},
      {Step::openInput, Call::listDirectory, 1, F::other, kFileNotFound, false},
      {Step::openInput, Call::statusOfHandle, 1, F::other, kFileNotFound, false},
      // A host that could not get memory for a lookup or an open is out of memory, not "not found".
      {Step::openInput, Call::listDirectory, 1, F::outOfMemory, kOutOfMemory, false},
      {Step::openInput, Call::openForReading, 1, F::outOfMemory, kOutOfMemory, false},
      {Step::openOutput, Call::openForWriting, 1, F::outOfMemory, kOutOfMemory, false},
      {Step::openInSub, Call::statusOfPath, 1, F::notFound, kPathNotFound, false},
      {Step::openInSub, Call::statusOfPath, 1, F::ioError, kDeviceIoError, false},
      // Opening an existing file for output.
      {Step::openOutput, Call::openForWriting, 1, F::pathNotFound, kPathNotFound, false},
      {Step::openOutput, Call::openForWriting, 1, F::accessDenied, kPathFileAccessError, false},
      {Step::openOutput, Call::openForWriting, 1, F::sharingConflict, kPermissionDenied, false},
      {Step::openOutput, Call::openForWriting, 1, F::noFreeHandle, kTooManyFiles, false},
      {Step::openOutput, Call::openForWriting, 1, F::other, kTooManyFiles, false},
      {Step::openOutput, Call::listDirectory, 1, F::accessDenied, kPathFileAccessError, false},
      {Step::openOutput, Call::listDirectory, 1, F::other, kTooManyFiles, false},
      {Step::openOutput, Call::statusOfHandle, 1, F::noFreeHandle, kTooManyFiles, false},
      // Creating a new one: the create, the close of the new file, the open again.
      {Step::openNewOutput, Call::create, 1, F::noSpace, kTooManyFiles, false},
      {Step::openNewOutput, Call::create, 1, F::noFreeHandle, kTooManyFiles, false},
      {Step::openNewOutput, Call::create, 1, F::other, kTooManyFiles, false},
      {Step::openNewOutput, Call::create, 1, F::accessDenied, kPathFileAccessError, false},
      {Step::openNewOutput, Call::create, 1, F::sharingConflict, kPermissionDenied, false},
      {Step::openNewOutput, Call::close, 1, F::other, kTooManyFiles, false},
      {Step::openNewOutput, Call::openForWriting, 1, F::notFound, kFileNotFound, false},
      {Step::openNewOutput, Call::openForWriting, 1, F::accessDenied, kPathFileAccessError, false},
      {Step::openNewOutput, Call::openForWriting, 1, F::sharingConflict, kPermissionDenied, false},
      {Step::openNewOutput, Call::openForWriting, 1, F::noFreeHandle, kTooManyFiles, false},
      // A device that will not pass its bytes unprocessed.
      {Step::openDevice, Call::prepareDevice, 1, F::other, kDeviceIoError, false},
      // Reads, write-outs and closes refused.
      {Step::readDisk, Call::read, 1, F::accessDenied, kPathFileAccessError, true},
      {Step::readDisk, Call::read, 1, F::sharingConflict, kPermissionDenied, true},
      {Step::readDisk, Call::read, 1, F::other, kPathFileAccessError, true},
      {Step::readDevice, Call::read, 1, F::accessDenied, kDeviceIoError, true},
      {Step::readDevice, Call::read, 3, F::sharingConflict, kDeviceIoError, true},
      {Step::writeOutDisk, Call::cutAtPosition, 1, F::accessDenied, kPathFileAccessError, true},
      {Step::writeOutDisk, Call::write, 1, F::accessDenied, kPathFileAccessError, true},
      {Step::writeOutDisk, Call::write, 1, F::sharingConflict, kPermissionDenied, true},
      {Step::writeOutDevice, Call::write, 1, F::other, kDeviceIoError, true},
      {Step::closeInput, Call::close, 1, F::accessDenied, kPathFileAccessError, false},
      {Step::closeInput, Call::close, 1, F::sharingConflict, kPermissionDenied, false},
      {Step::closeDevice, Call::close, 1, F::other, kDeviceIoError, false},
      {Step::closeOutput, Call::close, 1, F::other, kPathFileAccessError, false},
      // A write-out refused while closing keeps the channel, which the ending closes.
      {Step::closeOutput, Call::write, 1, F::accessDenied, kPathFileAccessError, true},
      {Step::closeOutput, Call::cutAtPosition, 1, F::sharingConflict, kPermissionDenied, true},
      // A full disk: fewer bytes than asked, and the channel is gone first.
      {Step::writeOutDisk, Call::write, 1, F::noSpace, kDiskFull, false},
      {Step::writeOutDisk, Call::write, 1, F::fileTooLarge, kDiskFull, false},
      {Step::closeOutput, Call::write, 1, F::noSpace, kDiskFull, false},
      {Step::writeOutDevice, Call::write, 2, F::noSpace, kDiskFull, false},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run(c.step, c.call, c.nth, c.failure);
    const std::string what = "step " + std::to_string(static_cast<int>(c.step)) + ", call " +
                             std::to_string(static_cast<int>(c.call)) + ", failure " +
                             std::to_string(static_cast<int>(c.failure));
    EXPECT_EQ(outcome.error, c.error) << what;
    EXPECT_EQ(outcome.stillOpen, c.stillOpen) << what;
    EXPECT_EQ(outcome.handles, c.stillOpen ? 1u : 0u) << what;
  }
}

TEST(ChannelFailures, HardwareFailuresGiveTheirOwnNumbers) {
  struct Where {
    Step step;
    Call call;
    bool device;
    bool stillOpen;
  };
  const Where places[] = {
      {Step::openInput, Call::openForReading, false, false},
      {Step::openInput, Call::listDirectory, false, false},
      {Step::openOutput, Call::openForWriting, false, false},
      {Step::openNewOutput, Call::create, false, false},
      {Step::openNewOutput, Call::openForWriting, false, false},
      {Step::readDisk, Call::read, false, true},
      {Step::readDevice, Call::read, true, true},
      {Step::writeOutDisk, Call::cutAtPosition, false, true},
      {Step::writeOutDisk, Call::write, false, true},
      {Step::writeOutDevice, Call::write, true, true},
      // While closing, the channel leaves the table first.
      {Step::closeOutput, Call::cutAtPosition, false, false},
      {Step::closeOutput, Call::write, false, false},
      {Step::closeOutput, Call::close, false, false},
      {Step::closeInput, Call::close, false, false},
      {Step::closeDevice, Call::close, true, false},
  };
  for (const Where& where : places) {
    for (std::size_t i = 0; i < std::size(kHardware); ++i) {
      const Outcome outcome = run(where.step, where.call, 1, kHardware[i]);
      const std::string what = "step " + std::to_string(static_cast<int>(where.step)) +
                               ", failure " + std::to_string(static_cast<int>(kHardware[i]));
      EXPECT_EQ(outcome.error, where.device ? kDeviceNumbers[i] : kDiskNumbers[i]) << what;
      EXPECT_EQ(outcome.stillOpen, where.stillOpen) << what;
      EXPECT_EQ(outcome.handles, where.stillOpen ? 1u : 0u) << what;
    }
  }
}

TEST(ChannelFailures, AShortWriteClosesTheChannelBeforeDiskFull) {
  FakeFileSystem files;
  files.addFile("UL.DAT", "old");
  ChannelTable channels(files);
  channels.openChannel("ul.dat", 3, ChannelMode::output);
  channels.writeLine(3, std::string(510, 'x'));
  channels.writeLine(3, std::string(510, 'y'));
  files.shortenWrite(2, 100);
  try {
    channels.writeLine(3, "z");  // the second write-out stores only 100 bytes
    FAIL() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, kDiskFull);
  }
  EXPECT_FALSE(channels.isOpen(3));
  EXPECT_EQ(files.openHandles(), 0u);
  EXPECT_EQ(files.calls(Call::write), 2);  // the close wrote nothing more
  EXPECT_EQ(files.content("UL.DAT"), std::string(510, 'x') + "\r\n" + std::string(100, 'y'));
  channels.closeAllChannels();                             // nothing left to close
  channels.openChannel("ul.dat", 3, ChannelMode::output);  // the number is free again
}

TEST(ChannelFailures, ARefusedWriteOutLosesTheBufferAndTheEndingClosesTheChannel) {
  FakeFileSystem files;
  ChannelTable channels(files);
  channels.openChannel("ul.dat", 3, ChannelMode::output);
  channels.writeLine(3, "lost");
  files.failCall(Call::write, 1, FileFailure::accessDenied);
  EXPECT_THROW(channels.closeAllChannels(), RunTimeError);
  ASSERT_TRUE(channels.isOpen(3));
  channels.closeAllChannels();  // as the ending runs it again
  EXPECT_FALSE(channels.isOpen(3));
  EXPECT_EQ(files.calls(Call::write), 1);
  EXPECT_EQ(files.content("UL.DAT"), "");
}

// A report whose cut fails keeps its old content byte for byte: neither a later write-out in the
// run nor the ending's writes a block over the start of the uncut file.
TEST(ChannelFailures, ARefusedCutLeavesTheOldContentWhole) {
  struct Row {
    const char* name;
    bool atTheEnding;  // the cut is the ending's (the report never filled a block)
    FileFailure failure;
    int error;
  };
  const Row rows[] = {
      {"in the run, a hardware failure", false, FileFailure::ioError, kDeviceIoError},
      {"in the run, refused", false, FileFailure::accessDenied, kPathFileAccessError},
      {"at the ending, refused", true, FileFailure::accessDenied, kPathFileAccessError},
  };
  const std::string old = std::string(600, 'o') + "\r\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeFileSystem files;
    files.addFile("UL.DAT", old);
    ChannelTable channels(files);
    channels.openChannel("ul.dat", 3, kOut);
    files.failCall(Call::cutAtPosition, 1, row.failure);
    channels.writeLine(3, std::string(300, 'a'));
    int error = 0;
    try {
      if (!row.atTheEnding) channels.writeLine(3, std::string(300, 'b'));  // the 513th byte
      channels.closeAllChannels();
    } catch (const RunTimeError& raised) {
      error = raised.number;
    }
    EXPECT_EQ(error, row.error);
    // The ending runs the closing again until nothing fails.
    for (int i = 0; i < 3 && files.openHandles() > 0; ++i) {
      try {
        channels.closeAllChannels();
      } catch (const RunTimeError&) {
      }
    }
    EXPECT_EQ(files.openHandles(), 0u);
    EXPECT_EQ(files.calls(Call::write), 0);
    EXPECT_EQ(files.content("UL.DAT"), old);
  }
}

// A signal that ends the run during a write-out leaves the line being put whole, and the ending
// writes out what is left: the report ends with the last line the program wrote, complete.
TEST(ChannelFailures, ASignalDuringAWriteOutCutsNoLine) {
  FakeFileSystem files;
  ChannelTable channels(files);
  channels.openChannel("ul.dat", 3, kOut);
  files.endRunAtWrite(1, SIGTERM);
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    const std::string line = "LINE" + std::to_string(i) + std::string(10, '.');
    expected += line + "\r\n";
    try {
      channels.writeLine(3, line);
    } catch (const host::EndingSignal& signal) {
      EXPECT_EQ(signal.number, SIGTERM);
      EXPECT_GT(expected.size(), 512u);  // at the line that crossed the first block
      break;
    }
  }
  EXPECT_EQ(files.content("UL.DAT"), expected.substr(0, 512));
  channels.closeAllChannels();
  EXPECT_EQ(files.content("UL.DAT"), expected);
}

}  // namespace
}  // namespace twolist
