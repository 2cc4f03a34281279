#pragma once
// Where the keys of a keyboard entry come from: the keyboard, or the bytes of a standard input
// that is not the terminal.

#include <optional>

#include "runtime/host/key.h"

namespace twolist {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key, waiting for it if need be; nullopt when standard input has ended.
  virtual std::optional<host::Key> next() = 0;
  // Whether another key can be read at once, so that typed bytes can be placed together.
  virtual bool waiting() = 0;
};

}  // namespace twolist
