#pragma once
// A line of an input channel as a text of its own, for the tests that look at lines one by one.

#include <string>

#include "runtime/channels/channel_table.h"

namespace twolist {

inline std::string readLine(ChannelTable& channels, int channel) {
  std::string room;
  return std::string(channels.nextLine(channel, room));
}

}  // namespace twolist
