#pragma once
// The terminal that shows the Console's cell model. The model is the truth; a Display only
// mirrors it, drawing changed cells no more often than the terminal can usefully show them. The
// cells handed to it are the Console's own and stay valid until close: a Display may draw them
// later. A drawing that has to wait for the terminal may leave by EndingSignal (system.h) when a
// signal ends the run; the next drawing then repaints the whole screen.

#include <functional>

#include "runtime/host/screen_cells.h"

namespace twolist::host {

class Display {
 public:
  virtual ~Display() = default;

  // The start of the run, once the keyboard is in raw mode and before anything is drawn: the
  // display asks what close must give back (the cursor's shape). It does not wait for the
  // terminal's answer, which comes among the keys.
  virtual void open() = 0;

  // The cells or the cursor may have changed. Cheap, and it draws nothing itself: the host
  // shows the model within a short time (about 50 ms), whatever the program does next, and
  // draws about 60 times a second at most.
  virtual void changed(const ScreenCells& cells, const CursorView& cursor) = 0;

  // The program may leave the last change of a fast series out of the cells until it can be
  // seen: before every drawing of its own (the pulse's, a repaint) the display calls update,
  // which puts such a change into the cells and tells changed. The program calls flush and
  // close with its cells up to date. Set once before the first change; empty: none.
  using Update = std::function<void()>;
  virtual void updateBeforeDrawing(Update update) = 0;

  // Brings the terminal up to date now: before waiting for a key, and before text that does not
  // go through the cell model reaches the terminal.
  virtual void flush(const ScreenCells& cells, const CursorView& cursor) = 0;

  // Sounds the terminal's bell; bells asked for within one drawing interval ring once.
  virtual void bell() = 0;

  // The end of the run: draws what is left, then puts the terminal's cursor at column 1 of the
  // row below the last row that shows text, for the shell, and shows it with the shape it had
  // at start. The screen is left as it is. May wait briefly for answers still on their way.
  virtual void close(const ScreenCells& cells, const CursorView& cursor) = 0;
};

}  // namespace twolist::host
