#pragma once
// Printed text to the screen: glyphs go into the cells at the cursor, wrapping at column 80, and
// the control codes act: BEL sounds the bell; TAB writes blanks to the next multiple of eight
// columns; LF and CR end the line; VT homes the cursor; FF clears the text window; bytes 28 to 31
// move the cursor right, left, up and down, right from column 80 and left from column 1 onto the
// next or the previous row. No move goes down past row 24, none up from row 1 or row 25. Every
// other byte is a glyph.

#include <cstdint>
#include <string_view>

#include "runtime/console/output_route.h"
#include "runtime/console/text_screen.h"
#include "runtime/host/display.h"

namespace twolist {

class ScreenRoute final : public OutputRoute {
 public:
  ScreenRoute(TextScreen& screen, host::Display& display) : screen_(screen), display_(display) {}

  void write(std::string_view bytes) override;
  void lineEnd() override { screen_.lineEnd(); }
  void beep() override { display_.bell(); }
  int column() const override { return screen_.column(); }

 private:
  void writeByte(std::uint8_t byte);

  TextScreen& screen_;
  host::Display& display_;
};

}  // namespace twolist
