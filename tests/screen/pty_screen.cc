/*
 * Couples a child process on a pseudo-terminal with a libvterm emulator, all in the caller's
 * thread. Output moves only while readAvailable runs, which waitFor and waitForExit call
 * repeatedly: it keeps the raw bytes and feeds them to the emulator. The emulator calls back into
 * the object, to record cursor properties and bells or to send replies to the program through
 * writeAll. Rows, cells and cursor therefore show the state as of the last read, so a test waits
 * for a condition before it looks.
 */
#include "tests/screen/pty_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/child_signals.h"

namespace twolist {
namespace {

// Picks the shortest form by range: U+2550 falls in the three-byte branch and gives E2 95 90.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The pointers lead into the strings' own buffers, so the vector passed in must outlive them and
// stay unchanged. The null at the end is what execve needs to find the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the session leader's child: forks the job, which returns as the terminal's foreground
// process group, while this process waits for it and ends as it ends. Exec-safe calls only.
void becomeForegroundJob() {
  const pid_t job = fork();
  // The codes 125 (no fork), 126 (no directory) and 127 (no exec) tell apart the steps that can
  // fail before the program runs.
  if (job < 0) _exit(125);
  if (job > 0) {
    // Like a shell, this parent takes no part in the job and ends as it ends; it does not
    // wait for stops.
    int status = 0;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    // A job ended by signal 15 becomes exit code 143, as a shell reports it.
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  // The job leads a new group whose id is its own pid; the waiting parent stays behind in the old
  // one.
  setpgid(0, 0);
  // Still in the background until the call is through: SIGTTOU held back lets it through.
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  // A blocked mask survives execve, so without this the program would start with SIGTTOU blocked.
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

PtyScreen::PtyScreen(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                     const std::vector<std::string>& env, const TerminalSetup& setup, Start start)
    : rows_(setup.rows),
      columns_(setup.columns),
      answersStatusQueries_(setup.answersStatusQueries),
      answersQueries_(setup.answersQueries) {
  // There is no pseudo-terminal yet: a reply provoked by these bytes meets master_ at -1, the
  // write fails and writeAll drops it.
  setUpTerminal(setup.before);

  // Everything the child needs is made before the fork: only exec-safe calls follow it.
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = env;
  std::vector<char*> argPointers = pointersTo(args);
  std::vector<char*> envPointers = pointersTo(environment);
  std::string directory = workDir.string();

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  child_ = forkpty(&master_, nullptr, nullptr, &size);
  if (child_ < 0) {
    // The destructor does not run for a constructor that throws, so the emulator is freed here.
    vterm_free(vterm_);
    throw std::runtime_error("forkpty failed");
  }
  if (child_ == 0) {
    // Ignored and blocked signals pass through fork and execve, so this comes before the job is
    // forked, which then inherits the result.
    takeDefaultSignals();
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (start == Start::job) becomeForegroundJob();
    execve(argPointers[0], argPointers.data(), envPointers.data());
    _exit(127);
  }
  // readAvailable reads until EAGAIN; on a blocking descriptor it would hang once the output was
  // used up.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

void PtyScreen::setUpTerminal(const std::string& before) {
  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &PtyScreen::onOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  // libvterm keeps a pointer to this table rather than a copy, which is why it is a member and not
  // a local.
  callbacks_.settermprop = &PtyScreen::onTermProp;
  callbacks_.bell = &PtyScreen::onBell;
  // The callbacks go in before the reset, which reports the starting cursor properties.
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  vterm_input_write(vterm_, before.data(), before.size());
}

PtyScreen::~PtyScreen() {
  letOutputGo();
  // A stored status means the child has been reaped and its pid may belong to another process, so
  // it must not be signalled.
  if (!exitStatus_) {
    kill(child_, SIGKILL);
    int status = 0;
    waitpid(child_, &status, 0);
  }
  close(master_);
  vterm_free(vterm_);
}

int PtyScreen::onTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<PtyScreen*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: self->cursorVisible_ = value->boolean != 0; break;
    case VTERM_PROP_CURSORBLINK: self->cursorBlinking_ = value->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE:
      self->cursorShape_ = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE
                               ? CursorShape::underline
                           : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::bar
                                                                              : CursorShape::block;
      break;
    case VTERM_PROP_ALTSCREEN:
      // Set once and not cleared on the way back, so a brief visit to the alternate screen still
      // counts.
      if (value->boolean) self->altScreenSeen_ = true;
      break;
    default: break;
  }
  return 1;
}

int PtyScreen::onBell(void* user) {
  ++static_cast<PtyScreen*>(user)->bells_;
  return 1;
}

void PtyScreen::onOutput(const char* bytes, std::size_t length, void* user) {
  // The terminal's replies (cursor reports, device attributes, status strings) and the keys
  // it makes. libvterm hands over each reply whole.
  auto* self = static_cast<PtyScreen*>(user);
  const std::string_view reply(bytes, length);
  // The capture comes before the answer flags, so keys are collected even when queries go
  // unanswered.
  if (self->keyCapture_ != nullptr) {
    self->keyCapture_->append(reply);
    return;
  }
  if (!self->answersQueries_) return;
  // A status-string reply starts with ESC P, while cursor reports and device attributes start with
  // ESC [ and still go out.
  if (!self->answersStatusQueries_ && reply.starts_with("\x1bP")) return;
  self->writeAll(reply);
}

void PtyScreen::writeAll(std::string_view bytes) {
  while (!bytes.empty() && !closed_) {
    // A write may take only part of the bytes; the rest goes round again. EINTR matches neither
    // branch below and is simply retried.
    ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
      return;  // the program has gone; what it would have read no longer matters
    } else if (written < 0 && errno == EAGAIN) {
      pollfd out{master_, POLLOUT, 0};
      poll(&out, 1, 100);
    }
  }
}

void PtyScreen::send(std::string_view bytes) { writeAll(bytes); }

// These bytes bypass the pseudo-terminal, so received_ does not hold them, but a query among them
// is still answered to the program.
void PtyScreen::showFromElsewhere(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void PtyScreen::holdOutput() {
  // O_NOCTTY keeps the test process from acquiring this as its controlling terminal. While holder_
  // is open the slave side is not fully closed, so closed_ cannot become true.
  if (holder_ < 0) holder_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  tcflow(holder_, TCOOFF);
}

void PtyScreen::letOutputGo() {
  if (holder_ < 0) return;
  tcflow(holder_, TCOON);
  close(holder_);  // the terminal closes once the program and its shell have closed it
  holder_ = -1;
}

void PtyScreen::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The program may redraw at once on SIGWINCH, but its bytes wait unread until the emulator has
  // the new size too.
  ioctl(master_, TIOCSWINSZ, &size);
  vterm_set_size(vterm_, rows, columns);
}

termios PtyScreen::mode() const {
  termios now{};
  tcgetattr(master_, &now);  // on Linux the master reports the pair's mode
  return now;
}

void PtyScreen::setMode(const termios& mode) const { tcsetattr(master_, TCSANOW, &mode); }

void PtyScreen::press(VTermKey key, VTermModifier modifiers) {
  // Taken apart from the replies, so that a terminal that answers nothing still sends its keys.
  std::string bytes;
  keyCapture_ = &bytes;
  vterm_keyboard_key(vterm_, key, modifiers);
  keyCapture_ = nullptr;
  writeAll(bytes);
}

std::string PtyScreen::bytesOf(VTermKey key) {
  std::string bytes;
  keyCapture_ = &bytes;
  vterm_keyboard_key(vterm_, key, VTERM_MOD_NONE);
  // Cleared before bytes goes out of scope; otherwise the next reply would be appended to a dead
  // string.
  keyCapture_ = nullptr;
  return bytes;
}

PtyScreen::KeypadMode PtyScreen::keypadMode() {
  // Home shows the cursor keys' mode, the keypad's Enter the keypad's.
  const std::string home = bytesOf(VTERM_KEY_HOME);
  const std::string enter = bytesOf(VTERM_KEY_KP_ENTER);
  if (home == "\x1bOH" && enter == "\x1bOM") return KeypadMode::transmit;
  if (home == "\x1b[H" && enter == "\n") return KeypadMode::usual;
  // For example, Home as ESC O H with Enter as a plain newline: only one of the two modes is set.
  return KeypadMode::mixed;
}

void PtyScreen::readAvailable(std::chrono::milliseconds timeout) {
  if (closed_) return;
  pollfd in{master_, POLLIN, 0};
  // The timeout covers only the wait for the first bytes. A hang-up also makes poll return above
  // 0, so the read below gets to see the end.
  if (poll(&in, 1, static_cast<int>(timeout.count())) <= 0) return;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
      received_.append(buffer, static_cast<std::size_t>(got));
      // This may call onOutput, which writes the reply to the program before the next read.
      vterm_input_write(vterm_, buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EIO (Linux, once the slave side is closed everywhere) or end of data: the program is done.
    if (got == 0 || errno != EAGAIN) closed_ = true;
    return;
  }
}

bool PtyScreen::waitFor(const std::function<bool()>& predicate,
                        std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Tested before closed_, so output that arrived together with the end of the terminal can
    // still satisfy it.
    if (predicate()) return true;
    if (closed_ || std::chrono::steady_clock::now() >= until) return false;
    readAvailable(std::chrono::milliseconds(20));
  }
}

std::optional<int> PtyScreen::waitForExit(std::chrono::milliseconds deadline) {
  if (exitStatus_) return exitStatus_;
  const auto until = std::chrono::steady_clock::now() + deadline;
  // Output is taken in while waiting, since a program stuck on a full terminal could not end.
  while (!closed_ && std::chrono::steady_clock::now() < until) {
    readAvailable(std::chrono::milliseconds(20));
  }
  for (;;) {
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) == child_) {
      // Exit code 3 gives 3 and SIGKILL gives -9. Under Start::job the child is the waiting
      // parent, so a job ended by SIGTERM gives 143, not -15.
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      return exitStatus_;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    // With no descriptors, poll is just a 10 ms pause between attempts to reap.
    poll(nullptr, 0, 10);
  }
  return std::nullopt;
}

std::string PtyScreen::row(int row) const {
  std::string text;
  std::size_t kept = 0;
  for (int column = 1; column <= columns_; ++column) {
    char32_t c = cell(row, column);
    appendUtf8(text, c);
    // kept counts bytes, not columns: "ab  c" followed by blanks keeps 5, inner blanks included.
    if (c != U' ') kept = text.size();
  }
  text.resize(kept);
  return text;
}

char32_t PtyScreen::cell(int row, int column) const {
  VTermScreenCell content{};
  // The emulator counts from 0. content starts zeroed, so a position it cannot supply reads as a
  // blank.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &content);
  return content.chars[0] == 0 ? U' ' : static_cast<char32_t>(content.chars[0]);
}

CursorState PtyScreen::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return CursorState{position.row + 1, position.col + 1, cursorVisible_, cursorShape_,
                     cursorBlinking_};
}

int PtyScreen::rowShowing(std::string_view text) const {
  for (int r = 1; r <= rows_; ++r) {
    // The whole row must match, and row() drops trailing blanks, so text that ends in a space is
    // not found; empty text finds the first blank row.
    if (row(r) == text) return r;
  }
  return 0;
}

std::string PtyScreen::dump() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) {
    if (r < 10) text += ' ';
    text += std::to_string(r);
    text += '|';
    text += row(r);
    text += '\n';
  }
  CursorState c = cursor();
  text += "cursor at " + std::to_string(c.row) + "," + std::to_string(c.column) +
          (c.visible ? " visible " : " hidden ") +
          (c.shape == CursorShape::block       ? "block"
           : c.shape == CursorShape::underline ? "underline"
                                               : "bar") +
          (c.blinking ? " blinking" : " steady") + (closed_ ? ", terminal closed" : "") + "\n";
  return text;
}

}  // namespace twolist
