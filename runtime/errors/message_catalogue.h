#pragma once
// The numbered texts that the run-time services show: 0x1000 + n is the text of run-time error n,
// 0x8000 and up are texts the run time prints itself, 0x9800 and up are start-up failures.

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/errors/error_number.h"

namespace twolist {

// The catalogue number of the text of run-time error n (1 to 255): 0x1000 + n.
constexpr std::uint16_t errorEntry(int n) { return static_cast<std::uint16_t>(0x1000 + n); }

struct CatalogueEntry {
  std::uint16_t number;
  std::string_view text;
};

class MessageCatalogue {
 public:
  static constexpr std::uint16_t kUnprintableError = 0x10FF;
  static constexpr std::uint16_t kRedoFromStart = 0x8000;
  static constexpr std::uint16_t kKeyPrompt = 0x8007;
  static constexpr std::uint16_t kIn = 0x8008;
  static constexpr std::uint16_t kModule = 0x800B;
  static constexpr std::uint16_t kAtAddress = 0x800C;
  static constexpr std::uint16_t kBreak = 0x800D;
  static constexpr std::uint16_t kStartUpFailures = 0x9800;
  static constexpr std::uint16_t kSystemTooOld = 0x9800;
  static constexpr std::uint16_t kStartUpOutOfMemory = 0x9802;

  // The text of a catalogue number; empty when it has no entry.
  static constexpr std::string_view text(std::uint16_t number) {
    for (const CatalogueEntry& entry : kEntries) {
      if (entry.number == number) return entry.text;
    }
    return {};
  }

  // The text shown for run-time error n: its own, or that of 0x10FF when it has none.
  static constexpr std::string_view errorText(int n) {
    const std::string_view own = n >= 1 && n <= 255 ? text(errorEntry(n)) : std::string_view{};
    return own.empty() ? text(kUnprintableError) : own;
  }

 private:
  static constexpr std::array<CatalogueEntry, 29> kEntries{{
      {errorEntry(kIllegalFunctionCall), "Illegal function call"},
      {errorEntry(kOutOfMemory), "Out of memory"},
      {errorEntry(kOutOfStringSpace), "Out of string space"},
      {errorEntry(kDeviceTimeout), "Device timeout"},
      {errorEntry(kDeviceFault), "Device fault"},
      {errorEntry(kOutOfPaper), "Out of paper"},
      {errorEntry(kBadFileNameOrNumber), "Bad file name or number"},
      {errorEntry(kFileNotFound), "File not found"},
      {errorEntry(kFileAlreadyOpen), "File already open"},
      {errorEntry(kDeviceIoError), "Device I/O error"},
      {errorEntry(kDiskFull), "Disk full"},
      {errorEntry(kInputPastEnd), "Input past end of file"},
      {errorEntry(kBadFileName), "Bad file name"},
      {errorEntry(kTooManyFiles), "Too many files"},
      {errorEntry(kDeviceUnavailable), "Device unavailable"},
      {errorEntry(kPermissionDenied), "Permission denied"},
      {errorEntry(kDiskNotReady), "Disk not ready"},
      {errorEntry(kDiskMediaError), "Disk-media error"},
      {errorEntry(kPathFileAccessError), "Path/File access error"},
      {errorEntry(kPathNotFound), "Path not found"},
      {kUnprintableError, "Unprintable error"},
      {kRedoFromStart, "Redo from start"},
      {kKeyPrompt, "Hit any key to return to system"},
      {kIn, " in "},
      {kModule, "module "},
      {kAtAddress, " at address "},
      {kBreak, "*Break*"},
      {kSystemTooOld, "Requires DOS 2.10 or later"},
      {kStartUpOutOfMemory, "Out of memory"},
  }};
};

}  // namespace twolist
