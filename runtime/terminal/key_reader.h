#pragma once
// Reads keys out of what a terminal sends, over time: the bytes as they come and the clock. It
// reads nothing and waits for nothing itself; its caller hands it the bytes with the time they
// came, and waits for more no longer than deadline() says.
//
// The terminal's answers to the start-up queries come among the keys. While they are awaited,
// a string (ESC P, ESC ], ESC _, ESC ^, or their 8-bit forms) and a control sequence with the
// private marker (ESC [ ?) are passed over as answers, but only while they can be answers: one
// ends at its terminator, at CAN or SUB, at a byte that no answer holds (a control byte, Ctrl-C
// among them, is then the key it is), at the end of the answer window, or once none of its
// bytes has come for kAnswerSilence (a terminal sends an answer in one burst). What one that
// ended short held is dropped, unless it held only its introducer: that was Esc and a key typed
// quickly, and they are those keys. An ESC that nothing follows within kEscWait is Esc, answers
// awaited or not.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "runtime/terminal/key_decoder.h"

namespace twolist::terminal {

class KeyReader {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;

  // How long the rest of a sequence may take after its ESC (or a byte of a key's sequence)
  // before what has come counts as complete: a lone ESC is then Esc.
  static constexpr std::chrono::milliseconds kEscWait{40};
  // How long an answer may fall silent before it counts as ended short.
  static constexpr std::chrono::milliseconds kAnswerSilence{100};

  explicit KeyReader(KeyDecoder decoder = KeyDecoder{});

  // The queries went out: answers are looked out for until `until`, or until the answer to the
  // device attributes, which comes last.
  void awaitAnswers(Time until);
  bool answersAwaited(Time now) const;

  // Bytes read from the terminal at `now` (never earlier than the last call's time).
  void take(std::span<const std::uint8_t> bytes, Time now);
  // The terminal has ended: nothing more will come, so whatever has come is decided.
  void takeEnd();
  // The next key decided by now, if any; hasKey tells whether there is one, and keeps it.
  std::optional<Key> next(Time now);
  bool hasKey(Time now);
  // When a key may be decided without further bytes (a lone ESC, a key's sequence cut short,
  // an answer fallen silent); nothing when only further bytes can decide one. Call after next.
  std::optional<Time> deadline() const;
  // Forgets every key read so far and any sequence under way; answers stay awaited.
  void discard();

  // The cursor's style as the terminal told it (DECSCUSR's parameter), once it has.
  std::optional<int> cursorStyle() const { return cursorStyle_; }

 private:
  enum class Pending : std::uint8_t { none, esc, escBracket, answer };
  enum class AnswerKind : std::uint8_t { string, osc, privateSequence };
  struct Answer {
    AnswerKind kind = AnswerKind::string;
    bool eightBit = false;               // introduced by a C1 byte: 0x9C ends it too
    std::vector<std::uint8_t> received;  // its first bytes, as they came
    std::vector<std::uint8_t> form;      // the same, with 7-bit introducer and terminator
    std::size_t introducer = 0;          // bytes of its introducer
    std::size_t length = 0;              // bytes so far
    bool afterEsc = false;               // the last byte was ESC: a terminator may follow
  };

  void settle(Time now);
  void sift(std::uint8_t b, Time now);
  void siftAfterEsc(std::uint8_t b, Time now);
  void siftAnswer(std::uint8_t b, Time now);
  bool siftAnswerString(std::uint8_t b, Time now);
  void beginAnswer(AnswerKind kind, std::span<const std::uint8_t> introducer, Time now);
  void keep(std::uint8_t received, std::span<const std::uint8_t> form);
  void finishAnswer();
  void endAnswerShort();
  bool beginsEightBitAnswer(std::uint8_t b) const;
  void toKeys(std::span<const std::uint8_t> bytes, Time at);
  void decodeKeys(Time now);
  void noteAnswer(const DecodedKey& answer);

  KeyDecoder decoder_;
  std::deque<Key> ready_;           // decided, not yet handed out
  std::vector<std::uint8_t> keys_;  // taken as keys, not yet decided
  Time keysAt_{};                   // when the last of them came
  std::optional<Time> awaitedUntil_;
  Pending pending_ = Pending::none;  // what may begin an answer, or one under way
  Time pendingAt_{};                 // when its last byte came
  Answer answer_;
  std::optional<int> cursorStyle_;
};

}  // namespace twolist::terminal
