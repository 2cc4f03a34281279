#pragma once
// Printed text to a standard output that is not the terminal. Bytes are written as they are,
// except that LF becomes the line end CR LF; nothing reaches the screen. The route counts the
// column of everything it writes (TAB on to the next of columns 9, 17, 25 and so on; LF, VT, FF
// and CR back to column 1; any other byte one column on), so that the print family can fit texts
// and zones to it. What one call of the Console writes is held until the call sends it, so that
// a printed line, its pieces and its line end, goes to standard output in one write; the rows
// that the passes print by the thousand are held on until the room fills or a call sends.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/bytes/byte_search.h"
#include "runtime/console/output_route.h"
#include "runtime/console/short_piece.h"
#include "runtime/host/standard_streams.h"

namespace twolist {

class RedirectedRoute final : public OutputRoute {
 public:
  // Room for some fifty rows of text; a piece that does not fit goes out whole after what is
  // held.
  static constexpr std::size_t kHeldBytes = 4096;

  explicit RedirectedRoute(host::StandardStreams& streams) : streams_(streams) {}

  // Only LF becomes a line end; every other byte, CR and the bell included, goes as it is.
  void write(std::string_view bytes) override { put(bytes, true); }
  // A zone's blanks or a row of them go in one move of a whole row, of which the margin takes
  // what is past them.
  void writeBlanks(std::size_t count) override {
    column_ += static_cast<int>(count);
    if (count <= kRowOfBlanks.size() && heldSize_ + count <= kHeldBytes) {
      std::memcpy(held_.data() + heldSize_, kRowOfBlanks.data(), kRowOfBlanks.size());
      heldSize_ += count;
      return;
    }
    holdBlanks(count);
  }
  void lineEnd() override {
    hold("\r\n");
    column_ = 1;
  }
  void beep() override { writeRaw("\a"); }  // BEL to the output, as any other byte
  int column() const override { return column_; }
  void send() override;
  bool hasRoomFor(std::size_t bytes) const { return heldSize_ + bytes <= kHeldBytes; }

  // Writes bytes exactly as given, LF included, still counting the column.
  void writeRaw(std::string_view bytes) { put(bytes, false); }

  // A row of blanks and keys whose line ends and zone blanks the print family has worked out
  // from the lengths, from the route's column on; it ends with a line end.
  struct PlannedRow {
    bool endBeforeBlanks;
    std::size_t blanks;
    bool zoned;  // first and the zone move come next
    bool endBeforeFirst;
    std::string_view first;
    int zoneBlanks;  // 0: the zone move ends the line
    bool endBeforeSecond;
    std::string_view second;
  };
  // Holds the row in a few moves of fixed size, after what is held when the room lacks the space;
  // false, holding nothing, when a key is longer than a short piece or holds a byte that moves
  // the column otherwise, or the blanks are more than a row.
  bool holdPlannedRow(const PlannedRow& row);

 private:
  // Inline, as the print family's pieces are a few bytes each: a short piece without a byte that
  // moves the column otherwise (TAB, LF, VT, FF, CR) is held as it is; a piece of any length
  // still goes whole.
  void put(std::string_view bytes, bool lfEndsLine) {
    if (bytes.size() <= kShortPiece && heldSize_ + bytes.size() <= kHeldBytes) {
      char* const at = held_.data() + heldSize_;
      copyShortPiece(at, bytes);
      if (!movesColumnOtherwise(at)) {
        heldSize_ += bytes.size();
        column_ += static_cast<int>(bytes.size());
        return;
      }
    }
    const char* const end = bytes.data() + bytes.size();
    const char* const control = bytes::findInRange(bytes.data(), end, 9, 13);
    if (control != end) {
      putAcross(bytes, control, lfEndsLine);
      return;
    }
    column_ += static_cast<int>(bytes.size());
    hold(bytes);
  }
  // Whether the kShortPiece bytes at `at` hold one of bytes 9 to 13: one step of the byte search.
  static bool movesColumnOtherwise(const char* at) {
    static_assert(kShortPiece == 16);
    return bytes::anyInRange16(at, 9, 13);
  }
  // The same for bytes of which control is the first that moves the column otherwise.
  void putAcross(std::string_view bytes, const char* control, bool lfEndsLine);
  void hold(std::string_view bytes) {
    if (heldSize_ + bytes.size() > kHeldBytes) {
      holdPastRoom(bytes);
      return;
    }
    if (!bytes.empty()) std::memcpy(held_.data() + heldSize_, bytes.data(), bytes.size());
    heldSize_ += bytes.size();
  }
  // What is held goes out first, then bytes are held, or sent whole when they are more.
  void holdPastRoom(std::string_view bytes);
  void holdBlanks(std::size_t count);

  host::StandardStreams& streams_;
  int column_ = 1;
  // Past kHeldBytes, a row's room: the zeros after a short piece and the rest of a move of a
  // row of blanks land there.
  std::array<char, kHeldBytes + kRowOfBlanks.size()> held_{};
  std::size_t heldSize_ = 0;
};

}  // namespace twolist
