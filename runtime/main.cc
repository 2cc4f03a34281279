// twolist: compares a user's directory listing with a board's listing and writes UL.DAT, DL.DAT
// and COMMON.DAT into the directory it was started in. It reads no argument and no setting.

#include "compare/main_routine.h"
#include "runtime/channels/channel_table.h"
#include "runtime/console/console.h"
#include "runtime/frame/run_time_frame.h"
#include "runtime/host/posix/posix_file_system.h"
#include "runtime/host/posix/posix_host.h"

int main() {
  using namespace twolist;
  host::PosixHost host;
  host::PosixFileSystem files = host::PosixFileSystem::atCurrentDirectory();
  ChannelTable channels(files);
  Console console(host.display(), host.keyboard(), host.streams());
  RunTimeFrame frame(console, host.system(), host.streams());
  frame.registerEndingStep([&channels] { channels.closeAllChannels(); });
  return frame.startProgram([&] { mainRoutine(console, channels); });
}
