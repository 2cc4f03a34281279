/*
 * Splits a name into pieces, one decoded character or one undecodable run of bytes each, and
 * writes them back in a form the shell reads as the same bytes. A first pass looks for a piece
 * that needs quoting; if none turns up, the name is returned unchanged. Otherwise a second pass
 * goes over the same pieces and switches between two quoting styles as they change from printable
 * to not.
 */
#include "runtime/codecs/quoted_name.h"

#include <cstdint>

#include "runtime/codecs/utf8.h"

namespace twolist::codecs {
namespace {

// The marks that reorder or break the text around them when a terminal shows them.
bool isLayoutControl(char32_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// The bytes of one character, or of one byte that begins none, at the start of text.
struct Piece {
  std::string_view bytes;
  bool printable;
};

Piece pieceAt(std::string_view text) {
  const Utf8Char c = decodeUtf8(text);
  const std::string_view bytes = text.substr(0, c.used);
  // A broken sequence stays one piece with the continuation bytes it did take, so all of them are
  // escaped together.
  if (c.state != Utf8Char::State::complete) return {bytes, false};
  const char32_t v = c.value;
  const bool printable = v >= 0x20 && v != 0x7F && !(v >= 0x80 && v < 0xA0) && !isLayoutControl(v);
  return {bytes, printable};
}

bool isPlainToTheShell(std::string_view name) {
  // A leading ~ would be expanded by the shell; further on in the name it falls to the ASCII test
  // below and is refused there too.
  if (name.empty() || name.front() == '~') return false;
  for (std::size_t at = 0; at < name.size();) {
    const Piece piece = pieceAt(name.substr(at));
    const char c = piece.bytes.front();
    const bool plainAscii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') ||
                            std::string_view("%+,-./:@_").find(c) != std::string_view::npos;
    if (!piece.printable || (piece.bytes.size() == 1 && !plainAscii)) return false;
    at += piece.bytes.size();
  }
  return true;
}

// One byte as $'...' shows it.
void addEscaped(std::string& out, char c) {
  switch (c) {
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  // Unsigned first, as a plain char may be negative from 0x80 up and would shift wrongly. Three
  // octal digits are written each time: 0x1B gives 0, 3, 3, hence \033.
  const auto b = static_cast<std::uint8_t>(c);
  out += '\\';
  out += static_cast<char>('0' + (b >> 6));
  out += static_cast<char>('0' + ((b >> 3) & 7));
  out += static_cast<char>('0' + (b & 7));
}

}  // namespace

std::string quotedName(std::string_view name) {
  if (isPlainToTheShell(name)) return std::string(name);
  if (name.empty()) return "''";
  std::string out;
  bool inQuotes = false;  // within '...'; otherwise within $'...' or between the two
  bool inEscapes = false;
  for (std::size_t at = 0; at < name.size();) {
    const Piece piece = pieceAt(name.substr(at));
    at += piece.bytes.size();
    if (piece.printable) {
      if (inEscapes) out += '\'';
      inEscapes = false;
      if (!inQuotes) out += '\'';
      inQuotes = true;
      // A quote cannot stand inside '...', so this closes the string, adds an escaped quote and
      // opens it again, which leaves inQuotes true: it's becomes 'it'\''s'.
      out += piece.bytes == "'" ? std::string_view("'\\''") : piece.bytes;
    } else {
      if (inQuotes) out += '\'';
      inQuotes = false;
      if (!inEscapes) out += "$'";
      inEscapes = true;
      for (const char c : piece.bytes) addEscaped(out, c);
    }
  }
  if (inQuotes || inEscapes) out += '\'';
  return out;
}

}  // namespace twolist::codecs
