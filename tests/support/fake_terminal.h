#pragma once
// In-memory stand-ins for the terminal, so the Console and the run-time frame can be tested
// without one: keys are queued by the test, standard output is collected in a string.

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/host/display.h"
#include "runtime/host/keyboard.h"
#include "runtime/host/standard_streams.h"
#include "runtime/host/system.h"

namespace twolist::fakes {

class FakeDisplay final : public host::Display {
 public:
  void open() override {
    ++opens;
    if (whenOpened) whenOpened();
  }
  void changed(const host::ScreenCells&, const host::CursorView& cursor) override {
    last = cursor;
    ++changes;
  }
  void updateBeforeDrawing(Update given) override { update = std::move(given); }
  // What a drawing of the host's own does first.
  void drawSoon() const {
    if (update) update();
  }
  void flush(const host::ScreenCells&, const host::CursorView& cursor) override {
    last = cursor;
    ++flushes;
    flushed.push_back(cursor);
  }
  void bell() override { ++bells; }
  void close(const host::ScreenCells&, const host::CursorView& cursor) override {
    if (whenClosing) whenClosing();
    last = cursor;
    closed = true;
  }

  Update update;
  std::function<void()> whenOpened;
  std::function<void()> whenClosing;  // may throw, as a closing that runs out of memory
  host::CursorView last;
  std::vector<host::CursorView> flushed;  // the cursor of every flush, in order
  int opens = 0;
  int changes = 0;
  int flushes = 0;
  int bells = 0;
  bool closed = false;
};

// Keys are handed out in order. keyWaiting reports the keys queued in the same burst: a burst
// ends at a `pause()` marker, as typing pauses between keys while a paste does not.
class FakeKeyboard final : public host::Keyboard {
 public:
  void type(std::string_view bytes) {
    for (const char c : bytes) keys.push_back(host::Key::ofByte(static_cast<std::uint8_t>(c)));
  }
  void press(host::Key key) { keys.push_back(key); }
  void pause() { keys.push_back(kPause); }
  // Types bytes as bursts of at most `burst` keys, each followed by a pause.
  void typeInBursts(std::string_view bytes, std::size_t burst = 16) {
    for (std::size_t i = 0; i < bytes.size(); i += burst) {
      type(bytes.substr(i, burst));
      pause();
    }
  }

  host::Key readKey() override {
    while (!keys.empty() && keys.front() == kPause) keys.pop_front();
    if (keys.empty()) throw std::logic_error("the test ran out of keys");
    const host::Key key = keys.front();
    keys.pop_front();
    ++keysRead;
    return key;
  }
  bool keyWaiting() override { return !keys.empty() && !(keys.front() == kPause); }
  void discardTypeAhead() override {
    ++discards;
    while (!keys.empty() && !(keys.front() == kPause)) keys.pop_front();
  }

  std::deque<host::Key> keys;
  int keysRead = 0;
  int discards = 0;

 private:
  static constexpr host::Key kPause{host::KeyName::ignored, 0xFF};
};

class FakeStreams final : public host::StandardStreams {
 public:
  bool outputIsConsole() const override { return outputConsole; }
  bool inputIsConsole() const override { return inputConsole; }
  void writeOutput(std::string_view bytes) override {
    if (beforeWrite) beforeWrite();
    output += bytes;
    ++writes;
  }
  void flushOutput() override {}
  int readInputByte() override {
    ++inputReads;
    if ((endInputAtRead != 0 && inputReads >= endInputAtRead) || inputPos >= input.size()) {
      return -1;
    }
    return static_cast<unsigned char>(input[inputPos++]);
  }

  bool outputConsole = true;
  bool inputConsole = true;
  std::string output;
  int writes = 0;
  std::string input;
  std::size_t inputPos = 0;
  int inputReads = 0;
  int endInputAtRead = 0;  // from this read on (counted from 1) the input has ended; 0: never
  std::function<void()> beforeWrite;  // may throw, as a write that runs out of memory
};

class FakeSystem final : public host::System {
 public:
  host::SystemVersion version() override { return reported; }
  void switchOffBreakChecking() override { ++switchedOff; }
  void restoreBreakChecking() override { ++restored; }
  void pause() override {
    ++pauses;
    if (signalInPause != 0) throw host::EndingSignal{std::exchange(signalInPause, 0)};
    if (whenPaused) whenPaused();
  }

  host::SystemVersion reported{7, 10};
  int switchedOff = 0;
  int restored = 0;
  int pauses = 0;
  int signalInPause = 0;  // a signal that ends the run during the key prompt's pause, once
  std::function<void()> whenPaused;  // may throw, as a prompt that runs out of memory
};

}  // namespace twolist::fakes
