#include "runtime/terminal/key_decoder.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "runtime/codecs/cp437.h"
#include "runtime/codecs/utf8.h"

namespace twolist::terminal {

using codecs::byteOfGlyph;
using codecs::decodeUtf8;
namespace {

using Bytes = std::span<const std::uint8_t>;
using Result = std::optional<DecodedKey>;

constexpr std::uint8_t kEsc = 0x1B;
// A sequence whose final byte is not among its first this many bytes is garbage, not a key:
// those bytes are taken as one ignored key and what follows them is read afresh, so that where
// the reads happen to split the bytes never decides.
constexpr std::size_t kLongestSequence = 32;

// Modifier bits as the parameter m of "ESC [ n ; m X" gives them: m - 1.
constexpr int kShift = 1;
constexpr int kCtrl = 4;

constexpr Key named(KeyName n, std::uint8_t b = 0) { return Key::named(n, b); }
constexpr Key kIgnored = named(KeyName::ignored);
constexpr Key kEscKey = Key::ofByte(kEsc);

DecodedKey take(Key key, std::size_t used) { return DecodedKey{key, used}; }

Key function(int number) { return named(KeyName::function, static_cast<std::uint8_t>(number)); }

// A key pressed with modifiers: function keys with any modifier are one key. A PC keyboard gives
// the plain key for Shift with a cursor key, so Shift is dropped from the others; of what is
// left only the Ctrl forms of the cursor keys are told apart, the rest are ignored.
Key modified(Key plain, int modifiers) {
  if (modifiers == 0) return plain;
  if (plain.name == KeyName::function || plain.name == KeyName::modifiedFunction) {
    return named(KeyName::modifiedFunction, plain.byte);
  }
  modifiers &= ~kShift;
  if (modifiers == 0) return plain;
  if (modifiers != kCtrl) return kIgnored;
  switch (plain.name) {
    case KeyName::left: return named(KeyName::ctrlLeft);
    case KeyName::right: return named(KeyName::ctrlRight);
    case KeyName::up: return named(KeyName::ctrlUp);
    case KeyName::down: return named(KeyName::ctrlDown);
    case KeyName::home: return named(KeyName::ctrlHome);
    case KeyName::end: return named(KeyName::ctrlEnd);
    case KeyName::pageUp: return named(KeyName::ctrlPageUp);
    case KeyName::pageDown: return named(KeyName::ctrlPageDown);
    default: return kIgnored;
  }
}

// The keys of "ESC [ n ~" (and rxvt's "ESC [ n ^" etc.).
Key tildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return named(KeyName::home);
    case 2: return named(KeyName::insert);
    case 3: return named(KeyName::del);
    case 4:
    case 8: return named(KeyName::end);
    case 5: return named(KeyName::pageUp);
    case 6: return named(KeyName::pageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return function(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return function(n - 11);
    case 23:
    case 24: return function(n - 12);
    // Shifted F-keys of rxvt and the Linux console (F13 to F20 in their own counting).
    case 25:
    case 26: return named(KeyName::modifiedFunction, static_cast<std::uint8_t>(n - 12));
    case 28:
    case 29: return named(KeyName::modifiedFunction, static_cast<std::uint8_t>(n - 13));
    case 31:
    case 32:
    case 33:
    case 34: return named(KeyName::modifiedFunction, static_cast<std::uint8_t>(n - 14));
    default: return kIgnored;
  }
}

Key cursorKey(std::uint8_t final) {
  switch (final) {
    case 'A': return named(KeyName::up);
    case 'B': return named(KeyName::down);
    case 'C': return named(KeyName::right);
    case 'D': return named(KeyName::left);
    case 'H': return named(KeyName::home);
    case 'F': return named(KeyName::end);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return function(final - 'P' + 1);
    default: return kIgnored;
  }
}

// A control sequence after its introducer: parameter bytes, intermediates and a final byte.
struct Sequence {
  enum class State { complete, incomplete, broken } state = State::broken;
  std::size_t used = 0;  // bytes of the whole sequence, introducer included
  std::uint8_t final = 0;
  bool plainParameters = true;  // only digits and ';' (no private marker, no sub-parameters)
  std::vector<int> parameters;  // empty fields are 0

  int parameter(std::size_t i) const { return i < parameters.size() ? parameters[i] : 0; }
  // The modifier bits of parameter i ("m" of "n ; m"): m - 1, or 0 when absent.
  int modifiersAt(std::size_t i) const { return parameter(i) >= 2 ? parameter(i) - 1 : 0; }
};

Sequence scanSequence(Bytes bytes, std::size_t start) {
  Sequence s;
  s.parameters.push_back(0);
  const std::size_t end = std::min(bytes.size(), kLongestSequence);
  std::size_t i = start;
  for (; i < end && bytes[i] >= 0x30 && bytes[i] <= 0x3F; ++i) {
    const std::uint8_t b = bytes[i];
    if (b == ';') {
      s.parameters.push_back(0);
    } else if (b >= '0' && b <= '9') {
      int& p = s.parameters.back();
      p = std::min(p * 10 + (b - '0'), 9999);
    } else {
      s.plainParameters = false;
    }
  }
  // rxvt ends its Shift forms of "ESC [ n ~" with '$', an intermediate byte elsewhere.
  const bool rxvtShift = i < end && bytes[i] == '$' && i > start;
  if (!rxvtShift) {
    for (; i < end && bytes[i] >= 0x20 && bytes[i] <= 0x2F; ++i) s.plainParameters = false;
  }
  if (i == kLongestSequence) {
    s.used = i;
    return s;
  }
  if (i == bytes.size()) {
    s.state = Sequence::State::incomplete;
    s.used = i;
    return s;
  }
  if (rxvtShift || (bytes[i] >= 0x40 && bytes[i] <= 0x7E)) {
    s.state = Sequence::State::complete;
    s.final = bytes[i];
    s.used = i + 1;
    return s;
  }
  s.used = i;  // a control byte or ESC cut the sequence short: it starts the next key
  return s;
}

Key csiKey(const Sequence& s) {
  if (!s.plainParameters) return kIgnored;
  switch (s.final) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F':
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return modified(cursorKey(s.final), s.modifiersAt(1));
    case 'Z': return named(KeyName::shiftTab);
    case '~': return modified(tildeKey(s.parameter(0)), s.modifiersAt(1));
    case '^': return modified(tildeKey(s.parameter(0)), kCtrl);
    case '$': return modified(tildeKey(s.parameter(0)), kShift);
    case '@': return modified(tildeKey(s.parameter(0)), kCtrl | kShift);
    case 'a': return named(KeyName::up);  // rxvt's Shift arrows
    case 'b': return named(KeyName::down);
    case 'c': return named(KeyName::right);
    case 'd': return named(KeyName::left);
    default: return kIgnored;  // keypad 5 "ESC [ E", ...
  }
}

Key ss3Key(const Sequence& s) {
  if (!s.plainParameters) return kIgnored;
  // Old xterms put the modifier as the only parameter: "ESC O 5 P".
  const int modifiers = s.modifiersAt(s.parameters.size() - 1);
  switch (s.final) {
    case 'a': return modified(named(KeyName::up), kCtrl);  // rxvt's Ctrl arrows
    case 'b': return modified(named(KeyName::down), kCtrl);
    case 'c': return modified(named(KeyName::right), kCtrl);
    case 'd': return modified(named(KeyName::left), kCtrl);
    case 'M': return Key::ofByte(13);  // keypad Enter in application mode
    default: break;
  }
  if (s.final >= 'j' && s.final <= 'y') {  // keypad * + , - . / 0-9 in application mode
    return Key::ofByte(static_cast<std::uint8_t>(s.final - 0x40));
  }
  return modified(cursorKey(s.final), modifiers);
}

// A terminal's answer may list many settings (xterm's device attributes take 35 bytes); keys
// never take so long.
constexpr std::size_t kLongestAnswer = 128;

// The answer to the primary device attributes query: "ESC [ ?", digits and ';', then 'c'.
enum class AnswerForm { answer, prefix, other };

AnswerForm scanDeviceAttributes(Bytes bytes, std::size_t& used) {
  constexpr std::string_view kLead = "\x1b[?";
  for (std::size_t i = 0; i < kLead.size(); ++i) {
    if (i == bytes.size()) return AnswerForm::prefix;
    if (bytes[i] != static_cast<std::uint8_t>(kLead[i])) return AnswerForm::other;
  }
  for (std::size_t i = kLead.size(); i < kLongestAnswer; ++i) {
    if (i == bytes.size()) return AnswerForm::prefix;
    const std::uint8_t b = bytes[i];
    if (b == 'c' && i > kLead.size()) {
      used = i + 1;
      return AnswerForm::answer;
    }
    if (!(b >= '0' && b <= '9') && b != ';') return AnswerForm::other;
  }
  return AnswerForm::other;
}

// A status string, the terminal's answer to DECRQSS: "ESC P", the status digit, "$ r", the
// text (printable bytes), and the string terminator "ESC \\".
AnswerForm scanStatusString(Bytes bytes, std::size_t& textEnd) {
  constexpr std::string_view kLead = "\x1bP?$r";  // '?' stands for the status digit
  for (std::size_t i = 0; i < kLead.size(); ++i) {
    if (i == bytes.size()) return AnswerForm::prefix;
    const std::uint8_t b = bytes[i];
    const bool fits =
        kLead[i] == '?' ? (b == '0' || b == '1') : b == static_cast<std::uint8_t>(kLead[i]);
    if (!fits) return AnswerForm::other;
  }
  for (std::size_t i = kLead.size(); i < kLongestSequence; ++i) {
    if (i == bytes.size()) return AnswerForm::prefix;
    const std::uint8_t b = bytes[i];
    if (b == kEsc) {
      if (i + 1 == bytes.size()) return AnswerForm::prefix;
      if (bytes[i + 1] != '\\') return AnswerForm::other;
      textEnd = i;
      return AnswerForm::answer;
    }
    if (b < 0x20 || b > 0x7E) return AnswerForm::other;
  }
  return AnswerForm::other;
}

// The status string's text "n SP q" reports the cursor's style n; any other text is another
// setting, and a refused query has none.
DecodedKey statusAnswer(Bytes text, std::size_t used) {
  DecodedKey decoded{kIgnored, used, TerminalAnswer::otherStatus, 0};
  std::size_t i = 0;
  int style = 0;
  for (; i < text.size() && i < 2 && text[i] >= '0' && text[i] <= '9'; ++i) {
    style = style * 10 + (text[i] - '0');
  }
  if (i > 0 && text.size() == i + 2 && text[i] == ' ' && text[i + 1] == 'q') {
    decoded.answer = TerminalAnswer::cursorStyle;
    decoded.cursorStyle = style;
  }
  return decoded;
}

// The common escape sequences of xterm, the Linux console, rxvt, screen and tmux. An ESC that
// no sequence follows is the Esc key by itself, and what follows it is read afresh: a terminal
// sends Alt with a key as ESC and the key, which is also what Esc and a key typed quickly give
// (a multiplexer joins them into one read), and of the two only the second is a key the line
// editor acts on.
Result decodeCommonEscape(Bytes bytes, bool moreMayCome) {
  const std::size_t n = bytes.size();
  if (n == 1) return moreMayCome ? Result{} : take(kEscKey, 1);
  const std::uint8_t second = bytes[1];

  if (second == '[' && n >= 3 && bytes[2] == '[') {  // Linux console F1 to F5: "ESC [ [ A..E"
    if (n == 3) return moreMayCome ? Result{} : take(kIgnored, 3);
    const std::uint8_t last = bytes[3];
    if (last < 0x40 || last > 0x7E) return take(kIgnored, 3);
    return take(last >= 'A' && last <= 'E' ? function(last - 'A' + 1) : kIgnored, 4);
  }
  if (second == '[' || second == 'O') {
    if (n == 2) return moreMayCome ? Result{} : take(kEscKey, 1);  // Esc, then '[' or 'O'
    const Sequence s = scanSequence(bytes, 2);
    switch (s.state) {
      case Sequence::State::incomplete:
        if (moreMayCome) return Result{};
        return take(kIgnored, s.used);
      case Sequence::State::broken: return take(kIgnored, s.used);
      case Sequence::State::complete: return take(second == '[' ? csiKey(s) : ss3Key(s), s.used);
    }
  }
  if (second == kEsc && n >= 3 && (bytes[2] == '[' || bytes[2] == 'O')) {
    // rxvt sends Alt with a cursor key as ESC before its sequence.
    const Result inner = decodeCommonEscape(bytes.subspan(1), moreMayCome);
    if (!inner) return inner;
    return take(kIgnored, inner->used + 1);
  }
  if (second == kEsc && n == 2 && moreMayCome) return Result{};  // rxvt's Alt form may follow
  return take(kEscKey, 1);
}

// A terminal's answer that has come whole: the status string or the device attributes. Nothing
// when the bytes take neither form; answerMayCome tells whether they are still on their way to
// one.
Result decodeAnswer(Bytes bytes, bool& answerMayCome) {
  std::size_t end = 0;
  answerMayCome = false;
  switch (scanStatusString(bytes, end)) {
    case AnswerForm::answer: return statusAnswer(bytes.subspan(5, end - 5), end + 2);
    case AnswerForm::prefix: answerMayCome = true; break;
    case AnswerForm::other: break;
  }
  switch (scanDeviceAttributes(bytes, end)) {
    case AnswerForm::answer: return DecodedKey{kIgnored, end, TerminalAnswer::deviceAttributes, 0};
    case AnswerForm::prefix: answerMayCome = true; break;
    case AnswerForm::other: break;
  }
  return Result{};
}

// The longest of the terminal's own sequences that the bytes begin with; longerMayCome tells
// whether a longer one may still come.
const KeySequence* longestOwnSequence(const std::vector<KeySequence>& own, Bytes bytes,
                                      bool moreMayCome, bool& longerMayCome) {
  const KeySequence* match = nullptr;
  longerMayCome = false;
  for (const KeySequence& s : own) {
    const Bytes candidate{reinterpret_cast<const std::uint8_t*>(s.bytes.data()), s.bytes.size()};
    if (candidate.size() <= bytes.size()) {
      if (std::equal(candidate.begin(), candidate.end(), bytes.begin()) &&
          (match == nullptr || match->bytes.size() < candidate.size())) {
        match = &s;
      }
    } else if (moreMayCome && std::equal(bytes.begin(), bytes.end(), candidate.begin())) {
      longerMayCome = true;
    }
  }
  return match;
}

}  // namespace

KeyDecoder::KeyDecoder(Settings settings) : settings_(std::move(settings)) {
  std::erase_if(settings_.extra, [](const KeySequence& s) {
    return s.bytes.size() < 2 || static_cast<std::uint8_t>(s.bytes[0]) != kEsc;
  });
}

std::optional<DecodedKey> KeyDecoder::decode(Bytes bytes, bool moreMayCome) const {
  if (bytes.empty()) return std::nullopt;
  const std::uint8_t first = bytes[0];
  if (first == kEsc) return decodeEscape(bytes, moreMayCome);
  if (first == 0) return take(named(KeyName::ctrl2), 1);
  if (first == settings_.eraseByte) return take(Key::ofByte(8), 1);
  if (first < 0x80) return take(Key::ofByte(first), 1);
  return decodeCharacter(bytes, moreMayCome);
}

std::optional<DecodedKey> KeyDecoder::decodeEscape(Bytes bytes, bool moreMayCome) const {
  // A terminal's answer is waited for while it may still come whole; keys never take its form.
  bool answerMayCome = false;
  if (const Result answer = decodeAnswer(bytes, answerMayCome)) return answer;
  if (answerMayCome && moreMayCome) return std::nullopt;
  // The terminal's own sequences win where they differ from the common forms.
  bool longerMayCome = false;
  const KeySequence* own = longestOwnSequence(settings_.extra, bytes, moreMayCome, longerMayCome);
  if (longerMayCome) return std::nullopt;
  if (own != nullptr) return take(own->key, own->bytes.size());
  return decodeCommonEscape(bytes, moreMayCome);
}

std::optional<DecodedKey> KeyDecoder::decodeCharacter(Bytes bytes, bool moreMayCome) const {
  const Key refused = named(KeyName::refused);
  TypedCharacter c;
  if (settings_.utf8) {
    c = decodeUtf8(bytes);
  } else if (settings_.characterSet) {
    c = settings_.characterSet(bytes);
  } else {
    return take(refused, 1);
  }
  c.used = std::clamp<std::size_t>(c.used, 1, bytes.size());
  switch (c.state) {
    case TypedCharacter::State::incomplete:
      if (moreMayCome) return std::nullopt;
      return take(refused, c.used);
    case TypedCharacter::State::invalid: return take(refused, c.used);
    case TypedCharacter::State::complete: {
      const std::optional<std::uint8_t> b = byteOfGlyph(c.value);
      return take(b ? Key::ofByte(*b) : refused, c.used);
    }
  }
  return take(refused, 1);
}

}  // namespace twolist::terminal
