/*
 * Checks how key input is grouped into steps: a run of typed bytes, one key that types nothing, or
 * the end of input. Fakes script the input, which reaches the reader through KeyboardKeys or
 * StandardInputKeys. Steps must be read in order, since one call can leave a key held for the
 * next.
 */
#include "runtime/console/batching_key_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/console/keyboard_keys.h"
#include "runtime/console/standard_input_keys.h"
#include "tests/support/fake_terminal.h"

namespace twolist {
namespace {

using host::Key;
using host::KeyName;

// Reads the next step and counts the times it had to wait.
class Reading {
 public:
  explicit Reading(KeySource& keys) : reader_(keys) {}
  BatchingKeyReader::Step next() {
    return reader_.next([this] { ++waits; });
  }
  // Never reset, so each expected value is the total since construction.
  int waits = 0;

 private:
  BatchingKeyReader reader_;
};

TEST(BatchingKeyReaderTest, WaitingTypedKeysGoTogetherUpToSixteen) {
  fakes::FakeKeyboard keyboard;
  keyboard.type(std::string(20, 'a'));
  keyboard.pause();
  keyboard.type("bc");
  KeyboardKeys keys(keyboard);
  Reading reading(keys);
  EXPECT_EQ(reading.next().typed, std::string(16, 'a'));
  EXPECT_EQ(reading.next().typed, "aaaa");  // the burst ends
  EXPECT_EQ(reading.next().typed, "bc");
  // One wait per batch: 20 bytes split as 16 + 4, then "bc" after the pause.
  EXPECT_EQ(reading.waits, 3);
}

TEST(BatchingKeyReaderTest, KeyThatDoesNotTypeComesAloneAndIsReadWithoutWaiting) {
  fakes::FakeKeyboard keyboard;
  keyboard.type("ab");
  keyboard.press(Key::named(KeyName::home));
  keyboard.type("\r");
  KeyboardKeys keys(keyboard);
  Reading reading(keys);
  EXPECT_EQ(reading.next().typed, "ab");
  const BatchingKeyReader::Step home = reading.next();  // held from the batch that it ended
  EXPECT_EQ(home.typed, "");
  EXPECT_EQ(home.key, Key::named(KeyName::home));
  EXPECT_EQ(reading.waits, 1);
  EXPECT_EQ(reading.next().key, Key::ofByte('\r'));  // Enter does not type either
  // Home came from the held key, so only "ab" and Enter each cost a wait.
  EXPECT_EQ(reading.waits, 2);
}

TEST(BatchingKeyReaderTest, EndOfInputComesWithTheBytesBeforeIt) {
  fakes::FakeStreams streams;
  streams.input = "xyz";
  StandardInputKeys keys(streams);
  Reading reading(keys);
  const BatchingKeyReader::Step last = reading.next();
  EXPECT_EQ(last.typed, "xyz");
  EXPECT_TRUE(last.ended);
  // Reading past the end is allowed and reports the end again, without text or key.
  const BatchingKeyReader::Step after = reading.next();
  EXPECT_EQ(after.typed, "");
  EXPECT_FALSE(after.key.has_value());
  EXPECT_TRUE(after.ended);
}

}  // namespace
}  // namespace twolist
