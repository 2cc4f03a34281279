#pragma once
// Every run-time error that the program can raise, by its number. The number is what the error
// report's text is looked up by (0x1000 + n in the message catalogue) and the run's exit status.

namespace twolist {

enum ErrorNumber : int {
  kIllegalFunctionCall = 5,   // locate out of range; a listing line over 32,766 bytes
  kOutOfMemory = 7,           // no memory for a channel
  kOutOfStringSpace = 14,     // the store for texts cannot hold a new one
  kDeviceTimeout = 24,        // a character device is not ready
  kDeviceFault = 25,          // a write fault of the hardware
  kOutOfPaper = 27,           // a printer out of paper
  kBadFileNameOrNumber = 52,  // an empty name; a channel number out of range or not open
  kFileNotFound = 53,
  kBadFileMode = 54,        // a line written to an input channel
  kFileAlreadyOpen = 55,    // the channel number is in use, or the file is open on another
  kDeviceIoError = 57,      // a device failed, or a hardware failure of no other kind
  kDiskFull = 61,           // the host wrote fewer bytes than asked
  kInputPastEnd = 62,       // a read with no line left; redirected input ended in an entry
  kBadFileName = 64,        // a name that breaks the naming rules
  kTooManyFiles = 67,       // an output file cannot be created
  kDeviceUnavailable = 68,  // no unit behind the name
  kPermissionDenied = 70,   // write-protected, or shared or locked by another program
  kDiskNotReady = 71,
  kDiskMediaError = 72,       // a medium the host does not recognise
  kPathFileAccessError = 75,  // access refused for any other reason
  kPathNotFound = 76,         // a directory part of the name does not exist
};

}  // namespace twolist
