#include "runtime/console/redirected_route.h"

namespace twolist {

void RedirectedRoute::send() {
  if (heldSize_ == 0) return;
  // Taken out first: a write that leaves by an exception does not send the bytes again.
  const std::size_t size = heldSize_;
  heldSize_ = 0;
  streams_.writeOutput({held_.data(), size});
}

void RedirectedRoute::holdPastRoom(std::string_view bytes) {
  send();
  if (bytes.size() > kHeldBytes) {
    streams_.writeOutput(bytes);
  } else {
    hold(bytes);
  }
}

void RedirectedRoute::holdBlanks(std::size_t count) {
  for (std::size_t left = count; left > 0;) {
    const std::size_t run = left < kRowOfBlanks.size() ? left : kRowOfBlanks.size();
    hold(kRowOfBlanks.substr(0, run));
    left -= run;
  }
}

// The runs between the bytes that move the column otherwise are held as they are and move one
// column each; only the bytes between the runs are looked at one by one.
void RedirectedRoute::putAcross(std::string_view bytes, const char* control, bool lfEndsLine) {
  const char* run = bytes.data();  // the first byte not yet held
  const char* at = run;
  const char* const end = run + bytes.size();
  for (;;) {
    column_ += static_cast<int>(control - at);
    if (control == end) break;
    if (*control == '\t') {
      column_ = (column_ - 1) / 8 * 8 + 9;
    } else {
      column_ = 1;
    }
    if (*control == '\n' && lfEndsLine) {
      hold({run, static_cast<std::size_t>(control - run)});
      hold("\r\n");
      run = control + 1;
    }
    at = control + 1;
    control = bytes::findInRange(at, end, 9, 13);
  }
  hold({run, static_cast<std::size_t>(end - run)});
}

}  // namespace twolist
