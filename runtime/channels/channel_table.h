#pragma once
// The numbered text file channels (1 to 255). Every failure raises a run-time error through
// raiseError and does not return.
//
// Lines read end at a CR (an LF right after it is consumed with it); an LF is an ordinary byte of
// the line, and so is a CR right after such an LF; NUL bytes are dropped; in a disk file 0x1A
// ends the data and is never consumed. Lines written end with CR LF and nothing else. Disk files
// are written through a 512-byte buffer with one host write per block, and read a block at a
// time when another channel has the file open too, else in pieces of 64 KiB; devices (character
// devices and FIFOs) move one byte at a time and know no end mark. An output file keeps its old
// content until its buffer is first written out, when it is cut to length zero; when that cut
// fails, the file keeps its old content for good (later write-outs drop their bytes). A signal
// that ends the run during a host call (host::EndingSignal) leaves through the table with the
// channel as it was before the call, so the ending can still write its buffer out.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bytes/stop_map.h"
#include "runtime/channels/channel_mode.h"
#include "runtime/channels/file_channel.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/host/file_system.h"
#include "runtime/host/system.h"

namespace twolist {

// What a read of a line that finds no data left gives.
enum class NoLineLeft {
  isTheEnd,   // the answer that the data have ended
  isAnError,  // "Input past end of file": a line must be there
};

class ChannelTable {
 public:
  static constexpr std::size_t kLongestLine = 32766;

  // Every file call goes through files, which must outlive the table.
  explicit ChannelTable(host::FileSystem& files);
  // Lets go of the handles still open without writing anything: writing out is the work of
  // closeAllChannels, which every ending of the program runs.
  ~ChannelTable();
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;

  // Opens the named file on a free channel. For output the file must not be open on another
  // channel, neither by the same normalised name nor through a link. Nothing of a failed open
  // stays behind.
  void openChannel(std::string_view name, int channel, ChannelMode mode);
  // The next line of an input channel, without its line end, or nothing when the channel holds
  // no further data (noLineLeft isTheEnd), which is for good; with isAnError a read that finds no
  // data fails with "Input past end of file". A failure of the end test (the host read made when
  // no byte waits) is reported at the step the caller set; once the end test has found data,
  // any failure of taking the line (a host read within it, a line longer than the longest) is
  // reported at readStep. The text stays valid until the next call on the channel: it lies in
  // the channel's buffer, or, when the buffer does not hold it whole, in room, where it is
  // gathered. On a failure room holds an unspecified part of it.
  std::optional<std::string_view> readLine(int channel, std::string& room, NoLineLeft noLineLeft,
                                           std::uint16_t readStep) {
    const StepInUse step;
    // Most lines lie whole in the buffer: neither the end test nor the taking can fail.
    if (FileChannel* const in = find(channel); in != nullptr && in->mode == ChannelMode::input) {
      if (const char* const cr = lineEndHeld(*in); cr != nullptr && fitsALine(*in, cr)) {
        return takeHeldLine(*in, cr);
      }
    }
    return readLineAtSteps(channel, room, noLineLeft, readStep);
  }
  // Takes the lines that lie whole in what the channel holds, from its read position on, each
  // ended by its CR LF and no longer than the longest, handing each to take as readLine would
  // give it, until `most` are taken or the next line is not such. Makes no host call and never
  // fails: a channel not open for input, or one that holds no such line, takes none. The texts
  // stay valid until the next readLine on the channel. Returns how many were taken.
  template <typename Take>
  std::size_t takeHeldLines(int channel, std::size_t most, Take take) {
    FileChannel* const in = find(channel);
    if (in == nullptr || in->mode != ChannelMode::input || !in->dataLeft) return 0;
    const char* const buffer = in->buffer.get();
    const std::uint64_t* const stops = in->stops.get();
    std::size_t from = in->bufferPos;
    std::size_t taken = 0;
    for (; taken < most; ++taken) {
      // The bytes past what is held are no CR LF: one found at the first stop is held whole.
      const std::size_t cr = bytes::nextStop(stops, from);
      if (std::memcmp(buffer + cr, "\r\n", 2) != 0 || cr - from > kLongestLine) break;
      take(std::string_view{buffer + from, cr - from});
      from = cr + 2;
    }
    in->bufferPos = from;
    return taken;
  }
  void writeLine(int channel, std::string_view text);
  // Closes the listed channels from the last listed to the first; an empty list closes all.
  // Numbers without an open channel are passed over.
  void closeChannels(const std::vector<int>& channels);
  void closeAllChannels();

  bool isOpen(int channel) const { return find(channel) != nullptr; }

 private:
  static constexpr int kLastChannel = 255;

  // The channel open on a number, or null; a const table hands out only const channels.
  FileChannel* find(int channel) {
    return isNumber(channel) ? channels_[static_cast<std::size_t>(channel)].get() : nullptr;
  }
  const FileChannel* find(int channel) const {
    return isNumber(channel) ? channels_[static_cast<std::size_t>(channel)].get() : nullptr;
  }
  static bool isNumber(int channel) { return channel >= 1 && channel <= kLastChannel; }
  static constexpr char kCr = 0x0D;
  static constexpr char kLf = 0x0A;
  static constexpr char kEndMark = 0x1A;

  std::optional<std::string_view> readLineAtSteps(int channel, std::string& room,
                                                  NoLineLeft noLineLeft, std::uint16_t readStep);
  // Makes sure a byte of the data waits: false at their end, which is for good.
  bool dataWaits(FileChannel& in);
  FileChannel& openOn(int channel);
  FileChannel& inputOn(int channel) {
    FileChannel* const open = find(channel);
    if (open != nullptr && open->mode == ChannelMode::input) return *open;
    refuseInput(channel);
  }
  [[noreturn]] void refuseInput(int channel);

  // The first byte from the next one on that ends or changes a line: CR, LF, NUL and, in a disk
  // file, the end mark (a device has none); the end of what is held when there is none.
  static const char* findStop(const FileChannel& in) {
    // Every such byte is at most the end mark, and marked in the stop map: the bits pass over
    // the rest, and the rare other control byte is looked past.
    const char* const buffer = in.buffer.get();
    for (std::size_t at = in.bufferPos;; ++at) {
      at = bytes::nextStop(in.stops.get(), at);
      if (at == in.bufferCount) return buffer + at;
      const char c = buffer[at];
      if (c == kCr || c == kLf || c == '\0' || (c == kEndMark && !in.isDevice)) return buffer + at;
    }
  }
  // Most lines lie whole in what is held, with their CR LF: where that CR is, or null. Any other
  // stop first leaves the line to the reader that gathers it.
  static const char* lineEndHeld(const FileChannel& in) {
    if (!in.dataLeft) return nullptr;
    const char* const buffer = in.buffer.get();
    const std::size_t at = bytes::nextStop(in.stops.get(), in.bufferPos);
    // The bytes past what is held are no CR LF: one found at the first stop is held whole.
    if (std::memcmp(buffer + at, "\r\n", 2) == 0) [[likely]]
      return buffer + at;
    return lineEndPastOtherStops(in, at);
  }
  // From the first stop on, which is not a held CR LF.
  static const char* lineEndPastOtherStops(const FileChannel& in, std::size_t from) {
    const char* const buffer = in.buffer.get();
    const std::size_t count = in.bufferCount;
    for (std::size_t at = from;; ++at) {
      at = bytes::nextStop(in.stops.get(), at);
      if (count - at < 2) return nullptr;
      const char c = buffer[at];
      if (c == kCr) return buffer[at + 1] == kLf ? buffer + at : nullptr;
      if (c == kLf || c == '\0' || c == kEndMark) return nullptr;
    }
  }
  static bool fitsALine(const FileChannel& in, const char* cr) {
    return static_cast<std::size_t>(cr - (in.buffer.get() + in.bufferPos)) <= kLongestLine;
  }
  static std::string_view takeHeldLine(FileChannel& in, const char* cr) {
    const char* const begin = in.buffer.get() + in.bufferPos;
    in.bufferPos = static_cast<std::size_t>(cr + 2 - in.buffer.get());
    return {begin, static_cast<std::size_t>(cr - begin)};
  }
  std::string_view gatherLine(FileChannel& in, std::string& room);
  std::string_view takeRun(FileChannel& in);
  void passLineEnd(FileChannel& in);
  std::string pathToOpen(std::string_view name, int channel, ChannelMode mode) const;
  host::FileStatus statusOfOpened(host::FileHandle handle, ChannelMode mode);
  // Whether a channel has the file open (a device is never the same file).
  bool isOpenOnAChannel(const host::FileIdentity& identity) const;
  host::FileHandle openHost(const std::string& path, ChannelMode mode);
  host::FileHandle createHost(const std::string& hostPath);
  // Makes sure a byte waits in the buffer; false at the end of the data, which is for good.
  bool byteWaits(FileChannel& channel) {
    return channel.dataLeft && (channel.bufferPos < channel.bufferCount || refill(channel));
  }
  // The next block into a buffer that has been used up.
  bool refill(FileChannel& channel);
  // A line to a device, or one that a write-out comes between: kept out of the passes' way.
  [[gnu::noinline]] void writeLineAcross(FileChannel& out, std::string_view text);
  // signal: an ending signal that came while the line was put, held until the line is in.
  void putBytes(FileChannel& channel, const char* data, std::size_t size,
                std::optional<host::EndingSignal>& signal);
  void flushForLine(FileChannel& channel, std::optional<host::EndingSignal>& signal);
  void flushChannel(FileChannel& channel, bool closing);
  void closeChannel(int channel);
  // Closes the handle without writing and frees the number.
  void dropChannel(int channel);

  host::FileSystem& files_;
  // By number; slot 0 stays empty.
  std::array<std::unique_ptr<FileChannel>, kLastChannel + 1> channels_;
};

}  // namespace twolist
