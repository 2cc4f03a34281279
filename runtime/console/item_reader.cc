/*
 * Takes one item from a line by moving pos past it, and refuses the line if anything is left at
 * pos.
 */
#include "runtime/console/item_reader.h"

namespace twolist {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

std::optional<std::string> readItem(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size() && isBlank(line[pos])) ++pos;

  std::string item;
  if (pos < line.size() && line[pos] == '"') {
    const std::size_t close = line.find('"', pos + 1);
    // Without a closing quote the rest is the item, commas and trailing spaces included.
    if (close == std::string_view::npos) return std::string(line.substr(pos + 1));
    item = std::string(line.substr(pos + 1, close - pos - 1));
    pos = close + 1;
    while (pos < line.size() && isBlank(line[pos])) ++pos;
  } else {
    std::size_t end = line.find(',', pos);
    if (end == std::string_view::npos) end = line.size();
    std::size_t last = end;
    while (last > pos && line[last - 1] == ' ') --last;
    item = std::string(line.substr(pos, last - pos));
    pos = end;
  }
  // For "a,b" pos stops at the comma, 1 of 3, so the line is refused.
  if (pos != line.size()) return std::nullopt;
  return item;
}

}  // namespace twolist
