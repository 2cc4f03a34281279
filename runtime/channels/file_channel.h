#pragma once
// One open channel: its file, its mode and its transfer buffer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/bytes/stop_map.h"
#include "runtime/channels/channel_mode.h"
#include "runtime/host/file_system.h"

namespace twolist {

struct FileChannel {
  // A disk file moves in blocks of 512 bytes: a report, and a listing that another channel has
  // open too, whose every read then shows what that channel has written out. A listing that no
  // other channel has open (no channel can open it for output meanwhile) is read in pieces of
  // 64 KiB, so that a line seldom meets the end of what is held. A device moves one byte at a
  // time.
  static constexpr std::size_t kBlockSize = 512;
  static constexpr std::size_t kPieceSize = 64 * 1024;

  // Room after the bytes held in an input buffer for two bytes that are not CR LF.
  static constexpr std::size_t kPastHeld = 2;

  explicit FileChannel(std::size_t transfer)
      : buffer(std::make_unique_for_overwrite<char[]>(transfer + kPastHeld)),
        // Zeroed: a search may read the words past the last read's map.
        stops(std::make_unique<std::uint64_t[]>(bytes::stopMapRoom(transfer))),
        transferSize(transfer) {
    stops[0] = 1;  // nothing held yet: the map marks its end
    endHeldBytes(buffer.get(), 0);
  }
  // After count bytes are held in buffer: the two bytes past them are not CR LF, so that a CR LF
  // that a reader finds at a stop is held whole.
  static void endHeldBytes(char* held, std::size_t count) {
    held[count] = '\0';
    held[count + 1] = '\0';
  }
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;

  int number = 0;
  ChannelMode mode = ChannelMode::input;
  host::FileHandle handle = -1;
  host::FileIdentity identity;   // which host file the handle reaches, whatever its name
  bool isDevice = false;         // a character device or a FIFO: one byte at a time, no end mark
  bool dataLeft = true;          // input: cleared for good at the end of the data
  bool truncatePending = false;  // output: the file is still to be cut at its first write-out
  bool cutRefused = false;       // output: the cut failed; nothing is ever written over the file
  std::unique_ptr<char[]> buffer;
  // input: the stop map (runtime/bytes/stop_map.h) of the bytes the last read placed in buffer.
  std::unique_ptr<std::uint64_t[]> stops;
  // the bytes of buffer (but for kPastHeld), which one host read or write moves at most
  std::size_t transferSize;
  std::size_t bufferCount = 0;  // input: bytes the last read placed in the buffer
  std::size_t bufferPos = 0;    // input: next byte to take; output: bytes waiting
  std::string path;             // the normalised name, as "C:\UL.DAT"
};

}  // namespace twolist
