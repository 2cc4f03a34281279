#pragma once
// Standard input and output of the process (file descriptors 0 and 1), buffered.

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/host/posix/host_pulse.h"
#include "runtime/host/standard_streams.h"

namespace twolist::host {

class PosixStandardStreams final : public StandardStreams {
 public:
  PosixStandardStreams();
  // Sends what is still buffered.
  ~PosixStandardStreams() override;
  PosixStandardStreams(const PosixStandardStreams&) = delete;
  PosixStandardStreams& operator=(const PosixStandardStreams&) = delete;

  // A stream is the console when it is a terminal (checked once, at construction).
  bool outputIsConsole() const override { return outputIsTerminal_; }
  bool inputIsConsole() const override { return inputIsTerminal_; }
  // Waits beat this pulse (which must outlive the streams).
  void usePulse(HostPulse& pulse) { pulse_ = &pulse; }

  // Sends the buffer on its own once it is full.
  void writeOutput(std::string_view bytes) override;
  // Writes everything buffered, through partial writes and interruptions. When standard output
  // refuses (a reader that has gone, a full disk) the bytes are dropped: there is nowhere to
  // report it.
  void flushOutput() override;

  // Waits for the next byte, also on a non-blocking input; -1 only at its end or on an error.
  // Standard output is written out before every read.
  int readInputByte() override;

 private:
  bool outputIsTerminal_;
  bool inputIsTerminal_;
  HostPulse* pulse_ = nullptr;
  std::string output_;
  std::vector<unsigned char> input_;
  std::size_t inputAt_ = 0;
};

}  // namespace twolist::host
