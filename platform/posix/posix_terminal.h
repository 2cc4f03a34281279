#pragma once
// The terminal the program is shown on, as the Console's Display and Keyboard.
//
// Drawing goes to standard output when it is a terminal, otherwise to standard input's terminal
// when it is one (so typed text still shows), otherwise nowhere; always through a non-blocking
// description of the program's own, so that a terminal that takes no output never holds the
// run (output waits beat the pulse, and after an ending signal what is not taken in time is
// dropped). Only the main screen is used, so the last screen stays after the run. Keys are read
// from standard input when it is a terminal. Raw mode is the System's business (PosixSystem), not
// this class's.
//
// Drawing is a task of the host's pulse: a change only marks the model as changed, and the
// pulse, which beats at every stand-in call and, while one waits, when the drawing is due, draws
// it once the drawing interval (about 60 drawings a second) has passed. Bells asked for within
// one interval ring once, with the next drawing. A resize wakes the wait under way.

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/host_pulse.h"
#include "runtime/host/display.h"
#include "runtime/host/keyboard.h"
#include "runtime/terminal/key_decoder.h"
#include "runtime/terminal/key_reader.h"
#include "runtime/terminal/screen_renderer.h"
#include "runtime/terminal/terminfo_keys.h"

namespace twolist::host {

// How a terminal's cursor gets its shapes and how it is given back at the end.
struct CursorControl {
  terminal::CursorShapes shapes;
  // What gives the cursor back the shape the user had. Nothing: ask the terminal at start
  // (PosixTerminal::askCursorShape), and until it tells, its default shape (CSI 0 SP q).
  std::optional<std::string> giveBack;
};

class PosixTerminal final : public Display, public Keyboard {
 public:
  // The Linux console (TERM=linux) parses no query: its terminfo's cnorm and cvvis shape the
  // cursor, and cnorm gives it back. Every other terminal is asked.
  static CursorControl cursorControlFor(std::string_view term);

  // Picks the terminal from the standard streams; the glyphs from the locale's character set;
  // the erase key from the keyboard terminal's VERASE; extra key sequences, the keypad's
  // switches and the cursor's control from TERM.
  PosixTerminal();
  // Draws on displayFd and reads keys from keyboardFd (either -1 for none); neither is closed.
  // The keypad's switches are used only when keys are read from the display's own terminal
  // and both are known.
  PosixTerminal(int displayFd, int keyboardFd, terminal::ScreenRenderer::Glyphs glyphs,
                terminal::KeyDecoder::Settings keys, CursorControl cursor = {},
                terminal::TerminfoKeypad keypad = {});
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  int displayFd() const { return displayFd_; }
  int keyboardFd() const { return keyboardFd_; }
  // Whether drawing may block in the kernel: the display is not a description of the
  // terminal's own (the terminal could not be opened again) and it blocks.
  bool displayMayBlock() const;
  // Draws on this pulse and beats it while waiting (the pulse must outlive the terminal).
  void usePulse(HostPulse& pulse);

  // Asks the terminal for its cursor's shape (DECRQSS for DECSCUSR, then the primary device
  // attributes, which every terminal answers) and waits for the answers at most `patience`.
  // Call once the keyboard is in raw mode. Does nothing without a keyboard on the display's own
  // terminal, or where the cursor is given back in a fixed way. Keys typed meanwhile are kept;
  // answers that come later are taken among the keys, and close waits a little for them.
  void askCursorShape(std::chrono::milliseconds patience = std::chrono::milliseconds{0});
  // Calls listener with the bytes that give the terminal back (the cursor's give-back, then
  // keypad transmit mode off) now and again whenever they change, for a copy that a signal
  // handler can write. They change only when an answer of the terminal arrives.
  using GiveBackListener = std::function<void(std::string_view)>;
  void whenGiveBackChanges(GiveBackListener listener);

  // Switches keypad transmit mode on, so that the keys send the sequences of the terminal's
  // description, and asks for the cursor's shape without waiting for the answers: the screen
  // is drawn at once, whether the terminal answers or not. Call once the keyboard is in raw mode.
  void open() override;

  void changed(const ScreenCells& cells, const CursorView& cursor) override;
  void updateBeforeDrawing(Update update) override { update_ = std::move(update); }
  void flush(const ScreenCells& cells, const CursorView& cursor) override;
  void bell() override;
  // Gives the terminal back: the cursor as it was, keypad transmit mode off. Answers still on
  // their way are waited for until kAnswerPatience after the query, so that none reaches the
  // shell as typed text. After close the terminal's contents count as unknown: a later drawing
  // repaints fully.
  void close(const ScreenCells& cells, const CursorView& cursor) override;

  // Without a keyboard terminal, or once it has gone away, every key read is Ctrl-C (byte 3),
  // so that keyboard entry ends instead of waiting for ever.
  Key readKey() override;
  bool keyWaiting() override;
  // Forgets the keys typed so far and any sequence under way (the answers among them are
  // still taken).
  void discardTypeAhead() override;

  // How long after the query the end of the run waits for the terminal's answers.
  static constexpr std::chrono::milliseconds kAnswerPatience{200};

  // Job control. suspend: before the process stops, the terminal is left as a shell expects it:
  // attributes reset, the cursor at column 1 below the program's text, shown with the shape it
  // had at start, keypad transmit mode off. resume: once the program has the terminal again,
  // keypad transmit mode is switched on again and the whole screen is repainted from the model
  // (at the terminal's size now).
  void suspend();
  void resume();

 private:
  struct Choice;
  explicit PosixTerminal(Choice choice);

  // The pulse's task: repaints after a resize, draws a changed model once the interval has
  // passed, rings a bell that waits. Returns when it has work next (nextDrawing).
  HostPulse::Due keepUp();
  // When the changed model or the bell that waits is to be drawn; nothing: none waits.
  HostPulse::Due nextDrawing() const;
  void draw(const ScreenCells& cells, const CursorView& cursor);
  terminal::TerminalSize size() const;
  void send(std::string_view bytes) const;
  // Waits until the keyboard can be read or timeout runs out (nothing: no limit).
  bool waitForInput(std::optional<std::chrono::milliseconds> timeout);
  // Reads what the keyboard has into the key reader; false when it has ended.
  bool readAvailable();
  // Reads what has come so far, without waiting.
  void readWhatHasCome();
  // Takes the answers that come until the device attributes' answer or the deadline.
  void awaitAnswersUntil(std::chrono::steady_clock::time_point deadline);
  // Gives the cursor back with the style the terminal told, once it has told one.
  void noteCursorStyle();

  int displayFd_;
  int keyboardFd_;
  int ownedFd_;  // the display's description when this class opened it, else -1
  HostPulse* pulse_ = nullptr;
  std::size_t pulseTask_ = 0;
  terminal::ScreenRenderer renderer_;
  terminal::KeyReader keyReader_;
  bool asksCursorShape_;
  std::optional<std::chrono::steady_clock::time_point> queriedAt_;
  std::optional<int> toldStyle_;  // the cursor's style that giveBack_ gives back
  // What every ending and a stop send to show the cursor with the shape it had at start.
  std::string giveBack_;
  GiveBackListener giveBackListener_;
  terminal::TerminfoKeypad keypad_;  // both empty: the keypad's mode is left alone
  bool keypadTransmits_ = false;     // switched on by open, until close

  std::optional<terminal::ShownScreen> shown_;  // what the terminal shows; nothing: unknown
  std::optional<terminal::ShownScreen>
      drawn_;  // the last drawing, kept when the terminal's is unknown
  // The model as last handed over: drawn by the pulse once the interval has passed.
  Update update_;  // what the program left for the next drawing goes into the cells
  const ScreenCells* latest_ = nullptr;
  CursorView latestCursor_;
  bool dirty_ = false;
  bool drawing_ = false;    // a drawing is being written: the pulse that its wait beats skips
  bool lostTrack_ = false;  // the terminal was given back and taken again during a drawing
  bool bellWaiting_ = false;
  std::chrono::steady_clock::time_point lastDrawing_{};
  std::chrono::steady_clock::time_point lastBell_{};

  struct sigaction previousResizeAction_ {};
  bool resizeActionInstalled_ = false;
};

}  // namespace twolist::host
