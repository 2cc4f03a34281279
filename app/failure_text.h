#pragma once
// The host's reasons for refusing a file, in the words of the program's messages.

#include <string>

#include "runtime/host/file_system.h"

namespace twolist {

// Why a file could not be opened or read, as a short phrase ("permission denied").
std::string reasonOf(host::FileFailure failure);

}  // namespace twolist
