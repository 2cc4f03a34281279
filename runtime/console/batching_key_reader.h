#pragma once
// The line editor's input in the steps that it takes them: typed bytes that are already waiting
// are read together, up to LineEditor::kMaxBatch of them, so that a paste goes in as one change;
// any other key comes alone. The key that ends a batch without being typed is held for the next
// step.

#include <functional>
#include <optional>
#include <string>

#include "runtime/console/key_source.h"
#include "runtime/host/key.h"

namespace twolist {

class BatchingKeyReader {
 public:
  struct Step {
    std::string typed;             // the typed bytes in order; empty when the step is another key
    std::optional<host::Key> key;  // the key that does not type, when typed is empty
    bool ended = false;            // the input ended, after the typed bytes if there are any
  };

  explicit BatchingKeyReader(KeySource& keys) : keys_(keys) {}

  // The next step. beforeWaiting is called first when the step has to read its first key from
  // the source, not when that key is the one held from the last step.
  Step next(const std::function<void()>& beforeWaiting);

 private:
  KeySource& keys_;
  std::optional<host::Key> held_;
};

}  // namespace twolist
