#include "platform/posix/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/posix/locale_charset.h"
#include "platform/posix/output_wait.h"
#include "platform/posix/posix_system.h"
#include "platform/posix/terminfo_files.h"

namespace twolist::host {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// About 60 drawings a second at most.
constexpr milliseconds kDrawingInterval{16};

// The cursor's shape query (DECRQSS for DECSCUSR), then the primary device attributes, whose
// answer tells that every answer has come.
constexpr std::string_view kCursorShapeQuery = "\x1bP$q q\x1b\\\x1b[c";
// How long after the query the terminal's answers are looked out for among the keys (the
// device attributes' answer, which comes last, ends it sooner).
constexpr milliseconds kAnswersAwaited{5000};

// Shows the cursor; every give-back ends with it.
constexpr std::string_view kShowCursor = "\x1b[?25h";
// The terminal's own default shape, for a terminal that does not tell its shape.
constexpr std::string_view kDefaultShape = "\x1b[0 q";

volatile std::sig_atomic_t resized = 0;

extern "C" void noteResize(int) {
  resized = 1;
  wakeWaits();
}

std::uint8_t eraseByteOf(int fd) {
  termios t{};
  if (fd < 0 || tcgetattr(fd, &t) != 0 || t.c_cc[VERASE] == _POSIX_VDISABLE) return 127;
  return static_cast<std::uint8_t>(t.c_cc[VERASE]);
}

// Whether both descriptors are the same terminal, so that what one asks the other answers.
bool sameTerminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return a >= 0 && b >= 0 && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

// Clears a flag when it goes out of scope, also when an exception leaves the scope.
struct ClearOnExit {
  bool& flag;
  ~ClearOnExit() { flag = false; }
};

}  // namespace

struct PosixTerminal::Choice {
  int displayFd = -1;
  int keyboardFd = -1;
  int ownedFd = -1;
  terminal::ScreenRenderer::Glyphs glyphs = terminal::ScreenRenderer::Glyphs::ascii;
  terminal::KeyDecoder::Settings keys;
  CursorControl cursor;
  terminal::TerminfoKeypad keypad;
};

CursorControl PosixTerminal::cursorControlFor(std::string_view term) {
  if (term != "linux" && !term.starts_with("linux-")) return {};
  const terminal::TerminfoCursor sequences = loadTerminfoCursor(term);
  CursorControl control;
  control.shapes = terminal::CursorShapes{sequences.normal, sequences.veryVisible};
  control.giveBack = sequences.normal;
  return control;
}

PosixTerminal::PosixTerminal(Choice choice)
    : displayFd_(choice.displayFd),
      keyboardFd_(choice.keyboardFd),
      ownedFd_(choice.ownedFd),
      renderer_(choice.glyphs, std::move(choice.cursor.shapes)),
      keyReader_(terminal::KeyDecoder(std::move(choice.keys))),
      asksCursorShape_(!choice.cursor.giveBack),
      giveBack_(choice.cursor.giveBack.value_or(std::string(kDefaultShape))),
      keypad_(std::move(choice.keypad)) {
  giveBack_ += kShowCursor;
  // A switch without its way back, or keys read from elsewhere: the keypad is not the program's.
  if (keypad_.transmit.empty() || keypad_.local.empty() || !sameTerminal(displayFd_, keyboardFd_)) {
    keypad_ = {};
  }
  if (displayFd_ >= 0) {
    prepareSignalWake();
    struct sigaction action {};
    action.sa_handler = noteResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    resizeActionInstalled_ = sigaction(SIGWINCH, &action, &previousResizeAction_) == 0;
  }
}

PosixTerminal::PosixTerminal()
    : PosixTerminal([] {
        Choice c;
        const bool inputIsTerminal = isatty(STDIN_FILENO) == 1;
        // Drawn through a description of its own that never blocks, so that a terminal that
        // takes no output cannot hold the run; with output redirected, the keyboard's own
        // terminal, so that the two are seen to be one.
        if (isatty(STDOUT_FILENO) == 1) {
          c.ownedFd = openNonBlockingWriter(STDOUT_FILENO);
          c.displayFd = c.ownedFd >= 0 ? c.ownedFd : STDOUT_FILENO;
        } else if (inputIsTerminal) {
          c.ownedFd = openNonBlockingWriter(STDIN_FILENO);
          if (c.ownedFd < 0) {
            c.ownedFd = ::open("/dev/tty", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
          }
          c.displayFd = c.ownedFd;
        }
        if (inputIsTerminal) c.keyboardFd = STDIN_FILENO;
        LocaleCharset charset = localeCharset();
        c.glyphs = charset.utf8 ? terminal::ScreenRenderer::Glyphs::utf8
                                : terminal::ScreenRenderer::Glyphs::ascii;
        const char* term = std::getenv("TERM");
        const std::string_view termName = term != nullptr ? term : "";
        c.keys = terminal::KeyDecoder::Settings{eraseByteOf(c.keyboardFd), charset.utf8,
                                                loadTerminfoKeys(termName),
                                                std::move(charset.characterSet)};
        c.cursor = cursorControlFor(termName);
        c.keypad = loadTerminfoKeypad(termName);
        return c;
      }()) {}

PosixTerminal::PosixTerminal(int displayFd, int keyboardFd, terminal::ScreenRenderer::Glyphs glyphs,
                             terminal::KeyDecoder::Settings keys, CursorControl cursor,
                             terminal::TerminfoKeypad keypad)
    : PosixTerminal(Choice{displayFd, keyboardFd, -1, glyphs, std::move(keys), std::move(cursor),
                           std::move(keypad)}) {}

PosixTerminal::~PosixTerminal() {
  if (pulse_ != nullptr) pulse_->remove(pulseTask_);
  if (resizeActionInstalled_) sigaction(SIGWINCH, &previousResizeAction_, nullptr);
  if (ownedFd_ >= 0) ::close(ownedFd_);
}

bool PosixTerminal::displayMayBlock() const {
  return ownedFd_ != displayFd_ && writesMayBlock(displayFd_);
}

void PosixTerminal::usePulse(HostPulse& pulse) {
  // Added first: should that run out of memory, the terminal still names no task of it.
  const std::size_t task = pulse.add([this] { return keepUp(); });
  if (pulse_ != nullptr) pulse_->remove(pulseTask_);
  pulse_ = &pulse;
  pulseTask_ = task;
}

void PosixTerminal::whenGiveBackChanges(GiveBackListener listener) {
  giveBackListener_ = std::move(listener);
  if (giveBackListener_) giveBackListener_(giveBack_ + keypad_.local);
}

// ---- keypad transmit mode and the cursor's shape at start ----

void PosixTerminal::open() {
  if (!keypad_.transmit.empty() && !keypadTransmits_) {
    send(keypad_.transmit);
    keypadTransmits_ = true;
  }
  askCursorShape();
}

void PosixTerminal::askCursorShape(milliseconds patience) {
  if (!asksCursorShape_ || !sameTerminal(displayFd_, keyboardFd_)) return;
  asksCursorShape_ = false;
  queriedAt_ = Clock::now();
  keyReader_.awaitAnswers(*queriedAt_ + kAnswersAwaited);
  send(kCursorShapeQuery);
  awaitAnswersUntil(*queriedAt_ + patience);
}

void PosixTerminal::awaitAnswersUntil(Clock::time_point deadline) {
  readWhatHasCome();
  while (keyReader_.answersAwaited(Clock::now())) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !waitForInput(left) || !readAvailable()) return;
  }
}

void PosixTerminal::noteCursorStyle() {
  const std::optional<int> told = keyReader_.cursorStyle();
  if (!told || told == toldStyle_) return;
  toldStyle_ = told;
  giveBack_ = "\x1b[" + std::to_string(*told) + " q";
  giveBack_ += kShowCursor;
  if (giveBackListener_) giveBackListener_(giveBack_ + keypad_.local);
}

// ---- drawing ----

void PosixTerminal::changed(const ScreenCells& cells, const CursorView& cursor) {
  if (displayFd_ < 0) return;
  latest_ = &cells;
  latestCursor_ = cursor;
  dirty_ = true;
}

void PosixTerminal::flush(const ScreenCells& cells, const CursorView& cursor) {
  if (displayFd_ >= 0) draw(cells, cursor);
}

void PosixTerminal::bell() {
  if (displayFd_ >= 0) bellWaiting_ = true;
}

HostPulse::Due PosixTerminal::keepUp() {
  // A drawing under way finishes first; the wait around the beat it came from asks again.
  if (displayFd_ < 0 || drawing_) return std::nullopt;
  if (resized != 0 && latest_ != nullptr) dirty_ = true;  // the drawing repaints it whole
  if (!dirty_ && !bellWaiting_) return std::nullopt;
  const auto now = Clock::now();
  if (now - lastDrawing_ < kDrawingInterval) return nextDrawing();
  if (update_) update_();
  if (latest_ != nullptr) {
    draw(*latest_, latestCursor_);
  } else if (now - lastBell_ >= kDrawingInterval) {
    bellWaiting_ = false;  // nothing to draw yet: only the bell
    lastBell_ = now;
    send("\a");
  }
  return nextDrawing();
}

HostPulse::Due PosixTerminal::nextDrawing() const {
  if (!dirty_ && !bellWaiting_) return std::nullopt;
  // A bell rung within the interval waits for a drawing past its own interval too.
  const Clock::time_point after = bellWaiting_ ? std::max(lastDrawing_, lastBell_) : lastDrawing_;
  return after + kDrawingInterval;
}

void PosixTerminal::draw(const ScreenCells& cells, const CursorView& cursor) {
  drawing_ = true;
  const ClearOnExit done{drawing_};
  if (resized != 0) {
    resized = 0;
    shown_.reset();
  }
  const terminal::TerminalSize now = size();
  const terminal::Viewport viewport = terminal::ScreenRenderer::viewportFor(
      shown_ ? std::optional(shown_->viewport) : std::nullopt, cells, cursor, now);
  std::string bytes = renderer_.render(shown_, cells, cursor, now, viewport);
  const auto time = Clock::now();
  if (bellWaiting_ && time - lastBell_ >= kDrawingInterval) {
    bytes += '\a';
    bellWaiting_ = false;
    lastBell_ = time;
  }
  // Unknown until the bytes are out: a drawing that a signal cuts short is repainted next time.
  shown_.reset();
  drawn_ = terminal::ShownScreen{cells, cursor, now, viewport};
  send(bytes);
  if (lostTrack_) {
    // Stopped and continued while these bytes went out: the next drawing repaints everything.
    lostTrack_ = false;
    dirty_ = true;
  } else {
    shown_ = drawn_;
    dirty_ = false;
  }
  latest_ = &cells;
  latestCursor_ = cursor;
  lastDrawing_ = time;
}

void PosixTerminal::close(const ScreenCells& cells, const CursorView& cursor) {
  if (displayFd_ < 0) return;
  if (queriedAt_) awaitAnswersUntil(*queriedAt_ + kAnswerPatience);
  CursorView hidden = cursor;
  hidden.visible = false;
  draw(cells, hidden);
  bellWaiting_ = false;  // not rung by the drawing: one rang within the interval, this joins it
  if (shown_) send(terminal::ScreenRenderer::handBack(*shown_) + giveBack_);
  if (keypadTransmits_) send(keypad_.local);
  keypadTransmits_ = false;
  shown_.reset();
  latest_ = nullptr;
  dirty_ = false;
}

terminal::TerminalSize PosixTerminal::size() const {
  winsize w{};
  if (ioctl(displayFd_, TIOCGWINSZ, &w) != 0 || w.ws_row == 0 || w.ws_col == 0) return {};
  return terminal::TerminalSize{w.ws_row, w.ws_col};
}

void PosixTerminal::send(std::string_view bytes) const {
  if (displayFd_ < 0) return;
  while (!bytes.empty()) {
    const ssize_t n = PosixSystem::writeThatMayBlock(displayFd_, bytes.data(), bytes.size());
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
    if (bytes.empty()) return;
    if (n <= 0 && (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))) {
      return;  // the terminal has gone: nothing more can be shown
    }
    // Full for now, or a blocking write that a signal cut short. The wait beats, so a signal
    // that came meanwhile is acted on; once an ending signal's patience has run out, what the
    // terminal has not taken is dropped.
    if (!waitToWrite(pulse_, displayFd_, PosixSystem::outputDeadline)) return;
  }
}

// ---- keys ----

bool PosixTerminal::waitForInput(std::optional<milliseconds> timeout) {
  // Without the host's pulse the wait beats the drawing alone, so that a resize is drawn too.
  HostPulse alone;
  if (pulse_ == nullptr) alone.add([this] { return keepUp(); });
  // Readable, hung up or failed: the read tells which.
  return waitFor(pulse_ != nullptr ? pulse_ : &alone, keyboardFd_, POLLIN, timeout) != 0;
}

bool PosixTerminal::readAvailable() {
  std::uint8_t buffer[256];
  const ssize_t n = ::read(keyboardFd_, buffer, sizeof buffer);
  if (n > 0) {
    keyReader_.take(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)),
                    Clock::now());
    noteCursorStyle();
    return true;
  }
  // Interrupted (a read from the background is, by SIGTTIN): the caller's wait beats first.
  return n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
}

void PosixTerminal::readWhatHasCome() {
  // A bound on the reads, so that a keyboard that never stops sending cannot hold the caller.
  for (int reads = 0; keyboardFd_ >= 0 && reads < 64; ++reads) {
    pollfd p{keyboardFd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0 || !readAvailable()) return;
  }
}

Key PosixTerminal::readKey() {
  constexpr Key kGone = Key::ofByte(3);
  if (keyboardFd_ < 0) return kGone;
  for (;;) {
    if (const std::optional<Key> key = keyReader_.next(Clock::now())) return *key;
    std::optional<milliseconds> timeout;
    if (const auto deadline = keyReader_.deadline()) {
      timeout =
          std::max(std::chrono::ceil<milliseconds>(*deadline - Clock::now()), milliseconds{1});
    }
    if (!waitForInput(timeout)) continue;  // the deadline came: the reader decides
    if (!readAvailable()) {
      keyReader_.takeEnd();  // the keyboard has gone: what came before it is still keys
      if (const std::optional<Key> key = keyReader_.next(Clock::now())) return *key;
      return kGone;
    }
  }
}

bool PosixTerminal::keyWaiting() {
  if (keyboardFd_ < 0) return false;
  if (keyReader_.hasKey(Clock::now())) return true;
  pollfd p{keyboardFd_, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0 || !readAvailable()) return false;
  return keyReader_.hasKey(Clock::now());
}

void PosixTerminal::discardTypeAhead() {
  readWhatHasCome();  // the answers among what is discarded still tell the cursor's shape
  keyReader_.discard();
  if (keyboardFd_ >= 0) tcflush(keyboardFd_, TCIFLUSH);
}

void PosixTerminal::suspend() {
  if (displayFd_ < 0) return;
  // As at the end of the run: below the last text, the cursor shown with the shape found.
  std::string bytes = "\x1b[0m";
  bytes += drawn_ ? terminal::ScreenRenderer::handBack(*drawn_) : std::string("\x1b[H");
  bytes += giveBack_;
  if (keypadTransmits_) bytes += keypad_.local;  // switched on again by resume
  send(bytes);
  shown_.reset();
}

void PosixTerminal::resume() {
  if (keypadTransmits_) send(keypad_.transmit);
  if (displayFd_ < 0 || latest_ == nullptr) return;
  shown_.reset();
  if (drawing_) {
    lostTrack_ = true;  // the drawing under way finishes first; the next one repaints
    return;
  }
  if (update_) update_();
  draw(*latest_, latestCursor_);
}

}  // namespace twolist::host
