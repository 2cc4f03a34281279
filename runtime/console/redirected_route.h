#pragma once
// Printed text to a standard output that is not the terminal. Bytes are written as they are,
// except that LF becomes the line end CR LF; nothing reaches the screen. The route counts the
// column of everything it writes (TAB on to the next of columns 9, 17, 25 and so on; LF, VT, FF
// and CR back to column 1; any other byte one column on), so that the print family can fit texts
// and zones to it.

#include <string_view>

#include "runtime/console/output_route.h"
#include "runtime/host/standard_streams.h"

namespace twolist {

class RedirectedRoute final : public OutputRoute {
 public:
  explicit RedirectedRoute(host::StandardStreams& streams) : streams_(streams) {}

  // Only LF becomes a line end; every other byte, CR and the bell included, goes as it is.
  void write(std::string_view bytes) override { put(bytes, true); }
  void lineEnd() override;
  void beep() override { writeRaw("\a"); }  // BEL to the output, as any other byte
  int column() const override { return column_; }

  // Writes bytes exactly as given, LF included, still counting the column.
  void writeRaw(std::string_view bytes) { put(bytes, false); }
  // Writes a line that holds no byte of TAB, LF, VT, FF and CR before its closing CR LF.
  void writeEndedLine(std::string_view line) {
    streams_.writeOutput(line);
    column_ = 1;
  }

 private:
  void put(std::string_view bytes, bool lfEndsLine);

  host::StandardStreams& streams_;
  int column_ = 1;
};

}  // namespace twolist
