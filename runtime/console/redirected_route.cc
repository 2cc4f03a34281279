#include "runtime/console/redirected_route.h"

#include "runtime/bytes/byte_search.h"

namespace twolist {

void RedirectedRoute::lineEnd() {
  streams_.writeOutput("\r\n");
  column_ = 1;
}

// Runs of bytes that are none of TAB, LF, VT, FF and CR go to standard output as they are and
// move one column each; only the bytes between the runs are looked at one by one.
void RedirectedRoute::put(std::string_view bytes, bool lfEndsLine) {
  const char* run = bytes.data();  // the first byte not yet handed to the stream
  const char* at = run;
  const char* const end = run + bytes.size();
  for (;;) {
    const char* const control = bytes::findInRange(at, end, 9, 13);
    column_ += static_cast<int>(control - at);
    if (control == end) break;
    if (*control == '\t') {
      column_ = (column_ - 1) / 8 * 8 + 9;
    } else {
      column_ = 1;
    }
    if (*control == '\n' && lfEndsLine) {
      if (control != run) streams_.writeOutput({run, static_cast<std::size_t>(control - run)});
      streams_.writeOutput("\r\n");
      run = control + 1;
    }
    at = control + 1;
  }
  if (run != end) streams_.writeOutput({run, static_cast<std::size_t>(end - run)});
}

}  // namespace twolist
