#pragma once
// The keys of the terminal's keyboard; its input never ends.

#include <optional>

#include "runtime/console/key_source.h"
#include "runtime/host/keyboard.h"

namespace twolist {

class KeyboardKeys final : public KeySource {
 public:
  explicit KeyboardKeys(host::Keyboard& keyboard) : keyboard_(keyboard) {}
  std::optional<host::Key> next() override { return keyboard_.readKey(); }
  bool waiting() override { return keyboard_.keyWaiting(); }

 private:
  host::Keyboard& keyboard_;
};

}  // namespace twolist
