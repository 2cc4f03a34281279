// Fuzzes the line reader of an input channel against a model that takes the bytes one at a time
// by the line rules: every read gives what the model gives (the line, the end of the data, or the
// error and the step it is reported at: the end test's or the read's), after as many host reads
// as the model makes, for disk files and devices, reads that give fewer bytes than asked, and a
// failing read.
//
// Input: a flags byte (bit 0: the file is a device; bit 1: a short line and 32,760 bytes 'x' come
// before the content, so that lines reach the longest a line may be, also in what one read gave;
// bit 2: another channel has the file open too, so that a disk file is read in blocks, not pieces;
// bits 3 and 4: the sweep that makes the stop map, portable, SSE2 or AVX2, the widest this
// processor runs where it lacks the one chosen),
// the number of the read that fails (0: none), the failure's kind, a byte that chooses the reads'
// sizes (0: as many as asked), a byte that chooses which reads must find a line, and then the
// file's content.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/bytes/stop_map.h"
#include "runtime/channels/channel_table.h"
#include "runtime/channels/file_channel.h"
#include "runtime/errors/run_time_error.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_file_system.h"

namespace twolist {
namespace {

using fakes::FakeFileSystem;
using host::FileFailure;

std::string_view input;

// The input may be long: its first 64 bytes are shown.
[[noreturn]] void fail(const char* what) { failOn(what, input, 64); }

// The failures a read may meet, with the errors a disk file and a device report for them.
struct ReadFailure {
  FileFailure failure;
  ErrorNumber onDisk;
  ErrorNumber onDevice;
};
constexpr ReadFailure kReadFailures[] = {
    {FileFailure::ioError, kDeviceIoError, kDeviceIoError},
    {FileFailure::notReady, kDiskNotReady, kDeviceTimeout},
    {FileFailure::accessDenied, kPathFileAccessError, kDeviceIoError},
    {FileFailure::sharingConflict, kPermissionDenied, kDeviceIoError},
    {FileFailure::unrecognisedMedium, kDiskMediaError, kDeviceIoError},
    {FileFailure::writeFault, kDeviceFault, kDeviceFault},
};

struct ModelError {
  ErrorNumber number;
};

// The steps a read of a line is made at, as the listing reader sets them.
constexpr std::uint16_t kEndTestStep = 0x0134;
constexpr std::uint16_t kReadStep = 0x012C;

// The line rules, one byte at a time. A disk file is read transferSize bytes at a time (a piece,
// or a block when the file is shared), a device one byte at a time; a read may give less, as
// sizes says.
class LineModel {
 public:
  static constexpr char kCr = 0x0D;
  static constexpr char kLf = 0x0A;
  static constexpr char kEndMark = 0x1A;

  LineModel(std::string data, bool isDevice, std::size_t transferSize,
            std::vector<std::size_t> sizes, int failingRead, ErrorNumber failure)
      : data_(std::move(data)),
        isDevice_(isDevice),
        transferSize_(isDevice ? 1 : transferSize),
        sizes_(std::move(sizes)),
        failingRead_(failingRead),
        failure_(failure) {}

  std::string readLine() {
    std::string line;
    bool afterLf = false;
    bool tookAny = false;
    for (;;) {
      if (!available()) {
        if (!tookAny) throw ModelError{kInputPastEnd};
        return line;
      }
      if (!isDevice_ && data_[at_] == kEndMark) {  // it stays unread: the data end here
        dataLeft_ = false;
        if (!tookAny) throw ModelError{kInputPastEnd};
        return line;
      }
      const char b = data_[at_++];
      tookAny = true;
      if (b == kCr && !afterLf) {
        if (available()) {
          if (data_[at_] == kLf) {
            ++at_;
          } else if (data_[at_] == kEndMark && !isDevice_) {
            dataLeft_ = false;
          }
        }
        return line;
      }
      if (b == '\0') {
        afterLf = false;
        continue;
      }
      if (line.size() == ChannelTable::kLongestLine) throw ModelError{kIllegalFunctionCall};
      line += b;
      afterLf = b == kLf;
    }
  }

  bool atEnd() {
    if (!available()) return true;
    if (!isDevice_ && data_[at_] == kEndMark) {
      dataLeft_ = false;
      return true;
    }
    return false;
  }

  int reads() const { return reads_; }

 private:
  // Whether the next byte has been read; reads when it has not. The end is for good.
  bool available() {
    if (!dataLeft_) return false;
    if (at_ < readUpTo_) return true;
    ++reads_;
    if (reads_ == failingRead_) throw ModelError{failure_};
    std::size_t count = std::min(transferSize_, data_.size() - at_);
    if (static_cast<std::size_t>(reads_) <= sizes_.size()) {
      count = std::min(count, sizes_[static_cast<std::size_t>(reads_) - 1]);
    }
    if (count == 0) {
      dataLeft_ = false;
      return false;
    }
    readUpTo_ = at_ + count;
    return true;
  }

  std::string data_;
  bool isDevice_;
  std::size_t transferSize_;
  std::vector<std::size_t> sizes_;  // the size limit of each read, from the first
  int failingRead_;
  ErrorNumber failure_;
  std::size_t at_ = 0;
  std::size_t readUpTo_ = 0;
  bool dataLeft_ = true;
  int reads_ = 0;
};

struct Ended {
  friend bool operator==(Ended, Ended) = default;
};
struct Failure {
  ErrorNumber number;
  std::uint16_t step;
  friend bool operator==(Failure, Failure) = default;
};
// A line, the end of the data, or an error at its step.
using Result = std::variant<std::string, Ended, Failure>;

// The model's read: the end test, at the caller's step (the read's, where a line must be there),
// then the line at the read's step.
Result modelRead(LineModel& model, NoLineLeft noLineLeft) {
  const bool mustFind = noLineLeft == NoLineLeft::isAnError;
  const std::uint16_t callersStep = mustFind ? kReadStep : kEndTestStep;
  try {
    if (model.atEnd()) {
      if (!mustFind) return Ended{};
      return Failure{kInputPastEnd, callersStep};
    }
  } catch (const ModelError& error) {
    return Failure{error.number, callersStep};
  }
  try {
    return model.readLine();
  } catch (const ModelError& error) {
    return Failure{error.number, kReadStep};
  }
}

Result channelRead(ChannelTable& channels, std::string& room, NoLineLeft noLineLeft) {
  atStep(noLineLeft == NoLineLeft::isAnError ? kReadStep : kEndTestStep);
  try {
    const std::optional<std::string_view> line = channels.readLine(1, room, noLineLeft, kReadStep);
    if (!line) return Ended{};
    return std::string(*line);
  } catch (const RunTimeError& error) {
    return Failure{error.number, currentCallSite};
  }
}

// Shortens the disk file's reads to sizes of 1 to 512 bytes drawn from the choice byte (a read
// asks for a piece or a block), enough of them for every read there can be: those that take the
// content, the one that finds the end and the one that fails. The sizes, from the first read.
std::vector<std::size_t> shortenReads(FakeFileSystem& files, std::uint8_t sizeChoice,
                                      std::size_t contentSize) {
  std::vector<std::size_t> sizes;
  Drawn drawn(sizeChoice);
  for (std::size_t total = 0, extra = 0; extra < 2; extra += total >= contentSize ? 1 : 0) {
    sizes.push_back(1 + drawn.next() % 512);
    total += sizes.back();
    files.shortenRead(static_cast<int>(sizes.size()), sizes.back());
  }
  return sizes;
}

// Reads channel 1 and the model alike until both have found the end thrice or an error ends the
// program; each read takes a byte or finds the end, so the steps suffice.
void readAgainstTheModel(ChannelTable& channels, const FakeFileSystem& files, LineModel& model,
                         Drawn order, std::size_t contentSize) {
  std::string room;  // kept from line to line, as the listing reader keeps it
  int endsSeen = 0;
  for (std::size_t step = 0; step < contentSize + 4 && endsSeen < 3; ++step) {
    const NoLineLeft noLineLeft =
        (order.next() & 3) == 0 ? NoLineLeft::isAnError : NoLineLeft::isTheEnd;
    const Result expected = modelRead(model, noLineLeft);
    const Result got = channelRead(channels, room, noLineLeft);
    if (got != expected) fail("the reader and the model differ");
    if (files.calls(FakeFileSystem::Call::read) != model.reads()) {
      fail("the reader and the model read the host differently");
    }
    const auto* const failed = std::get_if<Failure>(&got);
    // Any error but the end of the data ends the program.
    if (failed != nullptr && failed->number != kInputPastEnd) return;
    if (failed != nullptr || std::holds_alternative<Ended>(got)) ++endsSeen;
  }
}

}  // namespace
}  // namespace twolist

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace twolist;
  input = std::string_view(reinterpret_cast<const char*>(data), size);
  if (input.size() < 5) return 0;
  const auto flags = static_cast<std::uint8_t>(input[0]);
  const bool isDevice = (flags & 1) != 0;
  const bool shared = (flags & 4) != 0;
  constexpr bytes::StopSweep kSweeps[] = {bytes::StopSweep::portable, bytes::StopSweep::sse2,
                                          bytes::StopSweep::avx2, bytes::StopSweep::avx2};
  const bytes::StopSweep sweep = kSweeps[(flags >> 3) & 3];
  bytes::chooseSweep(bytes::canSweep(sweep) ? sweep : bytes::widestSweep());
  const int failingRead = static_cast<unsigned char>(input[1]);
  const ReadFailure& failure =
      kReadFailures[static_cast<unsigned char>(input[2]) % std::size(kReadFailures)];
  const auto sizeChoice = static_cast<std::uint8_t>(input[3]);
  Drawn order(static_cast<unsigned char>(input[4]));
  std::string content = (flags & 2) != 0 ? "x\r\n" + std::string(32760, 'x') : std::string();
  content.append(input.substr(5));

  FakeFileSystem files;
  if (isDevice) {
    files.addDevice("IN", content);
  } else {
    files.addFile("IN", content);
  }
  if (failingRead != 0) files.failCall(FakeFileSystem::Call::read, failingRead, failure.failure);
  const std::vector<std::size_t> sizes = sizeChoice != 0 && !isDevice
                                             ? shortenReads(files, sizeChoice, content.size())
                                             : std::vector<std::size_t>{};
  LineModel model(content, isDevice, shared ? FileChannel::kBlockSize : FileChannel::kPieceSize,
                  sizes, failingRead, isDevice ? failure.onDevice : failure.onDisk);
  ChannelTable channels(files);
  if (shared) channels.openChannel("in", 2, ChannelMode::input);
  channels.openChannel("in", 1, ChannelMode::input);
  readAgainstTheModel(channels, files, model, order, content.size());
  return 0;
}
