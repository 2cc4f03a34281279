#include "runtime/console/redirected_route.h"

#include <cstdint>

namespace twolist {

void RedirectedRoute::write(std::string_view bytes) {
  // Only LF becomes a line end; every other byte, CR and the bell included, goes as it is.
  for (const char c : bytes) {
    if (c == '\n') {
      lineEnd();
    } else {
      writeRaw(std::string_view(&c, 1));
    }
  }
}

void RedirectedRoute::writeRaw(std::string_view bytes) {
  streams_.writeOutput(bytes);
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == 9) {
      column_ = (column_ - 1) / 8 * 8 + 9;
    } else if (b >= 10 && b <= 13) {
      column_ = 1;
    } else {
      ++column_;
    }
  }
}

}  // namespace twolist
