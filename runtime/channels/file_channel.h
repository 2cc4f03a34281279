#pragma once
// One open channel: its file, its mode and its transfer buffer.

#include <array>
#include <cstddef>
#include <string>

#include "runtime/channels/channel_mode.h"
#include "runtime/host/file_system.h"

namespace twolist {

struct FileChannel {
  static constexpr std::size_t kBufferSize = 512;

  FileChannel() = default;
  // held may point into the channel itself.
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
  std::array<char, kBufferSize> buffer{};
  // input: where the bytes of the last read lie, the buffer or, when the file system hands out
  // what it has read ahead in place, there (readsInPlace: no other channel has the file open)
  const char* held = buffer.data();
  bool readsInPlace = false;
  std::size_t bufferCount = 0;  // input: bytes the last read placed at held
  std::size_t bufferPos = 0;    // input: next byte to take; output: bytes waiting
  std::string path;             // the normalised name, as "C:\UL.DAT"

  // The transfer size: the whole buffer for a disk file, one byte for a device.
  std::size_t capacity() const { return isDevice ? 1 : kBufferSize; }
};

}  // namespace twolist
