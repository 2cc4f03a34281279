#include "runtime/host/posix/posix_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>

#include "runtime/host/posix/terminfo_files.h"

namespace twolist::host {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// About 60 drawings a second at most.
constexpr milliseconds kDrawingInterval{16};
// How long the rest of an escape sequence may take to arrive before a lone ESC counts as Esc.
constexpr milliseconds kEscWait{40};
// The longest sleep while waiting for a key, so that a resize that arrives just before the
// wait begins is still drawn soon.
constexpr milliseconds kResizeCheck{200};

volatile std::sig_atomic_t resized = 0;

extern "C" void noteResize(int) { resized = 1; }

bool localeIsUtf8() {
  if (locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{}); locale != locale_t{}) {
    const std::string_view codeset = nl_langinfo_l(CODESET, locale);
    const bool utf8 = codeset == "UTF-8";
    freelocale(locale);
    return utf8;
  }
  // A locale that is named but not installed: go by its name.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string v = value;
    for (char& c : v) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
  }
  return false;
}

std::uint8_t eraseByteOf(int fd) {
  termios t{};
  if (fd < 0 || tcgetattr(fd, &t) != 0 || t.c_cc[VERASE] == _POSIX_VDISABLE) return 127;
  return static_cast<std::uint8_t>(t.c_cc[VERASE]);
}

}  // namespace

struct PosixTerminal::Choice {
  int displayFd = -1;
  int keyboardFd = -1;
  int ownedFd = -1;
  ScreenRenderer::Glyphs glyphs = ScreenRenderer::Glyphs::ascii;
  KeyDecoder::Settings keys;
};

PosixTerminal::PosixTerminal(Choice choice)
    : displayFd_(choice.displayFd),
      keyboardFd_(choice.keyboardFd),
      ownedFd_(choice.ownedFd),
      renderer_(choice.glyphs),
      decoder_(std::move(choice.keys)) {
  if (displayFd_ >= 0) {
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
        if (isatty(STDOUT_FILENO) == 1) {
          c.displayFd = STDOUT_FILENO;
        } else if (inputIsTerminal) {
          c.ownedFd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
          c.displayFd = c.ownedFd;
        }
        if (inputIsTerminal) c.keyboardFd = STDIN_FILENO;
        const bool utf8 = localeIsUtf8();
        c.glyphs = utf8 ? ScreenRenderer::Glyphs::utf8 : ScreenRenderer::Glyphs::ascii;
        const char* term = std::getenv("TERM");
        c.keys = KeyDecoder::Settings{eraseByteOf(c.keyboardFd), utf8,
                                      loadTerminfoKeys(term != nullptr ? term : "")};
        return c;
      }()) {}

PosixTerminal::PosixTerminal(int displayFd, int keyboardFd, ScreenRenderer::Glyphs glyphs,
                             KeyDecoder::Settings keys)
    : PosixTerminal(Choice{displayFd, keyboardFd, -1, glyphs, std::move(keys)}) {}

PosixTerminal::~PosixTerminal() {
  if (resizeActionInstalled_) sigaction(SIGWINCH, &previousResizeAction_, nullptr);
  if (ownedFd_ >= 0) ::close(ownedFd_);
}

void PosixTerminal::changed(const ScreenCells& cells, const CursorView& cursor) {
  if (displayFd_ < 0) return;
  if (Clock::now() - lastDrawing_ >= kDrawingInterval) draw(cells, cursor);
}

void PosixTerminal::flush(const ScreenCells& cells, const CursorView& cursor) {
  if (displayFd_ >= 0) draw(cells, cursor);
}

void PosixTerminal::bell() { send("\a"); }

void PosixTerminal::close(const ScreenCells& cells, const CursorView& cursor) {
  if (displayFd_ < 0) return;
  draw(cells, cursor);  // leaves the terminal's cursor at cursor's place
  send("\x1b[0 q\x1b[?25h");
  shown_.reset();
}

void PosixTerminal::draw(const ScreenCells& cells, const CursorView& cursor) {
  if (resized != 0) {
    resized = 0;
    shown_.reset();
  }
  const TerminalSize now = size();
  const std::string bytes = renderer_.render(shown_, cells, cursor, now);
  // Unknown until the bytes are out: a drawing that a signal cuts short is repainted next time.
  shown_.reset();
  drawn_ = ShownScreen{cells, cursor, now};
  send(bytes);
  shown_ = drawn_;
  lastDrawing_ = Clock::now();
}

void PosixTerminal::repaintIfResized() {
  if (resized != 0 && shown_) {
    const ShownScreen last = *shown_;
    draw(last.cells, last.cursor);
  }
}

TerminalSize PosixTerminal::size() const {
  winsize w{};
  if (ioctl(displayFd_, TIOCGWINSZ, &w) != 0 || w.ws_row == 0 || w.ws_col == 0) return {};
  return TerminalSize{w.ws_row, w.ws_col};
}

void PosixTerminal::send(std::string_view bytes) const {
  if (displayFd_ < 0) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(displayFd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      // The wait beats, so a stop signal that cut the write short is acted on.
      waitFor(pulse_, displayFd_, POLLOUT);
    } else {
      return;  // the terminal has gone: nothing more can be shown
    }
  }
}

bool PosixTerminal::waitForInput(std::optional<milliseconds> timeout) {
  const auto deadline = Clock::now() + timeout.value_or(milliseconds{0});
  for (;;) {
    repaintIfResized();
    milliseconds slice = kResizeCheck;
    if (timeout) {
      slice = std::min(slice, std::chrono::ceil<milliseconds>(deadline - Clock::now()));
      if (slice.count() <= 0) return false;
    }
    // Readable, hung up or failed: the read tells which.
    if (waitFor(pulse_, keyboardFd_, POLLIN, slice) != 0) return true;
  }
}

bool PosixTerminal::readAvailable() {
  std::uint8_t buffer[256];
  for (;;) {
    const ssize_t n = ::read(keyboardFd_, buffer, sizeof buffer);
    if (n > 0) {
      input_.insert(input_.end(), buffer, buffer + n);
      return true;
    }
    // Interrupted (a read from the background is, by SIGTTIN): the caller's wait beats first.
    return n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

Key PosixTerminal::take(const DecodedKey& decoded) {
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(decoded.used));
  return decoded.key;
}

Key PosixTerminal::readKey() {
  constexpr Key kGone = Key::ofByte(3);
  if (keyboardFd_ < 0) return kGone;
  for (;;) {
    if (input_.empty()) {
      waitForInput(std::nullopt);
    } else if (const auto decoded = decoder_.decode(input_, true)) {
      return take(*decoded);
    } else if (!waitForInput(kEscWait)) {
      return take(*decoder_.decode(input_, false));  // the rest did not come
    }
    if (!readAvailable()) {
      if (const auto decoded = decoder_.decode(input_, false)) return take(*decoded);
      return kGone;
    }
  }
}

bool PosixTerminal::keyWaiting() {
  if (keyboardFd_ < 0) return false;
  if (!input_.empty()) return true;
  pollfd p{keyboardFd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0 && readAvailable() && !input_.empty();
}

void PosixTerminal::discardTypeAhead() {
  input_.clear();
  if (keyboardFd_ >= 0) tcflush(keyboardFd_, TCIFLUSH);
}

namespace {

// The lowest row of the cells that shows anything (0: none); 0x00 and 0xFF are drawn blank too.
int lastTextRow(const ScreenCells& cells) {
  for (int row = kScreenRows; row >= 1; --row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::uint8_t b = cells.at(row, column);
      if (b != 0x00 && b != 0x20 && b != 0xFF) return row;
    }
  }
  return 0;
}

}  // namespace

void PosixTerminal::suspend() {
  if (displayFd_ < 0) return;
  std::string bytes = "\x1b[0m";
  const int row = drawn_ ? std::min(lastTextRow(drawn_->cells), size().rows) : 0;
  if (row == 0) {
    bytes += "\x1b[H";
  } else {
    // CR LF from that row scrolls when it is the terminal's last.
    bytes += "\x1b[" + std::to_string(row) + ";1H\r\n";
  }
  bytes += "\x1b[0 q\x1b[?25h";
  send(bytes);
  shown_.reset();
}

void PosixTerminal::resume() {
  if (displayFd_ < 0 || !drawn_) return;
  const ShownScreen last = *drawn_;
  shown_.reset();
  draw(last.cells, last.cursor);
}

}  // namespace twolist::host
