#include "runtime/host/posix/posix_host.h"

namespace twolist::host {

PosixHost::PosixHost() : system_(terminal_.keyboardFd(), terminal_.displayFd()) {}

}  // namespace twolist::host
