#pragma once
// Standard input and output as byte streams, and whether each of them is the terminal.

#include <string_view>

namespace twolist::host {

class StandardStreams {
 public:
  virtual ~StandardStreams() = default;

  // Whether standard output (input) is the terminal that the program is shown on.
  virtual bool outputIsConsole() const = 0;
  virtual bool inputIsConsole() const = 0;

  // Writes bytes to standard output exactly as given. May buffer; flushOutput sends them.
  virtual void writeOutput(std::string_view bytes) = 0;
  virtual void flushOutput() = 0;

  // The next byte of standard input (0 to 255), or -1 when it has ended.
  virtual int readInputByte() = 0;
};

}  // namespace twolist::host
