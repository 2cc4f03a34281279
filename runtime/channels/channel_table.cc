#include "runtime/channels/channel_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>

#include "runtime/bytes/stop_map.h"
#include "runtime/channels/file_name.h"
#include "runtime/channels/resolved_name.h"
#include "runtime/errors/run_time_error.h"

namespace twolist {
namespace {

using host::FileFailure;

// A report line of 32 to 96 bytes, the most common, moves in six 16-byte moves that may overlap:
// its first 32 bytes, its last 32 and the 32 around its middle, so that every such line takes
// the same path. Others move by a plain copy.
void copyLine(char* to, std::string_view line) {
  const char* const from = line.data();
  const std::size_t size = line.size();
  constexpr std::size_t kMove = 16;
  if (size - 2 * kMove > 4 * kMove) {  // wraps below 32
    if (size != 0) std::memcpy(to, from, size);
    return;
  }
  const std::size_t middle = size / 2 - kMove;
  for (const std::size_t start : {std::size_t{0}, middle, size - 2 * kMove}) {
    std::memcpy(to + start, from + start, kMove);
    std::memcpy(to + start + kMove, from + start + kMove, kMove);
  }
}

// The line gathered across reads, in the caller's room.
class GatheredLine {
 public:
  explicit GatheredLine(std::string& room) : line_(room) { line_.clear(); }

  // Bytes of the line; a line longer than the longest is error 5.
  void take(std::string_view bytes) {
    if (bytes.empty()) return;
    if (line_.size() + bytes.size() > ChannelTable::kLongestLine) raiseError(kIllegalFunctionCall);
    line_.append(bytes);
    tookAny_ = true;
    afterLf_ = bytes.back() == '\n';
  }
  // A byte was used up that ends the line or is dropped.
  void tookByte() { tookAny_ = true; }
  void dropped() { afterLf_ = false; }
  // Whether the last byte of the line is an LF, so that a CR after it is a byte of the line.
  bool afterLf() const { return afterLf_; }

  std::string_view text() const { return line_; }
  // The data ended: so does the line, unless there was none left to read at all.
  std::string_view endedWithTheData() const {
    if (!tookAny_) raiseError(kInputPastEnd);
    return line_;
  }

 private:
  std::string& line_;
  bool tookAny_ = false;
  bool afterLf_ = false;
};

// The hardware failures, and the host running out of memory, which end any operation with their
// own number.
std::optional<ErrorNumber> hardwareError(FileFailure failure, bool isDevice) {
  switch (failure) {
    case FileFailure::writeProtected: return kPermissionDenied;
    case FileFailure::unitMissing: return kDeviceUnavailable;
    case FileFailure::outOfPaper: return kOutOfPaper;
    case FileFailure::writeFault: return kDeviceFault;
    case FileFailure::notReady: return isDevice ? kDeviceTimeout : kDiskNotReady;
    case FileFailure::unrecognisedMedium: return isDevice ? kDeviceIoError : kDiskMediaError;
    case FileFailure::ioError: return kDeviceIoError;
    case FileFailure::outOfMemory: return kOutOfMemory;
    default: return std::nullopt;
  }
}

// An access refusal: 70 when another program shares or locks the file, else 75.
std::optional<ErrorNumber> refusalError(FileFailure failure) {
  if (failure == FileFailure::sharingConflict) return kPermissionDenied;
  if (failure == FileFailure::accessDenied) return kPathFileAccessError;
  return std::nullopt;
}

ErrorNumber openError(FileFailure failure, ChannelMode mode) {
  if (const auto number = hardwareError(failure, false)) return *number;
  if (failure == FileFailure::pathNotFound) return kPathNotFound;
  if (const auto number = refusalError(failure)) return *number;
  return mode == ChannelMode::input ? kFileNotFound : kTooManyFiles;
}

// The create itself, and the open for writing that follows it (reopen).
ErrorNumber createError(FileFailure failure, bool reopen) {
  if (const auto number = hardwareError(failure, false)) return *number;
  if (const auto number = refusalError(failure)) return *number;
  if (reopen && failure == FileFailure::notFound) return kFileNotFound;
  return kTooManyFiles;  // no room in the directory, no free handle, or any other reason
}

// A read, write, cut or close that the host refused.
ErrorNumber transferError(FileFailure failure, bool isDevice) {
  if (const auto number = hardwareError(failure, isDevice)) return *number;
  if (isDevice) return kDeviceIoError;
  return failure == FileFailure::sharingConflict ? kPermissionDenied : kPathFileAccessError;
}

bool isHardware(FileFailure failure) { return hardwareError(failure, false).has_value(); }

// A channel and its buffer, or error 7 when there is no memory for them.
std::unique_ptr<FileChannel> newChannel(std::size_t transferSize) {
  try {
    return std::make_unique<FileChannel>(transferSize);
  } catch (const std::bad_alloc&) {
    raiseError(kOutOfMemory);
  }
}

// A listing that no other channel has open is read in pieces: while it is open, no channel can
// open its file for output.
std::size_t transferSize(bool isDevice, ChannelMode mode, bool sharesFile) {
  if (isDevice) return 1;
  if (mode == ChannelMode::input && !sharesFile) return FileChannel::kPieceSize;
  return FileChannel::kBlockSize;
}

// A handle that is closed again unless the channel takes it over.
class PendingHandle {
 public:
  PendingHandle(host::FileSystem& files, host::FileHandle handle)
      : files_(files), handle_(handle) {}
  ~PendingHandle() {
    if (owned_) static_cast<void>(files_.close(handle_));
  }
  PendingHandle(const PendingHandle&) = delete;
  PendingHandle& operator=(const PendingHandle&) = delete;
  host::FileHandle handle() const { return handle_; }
  host::FileHandle release() {
    owned_ = false;
    return handle_;
  }

 private:
  host::FileSystem& files_;
  host::FileHandle handle_;
  bool owned_ = true;
};

}  // namespace

ChannelTable::ChannelTable(host::FileSystem& files) : files_(files) {}

ChannelTable::~ChannelTable() {
  for (const auto& channel : channels_) {
    if (channel) static_cast<void>(files_.close(channel->handle));
  }
}

FileChannel& ChannelTable::openOn(int channel) {
  FileChannel* const open = find(channel);
  if (open == nullptr) raiseError(kBadFileNameOrNumber);
  return *open;
}

void ChannelTable::refuseInput(int channel) {
  openOn(channel);
  raiseError(kBadFileMode);
}

void ChannelTable::openChannel(std::string_view name, int channel, ChannelMode mode) {
  const StepInUse step;
  std::string path = pathToOpen(name, channel, mode);
  PendingHandle owned(files_, openHost(path, mode));
  const host::FileStatus status = statusOfOpened(owned.handle(), mode);
  const bool isDevice =
      status.kind == host::FileKind::characterDevice || status.kind == host::FileKind::fifo;
  // Two names can reach one file through a link: whether another channel has this file open.
  const bool sharesFile = !isDevice && isOpenOnAChannel(status.identity);
  // A report must never cut a file that another channel has open.
  if (mode == ChannelMode::output && sharesFile) raiseError(kFileAlreadyOpen);
  std::unique_ptr<FileChannel> made = newChannel(transferSize(isDevice, mode, sharesFile));
  if (isDevice && files_.prepareDevice(owned.handle()) != FileFailure::none) {
    raiseError(kDeviceIoError);
  }
  made->number = channel;
  made->mode = mode;
  made->handle = owned.release();
  made->identity = status.identity;
  made->isDevice = isDevice;
  made->dataLeft = true;
  made->truncatePending = mode == ChannelMode::output && !isDevice;
  made->path = std::move(path);
  channels_[static_cast<std::size_t>(channel)] = std::move(made);
}

// The checks that need no host call, in the order the errors are told; the normalised path.
std::string ChannelTable::pathToOpen(std::string_view name, int channel, ChannelMode mode) const {
  if (name.empty()) raiseError(kBadFileNameOrNumber);
  // No device stands behind the device words on this host.
  if (isDeviceWord(name)) raiseError(kDeviceUnavailable);
  std::string path = normaliseName(name);
  if (channel < 1 || channel > kLastChannel) raiseError(kBadFileNameOrNumber);
  if (isOpen(channel)) raiseError(kFileAlreadyOpen);
  if (mode == ChannelMode::output) {
    for (const auto& open : channels_) {
      if (open && open->path == path) raiseError(kFileAlreadyOpen);
    }
  }
  return path;
}

// What the handle just opened reaches; a directory cannot be a channel's file.
host::FileStatus ChannelTable::statusOfOpened(host::FileHandle handle, ChannelMode mode) {
  host::FileStatus status;
  if (const FileFailure failure = files_.statusOf(handle, status); failure != FileFailure::none) {
    raiseError(openError(failure, mode));
  }
  if (status.kind == host::FileKind::directory) raiseError(kPathFileAccessError);
  return status;
}

bool ChannelTable::isOpenOnAChannel(const host::FileIdentity& identity) const {
  return std::any_of(channels_.begin(), channels_.end(), [&](const auto& open) {
    return open && !open->isDevice && open->identity == identity;
  });
}

host::FileHandle ChannelTable::openHost(const std::string& path, ChannelMode mode) {
  // Drive C is the only drive there is.
  if (path.front() != 'C') raiseError(kDeviceUnavailable);
  const ResolvedName resolved = resolveName(files_, path);
  using Outcome = ResolvedName::Outcome;
  switch (resolved.outcome) {
    case Outcome::refused: raiseError(openError(resolved.failure, mode));
    case Outcome::ambiguous:
    case Outcome::directory: raiseError(kPathFileAccessError);
    case Outcome::pathNotFound: raiseError(kPathNotFound);
    case Outcome::missing:
      if (mode == ChannelMode::input) raiseError(kFileNotFound);
      return createHost(resolved.hostPath);
    case Outcome::found: break;
  }
  host::FileHandle handle = -1;
  if (mode == ChannelMode::input) {
    if (const FileFailure failure = files_.openForReading(resolved.hostPath, handle);
        failure != FileFailure::none) {
      raiseError(openError(failure, mode));
    }
    return handle;
  }
  const FileFailure failure = files_.openForWriting(resolved.hostPath, handle);
  if (failure == FileFailure::notFound) return createHost(resolved.hostPath);
  if (failure != FileFailure::none) raiseError(openError(failure, mode));
  return handle;
}

// The new file is closed at once and opened for writing again, as every output file is.
host::FileHandle ChannelTable::createHost(const std::string& hostPath) {
  host::FileHandle handle = -1;
  if (const FileFailure failure = files_.create(hostPath, handle); failure != FileFailure::none) {
    raiseError(createError(failure, false));
  }
  if (const FileFailure failure = files_.close(handle); failure != FileFailure::none) {
    raiseError(createError(failure, false));
  }
  if (const FileFailure failure = files_.openForWriting(hostPath, handle);
      failure != FileFailure::none) {
    raiseError(createError(failure, true));
  }
  return handle;
}

bool ChannelTable::refill(FileChannel& channel) {
  std::size_t count = 0;
  if (const FileFailure failure =
          files_.read(channel.handle, channel.buffer.get(), channel.transferSize, count);
      failure != FileFailure::none) {
    raiseError(transferError(failure, channel.isDevice));
  }
  if (count == 0) {
    channel.dataLeft = false;
    return false;
  }
  bytes::markStops(channel.buffer.get(), count, channel.stops.get());
  FileChannel::endHeldBytes(channel.buffer.get(), count);
  channel.bufferCount = count;
  channel.bufferPos = 0;
  return true;
}

// The end test, at the caller's step, then the line at readStep.
std::optional<std::string_view> ChannelTable::readLineAtSteps(int channel, std::string& room,
                                                              NoLineLeft noLineLeft,
                                                              std::uint16_t readStep) {
  FileChannel& in = inputOn(channel);
  if (!dataWaits(in)) {
    if (noLineLeft == NoLineLeft::isTheEnd) return std::nullopt;
    raiseError(kInputPastEnd);
  }
  atStep(readStep);
  return gatherLine(in, room);
}

// An end mark waiting in a disk file ends the data.
bool ChannelTable::dataWaits(FileChannel& in) {
  if (!byteWaits(in)) return false;
  if (!in.isDevice && in.buffer[in.bufferPos] == kEndMark) {
    in.dataLeft = false;
    return false;
  }
  return true;
}

// The line gathered into room, across reads where it must be: it ends at a CR, at an end mark
// (which stays unread) or at the end of the data. LF is a byte of the line, and a CR right after
// such an LF too; NUL is dropped.
std::string_view ChannelTable::gatherLine(FileChannel& in, std::string& room) {
  GatheredLine line{room};
  for (;;) {
    if (!byteWaits(in)) return line.endedWithTheData();
    line.take(takeRun(in));
    if (in.bufferPos == in.bufferCount) continue;  // the run went on to the end of what is held
    const char stop = in.buffer[in.bufferPos];
    if (stop == kEndMark) {  // stays unread: the data end here
      in.dataLeft = false;
      return line.endedWithTheData();
    }
    ++in.bufferPos;
    line.tookByte();
    if (stop == kCr && !line.afterLf()) {
      passLineEnd(in);
      return line.text();
    }
    if (stop == kCr || stop == kLf) {
      line.take({&stop, 1});
    } else {
      line.dropped();  // a NUL
    }
  }
}

// The bytes from the next one up to the first that ends or changes the line, or to the end of
// what is held.
std::string_view ChannelTable::takeRun(FileChannel& in) {
  const char* const begin = in.buffer.get() + in.bufferPos;
  const char* const stop = findStop(in);
  in.bufferPos = static_cast<std::size_t>(stop - in.buffer.get());
  return {begin, static_cast<std::size_t>(stop - begin)};
}

// After the CR that ends a line: an LF goes with it, an end mark in a disk file ends the data,
// any other byte begins the next line.
void ChannelTable::passLineEnd(FileChannel& in) {
  if (!byteWaits(in)) return;
  const char next = in.buffer[in.bufferPos];
  if (next == kLf) {
    ++in.bufferPos;
  } else if (next == kEndMark && !in.isDevice) {
    in.dataLeft = false;
  }
}

void ChannelTable::writeLine(int channel, std::string_view text) {
  const StepInUse step;
  FileChannel& out = openOn(channel);
  if (out.mode != ChannelMode::output) raiseError(kBadFileMode);
  // Most lines fit in what is left of a disk file's buffer: no write-out comes between their bytes.
  if (!out.isDevice && text.size() + 2 <= out.transferSize - out.bufferPos) {
    char* const at = out.buffer.get() + out.bufferPos;
    copyLine(at, text);
    at[text.size()] = kCr;
    at[text.size() + 1] = kLf;
    out.bufferPos += text.size() + 2;
    return;
  }
  writeLineAcross(out, text);
}

// A signal that ends the run while the line is put waits until the whole line is in: no report
// ends in the middle of a line.
void ChannelTable::writeLineAcross(FileChannel& out, std::string_view text) {
  std::optional<host::EndingSignal> signal;
  if (out.isDevice) {
    // A device never receives the end mark.
    std::string passed;
    std::remove_copy(text.begin(), text.end(), std::back_inserter(passed), kEndMark);
    putBytes(out, passed.data(), passed.size(), signal);
  } else {
    putBytes(out, text.data(), text.size(), signal);
  }
  constexpr char kLineEnd[] = {kCr, kLf};
  putBytes(out, kLineEnd, sizeof kLineEnd, signal);
  if (out.isDevice) flushForLine(out, signal);
  if (signal) throw *signal;
}

// A full buffer is written out only when the next byte comes, so the last block of a file always
// waits for the closing.
void ChannelTable::putBytes(FileChannel& channel, const char* data, std::size_t size,
                            std::optional<host::EndingSignal>& signal) {
  while (size > 0) {
    if (channel.bufferPos == channel.transferSize) flushForLine(channel, signal);
    const std::size_t part = std::min(size, channel.transferSize - channel.bufferPos);
    std::memcpy(channel.buffer.get() + channel.bufferPos, data, part);
    channel.bufferPos += part;
    data += part;
    size -= part;
  }
}

// The signal is thrown once in a run, so the write-out tried again is not cut short by it. When
// that write-out fails, the signal still decides how the run ends.
void ChannelTable::flushForLine(FileChannel& channel, std::optional<host::EndingSignal>& signal) {
  try {
    flushChannel(channel, false);
  } catch (const host::EndingSignal& arrived) {
    signal = arrived;
    try {
      flushChannel(channel, false);
    } catch (const RunTimeError&) {
      throw arrived;
    }
  }
}

void ChannelTable::flushChannel(FileChannel& channel, bool closing) {
  const bool isDevice = channel.isDevice;
  const int number = channel.number;
  // While a channel is being closed, a hardware failure takes it out of the table first.
  const auto refused = [&](FileFailure failure) {
    if (closing && isHardware(failure)) dropChannel(number);
    raiseError(transferError(failure, isDevice));
  };
  if (channel.cutRefused) {
    // The file still holds its old content: a block written now would stand over its start.
    channel.bufferPos = 0;
    return;
  }
  if (channel.truncatePending) {
    channel.truncatePending = false;
    // Still at the file's start: this empties it.
    if (const FileFailure failure = files_.cutAtPosition(channel.handle);
        failure != FileFailure::none) {
      channel.cutRefused = true;
      refused(failure);
    }
  }
  const std::size_t size = channel.bufferPos;
  if (size == 0) return;
  std::size_t written = 0;
  // The bytes stay counted until the write returns: when a signal ends the run during it, the
  // ending writes them out.
  const FileFailure failure = files_.write(channel.handle, channel.buffer.get(), size, written);
  channel.bufferPos = 0;
  const bool full = failure == FileFailure::noSpace || failure == FileFailure::fileTooLarge;
  if (full || (failure == FileFailure::none && written < size)) {
    dropChannel(number);
    // A device that says it is full (a link to /dev/full) is a full disk like any other.
    raiseError(isDevice && !full ? kDeviceIoError : kDiskFull);
  }
  if (failure != FileFailure::none) refused(failure);  // the bytes are lost
}

void ChannelTable::closeChannel(int channel) {
  FileChannel& open = openOn(channel);
  if (open.mode == ChannelMode::output && !open.isDevice) flushChannel(open, true);
  const bool isDevice = open.isDevice;
  const FileFailure failure = files_.close(open.handle);
  channels_[static_cast<std::size_t>(channel)].reset();
  if (failure != FileFailure::none) raiseError(transferError(failure, isDevice));
}

void ChannelTable::dropChannel(int channel) {
  std::unique_ptr<FileChannel>& slot = channels_[static_cast<std::size_t>(channel)];
  static_cast<void>(files_.close(slot->handle));
  slot.reset();
}

void ChannelTable::closeChannels(const std::vector<int>& channels) {
  const StepInUse step;
  if (channels.empty()) {
    closeAllChannels();
    return;
  }
  for (std::size_t i = channels.size(); i-- > 0;) {  // from the last listed to the first
    if (isOpen(channels[i])) closeChannel(channels[i]);
  }
}

// From the lowest number up; a failing close has taken its channel out before it raises.
void ChannelTable::closeAllChannels() {
  for (int channel = 1; channel <= kLastChannel; ++channel) {
    if (isOpen(channel)) closeChannel(channel);
  }
}

}  // namespace twolist
