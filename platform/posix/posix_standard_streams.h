#pragma once
// Standard input and output of the process (file descriptors 0 and 1), buffered. Output to a
// pipe, a FIFO or a terminal goes through a non-blocking description of its own, so that a
// reader that stays but never reads cannot hold the run.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/posix/host_pulse.h"
#include "runtime/host/standard_streams.h"

namespace twolist::host {

class PosixStandardStreams final : public StandardStreams {
 public:
  // Output is written out once this much is held back.
  static constexpr std::size_t kOutputBufferSize = 64 * 1024;

  // Takes the room for the held-back output here, once: printing never needs more memory, so
  // that the report of running out of it always has room.
  PosixStandardStreams();
  // Sends what is still buffered, without beating the pulse: it cannot throw.
  ~PosixStandardStreams() override;
  PosixStandardStreams(const PosixStandardStreams&) = delete;
  PosixStandardStreams& operator=(const PosixStandardStreams&) = delete;

  // A stream is the console when it is a terminal (checked once, at construction).
  bool outputIsConsole() const override { return outputIsTerminal_; }
  bool inputIsConsole() const override { return inputIsTerminal_; }
  // Waits beat this pulse (which must outlive the streams).
  void usePulse(HostPulse& pulse) { pulse_ = &pulse; }
  // Whether writing standard output may block in the kernel: it could not be opened again
  // without blocking (a socket, a terminal the user may not open).
  bool outputMayBlock() const;

  // Holds the bytes back, and writes them out once kOutputBufferSize have gathered. An ending
  // signal that a wait for room meets leaves only once every byte of the call is held or out.
  void writeOutput(std::string_view bytes) override;
  // Writes everything buffered, through partial writes and interruptions. When standard output
  // refuses (a reader that has gone, a full disk) the bytes are dropped: there is nowhere to
  // report it; so are those it has not taken once an ending signal's patience has run out.
  void flushOutput() override;

  // Waits for the next byte, also on a non-blocking input; -1 only at its end or on an error.
  // Standard output is written out before every read.
  int readInputByte() override;

 private:
  // Writes out the first count bytes held, keeping the rest; its waits beat pulse, which may be
  // null (then nothing can throw).
  void writeOut(HostPulse* pulse, std::size_t count);
  // Of a full room, the bytes up to a multiple of kOutputBufferSize in the output.
  std::size_t heldToBoundary() const;

  bool outputIsTerminal_;
  bool inputIsTerminal_;
  std::unique_ptr<char[]> output_;  // the held-back output's fixed room, taken before the fd
  std::size_t held_ = 0;            // the bytes of it in use
  int ownOutputFd_;  // standard output's non-blocking description, or -1: fd 1 itself
  // Where the next byte written out lands in standard output's file, as far as the program
  // knows (0 on a pipe or a terminal); only the size of write-outs follows from it.
  std::uint64_t outputAt_;
  HostPulse* pulse_ = nullptr;
  std::vector<unsigned char> input_;
  std::size_t inputAt_ = 0;
};

}  // namespace twolist::host
