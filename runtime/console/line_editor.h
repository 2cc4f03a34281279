#pragma once
// The text of one keyboard entry and what each key does to it. Pure: no screen, no keyboard.
// The Console feeds it keys, shows its text and acts on the outcomes that concern the screen.

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/host/key.h"

namespace twolist {

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;
  static constexpr std::size_t kMaxBatch = 16;

  enum class Outcome {
    edited,         // text, text cursor or insertMode may have changed
    beep,           // refused or meaningless key: sound the bell, nothing changed
    ignored,        // no effect and no bell
    enter,          // the entry is done
    breakKey,       // Ctrl-C or Ctrl-Break
    toggleKeyLine,  // Ctrl-T
  };

  // Whether the key types its own byte into the text (and so may join a batch).
  static bool isTyped(const host::Key& key);

  // Places typed bytes at the text cursor, all or none: a batch that would make the text longer
  // than kMaxLength is refused whole (beep).
  Outcome type(std::string_view bytes);

  // Any key; typed keys are placed as a batch of one.
  Outcome press(const host::Key& key);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  bool insertMode() const { return insertMode_; }

 private:
  std::string text_;
  std::size_t cursor_ = 0;
  bool insertMode_ = false;
};

}  // namespace twolist
