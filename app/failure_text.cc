/*
 * Turns a host failure into a fixed phrase through one switch; the listing tidier returns that
 * phrase as its reason when the host has refused the file.
 */
#include "app/failure_text.h"

namespace twolist {

std::string reasonOf(host::FileFailure failure) {
  using host::FileFailure;
  switch (failure) {
    case FileFailure::none: return "no failure";
    case FileFailure::notFound: return "no such file";
    case FileFailure::pathNotFound: return "a folder on its path does not exist";
    case FileFailure::accessDenied: return "permission denied";
    case FileFailure::sharingConflict: return "another program is using it";
    case FileFailure::noFreeHandle: return "too many open files";
    case FileFailure::noSpace: return "no space left on the disk";
    case FileFailure::fileTooLarge: return "the file is too large";
    case FileFailure::writeProtected: return "the file system is read-only";
    case FileFailure::unitMissing: return "no device stands behind it";
    case FileFailure::notReady: return "the disk or device does not answer";
    case FileFailure::unrecognisedMedium: return "the medium cannot be read";
    case FileFailure::ioError:
    case FileFailure::writeFault:
    case FileFailure::outOfPaper: return "an input/output error";
    case FileFailure::outOfMemory: return "out of memory";
    // With no default label, a compiler can warn when an enumerator has no case here. This one,
    // and a value that matches no case, leave the switch for the general phrase below.
    case FileFailure::other: break;
  }
  return "the system refused it";
}

}  // namespace twolist
