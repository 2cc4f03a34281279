#pragma once
// The keyboard of the terminal, read only while keyboard entry waits for a key. readKey and
// keyWaiting may leave by EndingSignal (system.h) when a signal ends the run.

#include "runtime/host/key.h"

namespace twolist::host {

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Waits for the next key press. The caller has brought the display up to date first.
  virtual Key readKey() = 0;

  // True when a key can be read at once, without waiting: keys typed ahead or pasted.
  virtual bool keyWaiting() = 0;

  // Forgets every key typed so far.
  virtual void discardTypeAhead() = 0;
};

}  // namespace twolist::host
