#pragma once
// Standard input and output as byte streams, and whether each of them is the terminal. A call
// that may wait (a write-out, a read) may leave by EndingSignal (system.h) when a signal ends the
// run; nothing already written out is written again and no byte read is lost.

#include <string_view>

namespace twolist::host {

class StandardStreams {
 public:
  virtual ~StandardStreams() = default;

  // Whether standard output (input) is the terminal that the program is shown on.
  virtual bool outputIsConsole() const = 0;
  virtual bool inputIsConsole() const = 0;

  // Writes bytes to standard output exactly as given. May buffer; flushOutput sends them. Printing
  // never fails: bytes that standard output refuses (a reader that has gone, a full disk) are
  // dropped and the run goes on.
  virtual void writeOutput(std::string_view bytes) = 0;
  virtual void flushOutput() = 0;

  // The next byte of standard input (0 to 255), or -1 when it has ended. Whatever waits to be
  // written to standard output goes out before standard input is read.
  virtual int readInputByte() = 0;
};

}  // namespace twolist::host
