// Fuzzes the line reader of an input channel against a model that takes the bytes one at a time
// by the line rules: every nextLine and atEnd gives what the model gives (the line, the answer or
// the error), after as many host reads as the model makes, for disk files and devices, reads
// that give fewer bytes than asked, and a failing read.
//
// Input: a flags byte (bit 0: the file is a device; bit 1: 32,760 bytes 'x' come before the
// content, so that lines reach the longest a line may be), the number of the read that fails
// (0: none), the failure's kind, a byte that chooses the reads' sizes (0: as many as asked), a
// byte that chooses the order of nextLine and atEnd calls, and then the file's content.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/channels/channel_table.h"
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

// The line rules, one byte at a time. A disk file is read a block of 512 bytes at a time, a
// device one byte at a time; a read may give less, as sizes says.
class LineModel {
 public:
  static constexpr char kCr = 0x0D;
  static constexpr char kLf = 0x0A;
  static constexpr char kEndMark = 0x1A;

  LineModel(std::string data, bool isDevice, std::vector<std::size_t> sizes, int failingRead,
            ErrorNumber failure)
      : data_(std::move(data)),
        isDevice_(isDevice),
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
    std::size_t count = std::min(isDevice_ ? 1 : FileChannel::kBufferSize, data_.size() - at_);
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
  std::vector<std::size_t> sizes_;  // the size limit of each read, from the first
  int failingRead_;
  ErrorNumber failure_;
  std::size_t at_ = 0;
  std::size_t readUpTo_ = 0;
  bool dataLeft_ = true;
  int reads_ = 0;
};

// A line, an answer of atEnd, or an error.
using Result = std::variant<std::string, bool, ErrorNumber>;

// What step gives, or the number of the error it raises as an Error (the model's or the reader's).
template <typename Error, typename Step>
Result outcomeOf(Step step) {
  try {
    return step();
  } catch (const Error& error) {
    return error.number;
  }
}

// Puts content in place as IN, a disk file or a device, whose failingRead-th read fails (0:
// none). A read of a disk file asks for 512 bytes, of a device for 1: the disk file's reads are
// shortened to sizes of 1 to 512 bytes drawn from sizeChoice (0: as asked). Gives the sizes,
// enough for every read there can be: those that take the content, the one that finds the end
// and the one that fails.
std::vector<std::size_t> putListing(FakeFileSystem& files, const std::string& content,
                                    bool isDevice, int failingRead, FileFailure failure,
                                    std::uint8_t sizeChoice) {
  if (isDevice) {
    files.addDevice("IN", content);
  } else {
    files.addFile("IN", content);
  }
  if (failingRead != 0) files.failCall(FakeFileSystem::Call::read, failingRead, failure);
  std::vector<std::size_t> sizes;
  if (sizeChoice == 0 || isDevice) return sizes;
  Drawn drawn(sizeChoice);
  for (std::size_t total = 0, extra = 0; extra < 2; extra += total >= content.size() ? 1 : 0) {
    sizes.push_back(1 + drawn.next() % 512);
    total += sizes.back();
    files.shortenRead(static_cast<int>(sizes.size()), sizes.back());
  }
  return sizes;
}

}  // namespace
}  // namespace twolist

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace twolist;
  input = std::string_view(reinterpret_cast<const char*>(data), size);
  if (input.size() < 5) return 0;
  const auto flags = static_cast<std::uint8_t>(input[0]);
  const bool isDevice = (flags & 1) != 0;
  const int failingRead = static_cast<unsigned char>(input[1]);
  const ReadFailure& failure =
      kReadFailures[static_cast<unsigned char>(input[2]) % std::size(kReadFailures)];
  const auto sizeChoice = static_cast<std::uint8_t>(input[3]);
  Drawn order(static_cast<unsigned char>(input[4]));
  std::string content((flags & 2) != 0 ? 32760 : 0, 'x');
  content.append(input.substr(5));

  FakeFileSystem files;
  const std::vector<std::size_t> sizes =
      putListing(files, content, isDevice, failingRead, failure.failure, sizeChoice);
  LineModel model(content, isDevice, sizes, failingRead,
                  isDevice ? failure.onDevice : failure.onDisk);
  ChannelTable channels(files);
  channels.openChannel("in", 1, ChannelMode::input);
  std::string room;  // kept from line to line, as the listing reader keeps it

  // Each call takes a byte or finds the end, so this reaches the end; it is looked at thrice.
  int endsSeen = 0;
  for (std::size_t step = 0; step < content.size() + 4 && endsSeen < 3; ++step) {
    const bool askAtEnd = (order.next() & 3) == 0;
    const Result expected = askAtEnd ? outcomeOf<ModelError>([&] { return model.atEnd(); })
                                     : outcomeOf<ModelError>([&] { return model.readLine(); });
    const Result got =
        askAtEnd ? outcomeOf<RunTimeError>([&] { return channels.atEnd(1); })
                 : outcomeOf<RunTimeError>([&] { return std::string(channels.nextLine(1, room)); });
    if (got != expected) fail("the reader and the model differ");
    if (files.calls(FakeFileSystem::Call::read) != model.reads()) {
      fail("the reader and the model read the host differently");
    }
    // Any error but the end of the data ends the program.
    if (std::holds_alternative<ErrorNumber>(got) && std::get<ErrorNumber>(got) != kInputPastEnd) {
      break;
    }
    if (got == Result(kInputPastEnd) || got == Result(true)) ++endsSeen;
  }
  return 0;
}
