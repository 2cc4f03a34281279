#pragma once
// A key press as the line editor sees it: either the byte a PC keyboard gives for it (Enter 13,
// Backspace 8, Tab 9, Esc 27, Ctrl with a letter 1 to 26, a typed character as its code page 437
// byte) or one of the keys that give no byte.

#include <cstdint>

namespace twolist::host {

enum class KeyName : std::uint8_t {
  byte,  // Key::byte holds the byte
  left,
  right,
  up,
  down,
  home,
  end,
  insert,
  del,
  pageUp,
  pageDown,
  ctrlLeft,
  ctrlRight,
  ctrlUp,
  ctrlDown,
  ctrlHome,
  ctrlEnd,
  ctrlPageUp,
  ctrlPageDown,
  function,          // F1 to F12 without a modifier; Key::byte holds 1 to 12
  modifiedFunction,  // a function key with Shift, Ctrl or Alt
  shiftTab,
  alt,    // Alt with a letter, a digit, the minus or the equals key
  ctrl2,  // Ctrl-2 (Ctrl-@), byte 0 on a terminal
  ctrlBreak,
  refused,  // a typed character that has no code page 437 byte
  ignored,  // any other key that gives no byte (keypad 5, an unknown sequence)
};

struct Key {
  KeyName name = KeyName::ignored;
  std::uint8_t byte = 0;

  static constexpr Key ofByte(std::uint8_t b) { return Key{KeyName::byte, b}; }
  static constexpr Key named(KeyName n, std::uint8_t b = 0) { return Key{n, b}; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

}  // namespace twolist::host
