#pragma once
// The terminal the program is shown on, as the Console's Display and Keyboard.
//
// Drawing goes to standard output when it is a terminal, otherwise to /dev/tty when standard
// input is a terminal (so typed text still shows), otherwise nowhere. Only the main screen is
// used, so the last screen stays after the run. Keys are read from standard input when it is a
// terminal. Raw mode is the System's business (PosixSystem), not this class's.

#include <chrono>
#include <csignal>
#include <optional>
#include <vector>

#include "runtime/host/display.h"
#include "runtime/host/key_decoder.h"
#include "runtime/host/keyboard.h"
#include "runtime/host/posix/host_pulse.h"
#include "runtime/host/screen_renderer.h"

namespace twolist::host {

class PosixTerminal final : public Display, public Keyboard {
 public:
  // Picks the terminal from the standard streams; the glyphs from the locale's character set;
  // the erase key from the keyboard terminal's VERASE; extra key sequences from TERM's terminfo.
  PosixTerminal();
  // Draws on displayFd and reads keys from keyboardFd (either -1 for none); neither is closed.
  PosixTerminal(int displayFd, int keyboardFd, ScreenRenderer::Glyphs glyphs,
                KeyDecoder::Settings keys);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  int displayFd() const { return displayFd_; }
  // Waits beat this pulse (which must outlive the terminal).
  void usePulse(HostPulse& pulse) { pulse_ = &pulse; }
  int keyboardFd() const { return keyboardFd_; }

  void changed(const ScreenCells& cells, const CursorView& cursor) override;
  void flush(const ScreenCells& cells, const CursorView& cursor) override;
  void bell() override;
  // After close the terminal's contents count as unknown: a later drawing repaints fully.
  void close(const ScreenCells& cells, const CursorView& cursor) override;

  // Without a keyboard terminal, or once it has gone away, every key read is Ctrl-C (byte 3),
  // so that keyboard entry ends instead of waiting for ever.
  Key readKey() override;
  bool keyWaiting() override;
  void discardTypeAhead() override;

  // Job control. suspend: before the process stops, the terminal is left as a shell expects it:
  // attributes reset, the cursor at column 1 below the program's text, shown with the
  // terminal's default shape. resume: once the program has the terminal again, the whole
  // screen is repainted from the last drawing (at the terminal's size now).
  void suspend();
  void resume();

 private:
  struct Choice;
  explicit PosixTerminal(Choice choice);

  void draw(const ScreenCells& cells, const CursorView& cursor);
  void repaintIfResized();
  TerminalSize size() const;
  void send(std::string_view bytes) const;
  // Waits until the keyboard can be read or timeout runs out (nothing: no limit).
  bool waitForInput(std::optional<std::chrono::milliseconds> timeout);
  // Reads what the keyboard has; false when it has ended.
  bool readAvailable();
  Key take(const DecodedKey& decoded);

  int displayFd_;
  int keyboardFd_;
  int ownedFd_;  // /dev/tty when this class opened it, else -1
  HostPulse* pulse_ = nullptr;
  ScreenRenderer renderer_;
  KeyDecoder decoder_;
  std::optional<ShownScreen> shown_;  // what the terminal shows; nothing: unknown
  std::optional<ShownScreen> drawn_;  // the last drawing, kept when the terminal's is unknown
  std::chrono::steady_clock::time_point lastDrawing_{};
  std::vector<std::uint8_t> input_;  // read from the keyboard, not yet decoded
  struct sigaction previousResizeAction_ {};
  bool resizeActionInstalled_ = false;
};

}  // namespace twolist::host
