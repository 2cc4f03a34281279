#pragma once
// How a typed line becomes the one text item that keyboard entry delivers.

#include <optional>
#include <string>
#include <string_view>

namespace twolist {

// Leading blanks (space, TAB, LF) are skipped. A double quote begins a quoted item that runs to the
// next double quote or to the end of the line; blanks after the closing quote are skipped. Any
// other item runs to the first comma or the end of the line, less its trailing spaces. The item is
// delivered only when the end of the line follows it; otherwise the line is refused (nullopt).
std::optional<std::string> readItem(std::string_view line);

}  // namespace twolist
