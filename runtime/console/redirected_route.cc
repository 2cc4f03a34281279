#include "runtime/console/redirected_route.h"

namespace twolist {

void RedirectedRoute::send() {
  if (heldSize_ == 0) return;
  // Taken out first: a write that leaves by an exception does not send the bytes again.
  const std::size_t size = heldSize_;
  heldSize_ = 0;
  streams_.writeOutput({held_.data(), size});
}

bool RedirectedRoute::holdPlannedRow(const PlannedRow& row) {
  const std::size_t first = row.first.size();
  const std::size_t second = row.second.size();
  constexpr int kRow = static_cast<int>(kRowOfBlanks.size());
  if (first > kShortPiece || second > kShortPiece || row.blanks > kRowOfBlanks.size() ||
      row.zoneBlanks > kRow) {
    return false;
  }
  // Past the blanks and the keys, the row takes five line ends at most, or four and a zone's
  // blanks; an empty room takes any planned row.
  constexpr std::size_t kLineEnds = 5 * 2;
  const auto zoneBlanks = static_cast<std::size_t>(row.zoneBlanks);
  if (!hasRoomFor(row.blanks + first + second + zoneBlanks + kLineEnds)) send();
  // Each move is of a whole short piece or a whole row of blanks; the room's margin takes what
  // lies past the bytes, and the next move writes over it. The row is held only at the end: a
  // key tested in its place and found to move the column otherwise leaves the room as it was.
  char* at = held_.data() + heldSize_;
  const auto lineEndHere = [&at] {
    at[0] = '\r';
    at[1] = '\n';
    at += 2;
  };
  const auto blanksHere = [&at](std::size_t count) {
    std::memcpy(at, kRowOfBlanks.data(), kRowOfBlanks.size());
    at += count;
  };
  if (row.endBeforeBlanks) lineEndHere();
  blanksHere(row.blanks);
  lineEndHere();
  if (row.zoned) {
    if (row.endBeforeFirst) lineEndHere();
    copyShortPiece(at, row.first);
    if (movesColumnOtherwise(at)) return false;
    at += first;
    if (row.zoneBlanks > 0) {
      blanksHere(static_cast<std::size_t>(row.zoneBlanks));
    } else {
      lineEndHere();
    }
  }
  if (row.endBeforeSecond) lineEndHere();
  copyShortPiece(at, row.second);
  if (movesColumnOtherwise(at)) return false;
  at += second;
  lineEndHere();
  heldSize_ = static_cast<std::size_t>(at - held_.data());
  column_ = 1;
  return true;
}

void RedirectedRoute::holdPastRoom(std::string_view bytes) {
  send();
  if (bytes.size() > kHeldBytes) {
    streams_.writeOutput(bytes);
  } else {
    hold(bytes);
  }
}

void RedirectedRoute::holdBlanks(std::size_t count) {
  for (std::size_t left = count; left > 0;) {
    const std::size_t run = left < kRowOfBlanks.size() ? left : kRowOfBlanks.size();
    hold(kRowOfBlanks.substr(0, run));
    left -= run;
  }
}

// The runs between the bytes that move the column otherwise are held as they are and move one
// column each; only the bytes between the runs are looked at one by one.
void RedirectedRoute::putAcross(std::string_view bytes, const char* control, bool lfEndsLine) {
  const char* run = bytes.data();  // the first byte not yet held
  const char* at = run;
  const char* const end = run + bytes.size();
  for (;;) {
    column_ += static_cast<int>(control - at);
    if (control == end) break;
    if (*control == '\t') {
      column_ = (column_ - 1) / 8 * 8 + 9;
    } else {
      column_ = 1;
    }
    if (*control == '\n' && lfEndsLine) {
      hold({run, static_cast<std::size_t>(control - run)});
      hold("\r\n");
      run = control + 1;
    }
    at = control + 1;
    control = bytes::findInRange(at, end, 9, 13);
  }
  hold({run, static_cast<std::size_t>(end - run)});
}

}  // namespace twolist
