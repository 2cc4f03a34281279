#pragma once
// The numbered text file channels (1 to 255). Every failure raises a run-time error through
// raiseError and does not return.

#include <string>
#include <string_view>
#include <vector>

namespace twolist {

enum class ChannelMode { input, output };

class ChannelTable {
 public:
  void openChannel(std::string_view name, int channel, ChannelMode mode);
  std::string readLine(int channel);
  bool atEnd(int channel);
  void writeLine(int channel, std::string_view text);
  // Closes the listed channels from the last listed to the first; an empty list closes all.
  void closeChannels(const std::vector<int>& channels);
  void closeAllChannels();
};

}  // namespace twolist
