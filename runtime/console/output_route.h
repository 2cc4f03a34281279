#pragma once
// Where printed text goes: the screen, or a standard output that is not the terminal. The print
// family writes through a route and asks it for its column, so that a text that would not fit
// starts on a new line and print zones line up, whichever way the text goes.

#include <string_view>

namespace twolist {

class OutputRoute {
 public:
  virtual ~OutputRoute() = default;

  // Writes printed bytes, acting on the control codes as the route does.
  virtual void write(std::string_view bytes) = 0;
  // Writes bytes that hold no control code (none below 32), such as a run of blanks.
  virtual void writeGlyphs(std::string_view glyphs) = 0;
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
