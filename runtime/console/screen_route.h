#pragma once
// Printed text to the screen: glyphs go into the cells at the cursor, wrapping at column 80, and
// the control codes act: BEL sounds the bell; TAB writes blanks to the next multiple of eight
// columns; LF and CR end the line; VT homes the cursor; FF clears the text window; bytes 28 to 31
// move the cursor right, left, up and down, right from column 80 and left from column 1 onto the
// next or the previous row. No move goes down past row 24, none up from row 1 or row 25. Every
// other byte is a glyph.

#include <cstdint>
#include <string_view>

#include "runtime/bytes/byte_search.h"
#include "runtime/console/output_route.h"
#include "runtime/console/text_screen.h"
#include "runtime/host/display.h"

namespace twolist {

class ScreenRoute final : public OutputRoute {
 public:
  ScreenRoute(TextScreen& screen, host::Display& display) : screen_(screen), display_(display) {}

  // Inline, as the print family's pieces are a few bytes each. Every control code is below 32:
  // a text with no such byte is glyphs only; one with such a byte, which is rare, goes byte by
  // byte, where the bytes that are no control code are glyphs.
  void write(std::string_view bytes) override {
    const char* const end = bytes.data() + bytes.size();
    if (bytes::findInRange(bytes.data(), end, 0, 31) == end) {
      screen_.putGlyphs(bytes);
    } else {
      writeBytes(bytes);
    }
  }
  void writeBlanks(std::size_t count) override {
    for (std::size_t left = count; left > 0;) {
      const std::size_t run = left < kRowOfBlanks.size() ? left : kRowOfBlanks.size();
      screen_.putGlyphs(kRowOfBlanks.substr(0, run));
      left -= run;
    }
  }
  void lineEnd() override { screen_.lineEnd(); }
  void beep() override { display_.bell(); }
  int column() const override { return screen_.column(); }
  // The bytes are in the cells already; the Console tells the display.
  void send() override {}

 private:
  void writeBytes(std::string_view bytes);
  void writeByte(std::uint8_t byte);

  TextScreen& screen_;
  host::Display& display_;
};

}  // namespace twolist
