#pragma once
// The terminal that shows the Console's cell model. The model is the truth; a Display only
// mirrors it, drawing changed cells no more often than the terminal can usefully show them.
// A drawing that has to wait for the terminal may leave by EndingSignal (system.h) when a signal
// ends the run; the next drawing then repaints the whole screen.

#include "runtime/host/screen_cells.h"

namespace twolist::host {

class Display {
 public:
  virtual ~Display() = default;

  // The cells or the cursor may have changed. Cheap: draws only when enough time has passed
  // since the last drawing (about 60 times a second at most), otherwise remembers to.
  virtual void changed(const ScreenCells& cells, const CursorView& cursor) = 0;

  // Brings the terminal up to date now: before waiting for a key, and before text that does not
  // go through the cell model reaches the terminal.
  virtual void flush(const ScreenCells& cells, const CursorView& cursor) = 0;

  // Sounds the terminal's bell.
  virtual void bell() = 0;

  // The end of the run: draws what is left, then shows the cursor with the terminal's default
  // shape at cursor's place. The screen is left as it is.
  virtual void close(const ScreenCells& cells, const CursorView& cursor) = 0;
};

}  // namespace twolist::host
