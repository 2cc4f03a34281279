#pragma once
// A line of an input channel as a text of its own, for the tests that look at lines one by one.
// The reads are made at no step: these tests look at the errors, not at the steps.

#include <optional>
#include <string>

#include "runtime/channels/channel_table.h"
#include "runtime/errors/run_time_error.h"

namespace twolist {

// The next line, or nothing once the channel's data have ended.
inline std::optional<std::string> lineOrEnd(ChannelTable& channels, int channel) {
  std::string room;
  const auto line = channels.readLine(channel, room, NoLineLeft::isTheEnd, kNoStep);
  return line ? std::optional<std::string>(*line) : std::nullopt;
}

// The next line, which must be there: at the end of the data, "Input past end of file".
inline std::string readLine(ChannelTable& channels, int channel) {
  std::string room;
  return std::string(*channels.readLine(channel, room, NoLineLeft::isAnError, kNoStep));
}

}  // namespace twolist
