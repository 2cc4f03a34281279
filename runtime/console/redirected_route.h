#pragma once
// Printed text to a standard output that is not the terminal. Bytes are written as they are,
// except that LF becomes the line end CR LF; nothing reaches the screen. The route counts the
// column of everything it writes (TAB on to the next of columns 9, 17, 25 and so on; LF, VT, FF
// and CR back to column 1; any other byte one column on), so that the print family can fit texts
// and zones to it. What one call of the Console writes is held until the call sends it, so that
// a printed line, its pieces and its line end, goes to standard output in one write.

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "runtime/bytes/byte_search.h"
#include "runtime/console/output_route.h"
#include "runtime/host/standard_streams.h"

namespace twolist {

class RedirectedRoute final : public OutputRoute {
 public:
  // Room for a few rows of text; a piece that does not fit goes out whole after what is held.
  static constexpr std::size_t kHeldBytes = 256;

  explicit RedirectedRoute(host::StandardStreams& streams) : streams_(streams) {}

  // Only LF becomes a line end; every other byte, CR and the bell included, goes as it is.
  void write(std::string_view bytes) override { put(bytes, true); }
  void writeGlyphs(std::string_view glyphs) override {
    column_ += static_cast<int>(glyphs.size());
    hold(glyphs);
  }
  void lineEnd() override {
    hold("\r\n");
    column_ = 1;
  }
  void beep() override { writeRaw("\a"); }  // BEL to the output, as any other byte
  int column() const override { return column_; }
  void send() override;

  // Writes bytes exactly as given, LF included, still counting the column.
  void writeRaw(std::string_view bytes) { put(bytes, false); }

 private:
  // Inline, as the print family's pieces are a few bytes each: a piece without a byte that
  // moves the column otherwise (TAB, LF, VT, FF, CR) is held as it is.
  void put(std::string_view bytes, bool lfEndsLine) {
    const char* const end = bytes.data() + bytes.size();
    const char* const control = bytes::findInRange(bytes.data(), end, 9, 13);
    if (control != end) {
      putAcross(bytes, control, lfEndsLine);
      return;
    }
    column_ += static_cast<int>(bytes.size());
    hold(bytes);
  }
  // The same for bytes of which control is the first that moves the column otherwise.
  void putAcross(std::string_view bytes, const char* control, bool lfEndsLine);
  void hold(std::string_view bytes) {
    if (heldSize_ + bytes.size() > held_.size()) {
      holdPastRoom(bytes);
      return;
    }
    if (!bytes.empty()) std::memcpy(held_.data() + heldSize_, bytes.data(), bytes.size());
    heldSize_ += bytes.size();
  }
  // What is held goes out first, then bytes are held, or sent whole when they are more.
  void holdPastRoom(std::string_view bytes);

  host::StandardStreams& streams_;
  int column_ = 1;
  std::array<char, kHeldBytes> held_{};
  std::size_t heldSize_ = 0;
};

}  // namespace twolist
