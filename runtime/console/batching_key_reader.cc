/*
 * Gathers waiting typed keys into one step and keeps back the first key that does not type, so
 * keys are delivered in the order they were read.
 */
#include "runtime/console/batching_key_reader.h"

#include "runtime/console/line_editor.h"

namespace twolist {

BatchingKeyReader::Step BatchingKeyReader::next(const std::function<void()>& beforeWaiting) {
  std::optional<host::Key> key = held_;
  held_.reset();
  if (!key) {
    beforeWaiting();
    key = keys_.next();
  }
  Step step;
  if (!key) {
    step.ended = true;
    return step;
  }
  if (!LineEditor::isTyped(*key)) {
    step.key = key;
    return step;
  }
  step.typed.push_back(static_cast<char>(key->byte));
  // Asking waiting() first keeps a begun batch from blocking; at the limit the remaining keys stay
  // in the source.
  while (step.typed.size() < LineEditor::kMaxBatch && keys_.waiting()) {
    std::optional<host::Key> more = keys_.next();
    if (!more) {
      step.ended = true;
      break;
    }
    if (!LineEditor::isTyped(*more)) {
      held_ = more;
      break;
    }
    step.typed.push_back(static_cast<char>(more->byte));
  }
  return step;
}

}  // namespace twolist
