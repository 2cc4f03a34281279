#pragma once
// Where printed text goes: the screen, or a standard output that is not the terminal. The print
// family writes through a route and asks it for its column, so that a text that would not fit
// starts on a new line and print zones line up, whichever way the text goes.

#include <cstddef>
#include <string_view>

namespace twolist {

// A row of blanks, of which a run of blanks takes as many as it needs.
inline constexpr std::string_view kRowOfBlanks =
    "                                                                                ";

class OutputRoute {
 public:
  virtual ~OutputRoute() = default;

  // Writes printed bytes, acting on the control codes as the route does.
  virtual void write(std::string_view bytes) = 0;
  // Writes count blanks.
  virtual void writeBlanks(std::size_t count) = 0;
  // Ends the line.
  virtual void lineEnd() = 0;
  // Sounds the bell.
  virtual void beep() = 0;
  // The column (from 1) that the next byte goes to; 81 on the screen while a wrap is pending.
  virtual int column() const = 0;
  // Hands what the route holds of the last call's bytes to the host, in one write.
  virtual void send() = 0;
};

}  // namespace twolist
