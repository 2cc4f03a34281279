#include "runtime/console/redirected_route.h"

#include "runtime/host/byte_search.h"

namespace twolist {

void RedirectedRoute::write(std::string_view bytes) {
  // Only LF becomes a line end; every other byte, CR and the bell included, goes as it is.
  for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n')) {
    writeRaw(bytes.substr(0, lf));
    lineEnd();
    bytes.remove_prefix(lf + 1);
  }
  writeRaw(bytes);
}

void RedirectedRoute::writeRaw(std::string_view bytes) {
  if (bytes.empty()) return;
  streams_.writeOutput(bytes);
  // Runs of bytes that are none of TAB, LF, VT, FF and CR move one column each.
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  for (;;) {
    const char* const control = host::findInRange(at, end, 9, 13);
    column_ += static_cast<int>(control - at);
    if (control == end) return;
    if (*control == '\t') {
      column_ = (column_ - 1) / 8 * 8 + 9;
    } else {
      column_ = 1;
    }
    at = control + 1;
  }
}

}  // namespace twolist
