#include "runtime/terminal/key_reader.h"

#include <algorithm>
#include <utility>

namespace twolist::terminal {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
constexpr std::uint8_t kDel = 0x7F;
// The 8-bit forms of the introducers and the string terminator.
constexpr std::uint8_t kDcs = 0x90;
constexpr std::uint8_t kCsi = 0x9B;
constexpr std::uint8_t kSt = 0x9C;
constexpr std::uint8_t kOsc = 0x9D;
constexpr std::uint8_t kPm = 0x9E;
constexpr std::uint8_t kApc = 0x9F;

constexpr std::uint8_t kEscBytes[] = {kEsc};
constexpr std::uint8_t kEscBracket[] = {kEsc, '['};
constexpr std::uint8_t kStForm[] = {kEsc, '\\'};

// The byte after ESC of the 7-bit form of a C1 introducer: 0x90 is ESC P, 0x9B ESC [, ...
std::uint8_t sevenBitFinal(std::uint8_t c1) { return static_cast<std::uint8_t>(c1 - 0x40); }

// The part of an answer kept to be decoded; a longer one tells nothing the program asked for
// and is only passed over.
constexpr std::size_t kAnswerKept = 128;

}  // namespace

KeyReader::KeyReader(KeyDecoder decoder) : decoder_(std::move(decoder)) {}

void KeyReader::awaitAnswers(Time until) { awaitedUntil_ = until; }

bool KeyReader::answersAwaited(Time now) const { return awaitedUntil_ && now < *awaitedUntil_; }

void KeyReader::take(std::span<const std::uint8_t> bytes, Time now) {
  settle(now);
  for (const std::uint8_t b : bytes) sift(b, now);
  decodeKeys(now);
}

void KeyReader::takeEnd() { settle(Time::max()); }

std::optional<Key> KeyReader::next(Time now) {
  settle(now);
  if (ready_.empty()) return std::nullopt;
  const Key key = ready_.front();
  ready_.pop_front();
  return key;
}

bool KeyReader::hasKey(Time now) {
  settle(now);
  return !ready_.empty();
}

std::optional<KeyReader::Time> KeyReader::deadline() const {
  std::optional<Time> earliest;
  const auto consider = [&](Time t) {
    if (!earliest || t < *earliest) earliest = t;
  };
  if (!keys_.empty()) consider(keysAt_ + kEscWait);
  if (pending_ == Pending::esc || pending_ == Pending::escBracket) consider(pendingAt_ + kEscWait);
  if (pending_ == Pending::answer) {
    consider(pendingAt_ + kAnswerSilence);
    if (awaitedUntil_) consider(*awaitedUntil_);
  }
  return earliest;
}

void KeyReader::discard() {
  ready_.clear();
  keys_.clear();
  pending_ = Pending::none;
  answer_ = Answer{};
}

// What the clock alone decides: an ESC that nothing followed, an answer fallen silent or outlived
// by its window, and the keys whose sequences had their time.
void KeyReader::settle(Time now) {
  if ((pending_ == Pending::esc || pending_ == Pending::escBracket) &&
      now >= pendingAt_ + kEscWait) {
    toKeys(pending_ == Pending::esc ? std::span<const std::uint8_t>(kEscBytes)
                                    : std::span<const std::uint8_t>(kEscBracket),
           pendingAt_);
    pending_ = Pending::none;
  }
  if (pending_ == Pending::answer && (now >= pendingAt_ + kAnswerSilence || !answersAwaited(now))) {
    endAnswerShort();
  }
  decodeKeys(now);
}

void KeyReader::sift(std::uint8_t b, Time now) {
  switch (pending_) {
    case Pending::answer: siftAnswer(b, now); return;
    case Pending::esc: siftAfterEsc(b, now); return;
    case Pending::escBracket:
      pending_ = Pending::none;
      if (b == '?' && answersAwaited(now)) {
        constexpr std::uint8_t kPrivate[] = {kEsc, '[', '?'};
        beginAnswer(AnswerKind::privateSequence, kPrivate, now);
        return;
      }
      toKeys(kEscBracket, pendingAt_);
      break;  // b is read afresh
    case Pending::none: break;
  }
  const bool awaited = answersAwaited(now);
  if (awaited && b == kEsc) {
    pending_ = Pending::esc;
    pendingAt_ = now;
  } else if (awaited && beginsEightBitAnswer(b)) {
    const AnswerKind kind = b == kCsi   ? AnswerKind::privateSequence
                            : b == kOsc ? AnswerKind::osc
                                        : AnswerKind::string;
    beginAnswer(kind, std::span(&b, 1), now);
  } else {
    toKeys(std::span(&b, 1), now);
  }
}

void KeyReader::siftAfterEsc(std::uint8_t b, Time now) {
  pending_ = Pending::none;
  if (answersAwaited(now)) {
    const std::uint8_t introducer[] = {kEsc, b};
    switch (b) {
      case 'P':
      case '_':
      case '^': beginAnswer(AnswerKind::string, introducer, now); return;
      case ']': beginAnswer(AnswerKind::osc, introducer, now); return;
      case '[':
        pending_ = Pending::escBracket;
        pendingAt_ = now;
        return;
      default: break;
    }
  }
  toKeys(kEscBytes, pendingAt_);
  sift(b, now);
}

void KeyReader::siftAnswer(std::uint8_t b, Time now) {
  pendingAt_ = now;
  if (b == kCan || b == kSub) {  // cancelled, and gone with it
    pending_ = Pending::none;
    return;
  }
  if (answer_.kind != AnswerKind::privateSequence) {
    if (!siftAnswerString(b, now)) {
      endAnswerShort();
      sift(b, now);
    }
    return;
  }
  if (b >= 0x20 && b <= 0x3F) {  // parameters and intermediates
    keep(b, std::span(&b, 1));
  } else if (b >= 0x40 && b <= 0x7E) {
    // The final byte. The device attributes' answer, which ends in 'c', comes last.
    pending_ = Pending::none;
    if (b == 'c') awaitedUntil_.reset();
  } else {
    endAnswerShort();  // an ESC or a control byte cut it short: it begins what follows
    sift(b, now);
  }
}

// False when b is no byte of the string: it ends short before b.
bool KeyReader::siftAnswerString(std::uint8_t b, Time now) {
  if (answer_.afterEsc) {
    answer_.afterEsc = false;
    if (b == '\\') {
      keep(kEsc, kStForm);
      finishAnswer();
      return true;
    }
    // The ESC begins something else.
    endAnswerShort();
    sift(kEsc, now);
    sift(b, now);
    return true;
  }
  if (b == kEsc) {
    answer_.afterEsc = true;
  } else if ((b == kBel && answer_.kind == AnswerKind::osc) || (b == kSt && answer_.eightBit)) {
    keep(b, kStForm);
    finishAnswer();
  } else if (b < 0x20 || b == kDel) {
    return false;
  } else {
    keep(b, std::span(&b, 1));
  }
  return true;
}

void KeyReader::beginAnswer(AnswerKind kind, std::span<const std::uint8_t> introducer, Time now) {
  answer_ = Answer{};
  answer_.kind = kind;
  answer_.eightBit = introducer.size() == 1;
  if (answer_.eightBit) {
    const std::uint8_t form[] = {kEsc, sevenBitFinal(introducer[0])};
    keep(introducer[0], form);
  } else {
    for (const std::uint8_t b : introducer) keep(b, std::span(&b, 1));
  }
  answer_.introducer = answer_.length;
  pending_ = Pending::answer;
  pendingAt_ = now;
}

void KeyReader::keep(std::uint8_t received, std::span<const std::uint8_t> form) {
  ++answer_.length;
  if (answer_.received.size() < kAnswerKept) answer_.received.push_back(received);
  if (answer_.form.size() + form.size() <= kAnswerKept) {
    answer_.form.insert(answer_.form.end(), form.begin(), form.end());
  }
}

// A string that has come whole: the status string of the cursor's style, or one that tells
// nothing the program asked for.
void KeyReader::finishAnswer() {
  pending_ = Pending::none;
  if (answer_.length > kAnswerKept) return;
  const std::optional<DecodedKey> decoded = decoder_.decode(answer_.form, false);
  if (decoded && decoded->answer != TerminalAnswer::none && decoded->used == answer_.form.size()) {
    noteAnswer(*decoded);
  }
}

void KeyReader::endAnswerShort() {
  pending_ = Pending::none;
  if (answer_.length != answer_.introducer) return;  // a broken answer: passed over
  // Only the introducer came: Esc and a key typed quickly (Alt with the key).
  toKeys(std::span(answer_.received).first(answer_.introducer), pendingAt_);
  if (answer_.afterEsc) toKeys(kEscBytes, pendingAt_);
}

// A C1 introducer is an answer's only where the locale's character set begins no character
// with that byte (in UTF-8 it never does).
bool KeyReader::beginsEightBitAnswer(std::uint8_t b) const {
  if (b != kDcs && b != kCsi && b != kOsc && b != kPm && b != kApc) return false;
  return decoder_.decode(std::span(&b, 1), true).has_value();
}

void KeyReader::toKeys(std::span<const std::uint8_t> bytes, Time at) {
  keys_.insert(keys_.end(), bytes.begin(), bytes.end());
  keysAt_ = std::max(keysAt_, at);
}

void KeyReader::decodeKeys(Time now) {
  while (!keys_.empty()) {
    const bool moreMayCome = now < keysAt_ + kEscWait;
    const std::optional<DecodedKey> decoded = decoder_.decode(keys_, moreMayCome);
    if (!decoded) return;
    if (decoded->answer != TerminalAnswer::none) {
      noteAnswer(*decoded);  // an answer that came whole after it was awaited
    } else {
      ready_.push_back(decoded->key);
    }
    keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(decoded->used));
  }
}

void KeyReader::noteAnswer(const DecodedKey& answer) {
  if (answer.answer == TerminalAnswer::deviceAttributes) awaitedUntil_.reset();
  if (answer.answer == TerminalAnswer::cursorStyle) cursorStyle_ = answer.cursorStyle;
}

}  // namespace twolist::terminal
