#pragma once
// Runs a program on a pseudo-terminal (25 rows by 80 columns unless asked otherwise) and shows
// everything it writes on an emulated terminal (libvterm, UTF-8, alternate screen allowed so that
// a switch to it is seen), which the tests read back: rows as UTF-8 text, cells, the cursor with
// its visibility, shape and blinking, the bells. The terminal answers the program's queries.
// Rows and columns count from 1, as the program's own do. Nothing here sleeps for a fixed time:
// every wait polls the terminal until a condition holds or a deadline passes.

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace twolist {

enum class CursorShape { block, underline, bar };

struct CursorState {
  int row = 1;
  int column = 1;
  bool visible = true;
  CursorShape shape = CursorShape::block;
  bool blinking = true;
};

// The terminal the program meets.
struct TerminalSetup {
  int rows = 25;
  int columns = 80;
  // Whether it answers a status-string query (DECRQSS); it always answers the device attributes.
  bool answersStatusQueries = true;
  // Whether it answers any query at all: a serial line or a minimal terminal never does.
  bool answersQueries = true;
  // What the terminal has been sent before the program starts (the user's cursor shape, ...).
  std::string before;
};

class PtyScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  // Long enough for a loaded machine; reached only when a test fails.
  static constexpr std::chrono::milliseconds kDeadline{10'000};

  // How the program is started on the terminal.
  enum class Start {
    // In the terminal's session and process group, as the first program of a terminal.
    sessionLeader,
    // As a job-control shell starts a job: in a process group of its own that is the terminal's
    // foreground, under a parent that stays in the session's first group and waits for it. So
    // a stop signal's default action stops it (the group is not orphaned).
    job,
  };

  // Starts argv[0] (a path) with argv in workDir, the pty's slave as its controlling terminal and
  // standard streams, and exactly the environment env ("NAME=value" entries).
  PtyScreen(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
            const std::vector<std::string>& env, const TerminalSetup& setup = {},
            Start start = Start::sessionLeader);
  // Kills the child if it still runs, then reaps it.
  ~PtyScreen();
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  // Bytes typed on the keyboard, as given.
  void send(std::string_view bytes);
  // Bytes that another program (a shell) writes to the terminal, shown as the program's are.
  void showFromElsewhere(std::string_view bytes);
  // Changes the terminal's size, as a user who resizes its window does (the kernel tells the
  // foreground programs by SIGWINCH).
  void resize(int rows, int columns);
  // Holds the terminal's output (as Ctrl-S does, or a hung remote session): the program's
  // writes find no room until it is let go again. The hold ends at the latest with the screen.
  void holdOutput();
  void letOutputGo();
  // The terminal's mode now, as the program's side of it has it; setMode changes it as a shell
  // does when it takes the terminal back from a stopped job.
  termios mode() const;
  void setMode(const termios& mode) const;
  // What this terminal sends for a key, in the keyboard modes the program has set.
  void press(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  // The bytes a press of key would send now, not sent.
  std::string bytesOf(VTermKey key);
  // Whether the keys send the forms of keypad transmit mode, as an xterm's terminfo entry lists
  // them (application cursor keys and keypad), or their usual ones.
  enum class KeypadMode { usual, transmit, mixed };
  KeypadMode keypadMode();

  // Takes in the program's output until predicate holds; false when the deadline passed first
  // or the program closed the terminal without the predicate holding.
  bool waitFor(const std::function<bool()>& predicate,
               std::chrono::milliseconds deadline = kDeadline);
  // Waits until the program has closed the terminal and ended. Its exit code, or minus the
  // signal number that ended it; nullopt when it still runs at the deadline.
  std::optional<int> waitForExit(std::chrono::milliseconds deadline = kDeadline);
  // True once reading the terminal gives end of data (every slave descriptor is closed).
  bool closed() const { return closed_; }

  // The row as UTF-8, blank cells as spaces, trailing blanks dropped.
  std::string row(int row) const;
  // The character of a cell; a blank (erased) cell is U+0020.
  char32_t cell(int row, int column) const;
  CursorState cursor() const;
  // Whether the program ever switched the terminal to its alternate screen.
  bool altScreenSeen() const { return altScreenSeen_; }
  int bells() const { return bells_; }
  // Every byte the program has written to the terminal, as written.
  const std::string& received() const { return received_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The first row that reads text, 0 when none does.
  int rowShowing(std::string_view text) const;
  // Every row and the cursor, for failure messages.
  std::string dump() const;

 private:
  static int onTermProp(VTermProp prop, VTermValue* value, void* user);
  static int onBell(void* user);
  static void onOutput(const char* bytes, std::size_t length, void* user);

  // The emulated terminal, shown what it was sent before the program starts.
  void setUpTerminal(const std::string& before);
  void readAvailable(std::chrono::milliseconds timeout);
  void writeAll(std::string_view bytes);

  int rows_;
  int columns_;
  bool answersStatusQueries_;
  bool answersQueries_;
  std::string* keyCapture_ = nullptr;  // where bytesOf takes the terminal's output
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int master_ = -1;
  int holder_ = -1;  // the program's side, opened to hold its output
  pid_t child_ = -1;
  std::optional<int> exitStatus_;
  bool closed_ = false;
  bool cursorVisible_ = true;
  CursorShape cursorShape_ = CursorShape::block;
  bool cursorBlinking_ = true;
  bool altScreenSeen_ = false;
  int bells_ = 0;
  std::string received_;
};

inline void PrintTo(PtyScreen::KeypadMode mode, std::ostream* os) {
  *os << (mode == PtyScreen::KeypadMode::usual      ? "usual keys"
          : mode == PtyScreen::KeypadMode::transmit ? "keypad transmit mode"
                                                    : "cursor keys and keypad in different modes");
}

}  // namespace twolist
