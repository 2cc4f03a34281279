#pragma once

namespace twolist {

// An input channel is read line by line from the file's start; an output channel writes the file
// line by line from empty.
enum class ChannelMode { input, output };

}  // namespace twolist
