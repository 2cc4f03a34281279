#pragma once
// The numbered texts that the run-time services show: 0x1000 + n is the text of run-time error n,
// 0x8000 and up are texts the run time prints itself, 0x9800 and up are start-up failures.

#include <array>
#include <cstdint>
#include <string_view>

namespace twolist {

struct CatalogueEntry {
  std::uint16_t number;
  std::string_view text;
};

class MessageCatalogue {
 public:
  static constexpr std::uint16_t kErrorBase = 0x1000;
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
    const std::string_view own =
        n >= 1 && n <= 255 ? text(static_cast<std::uint16_t>(kErrorBase + n)) : std::string_view{};
    return own.empty() ? text(kUnprintableError) : own;
  }

 private:
  static constexpr std::array<CatalogueEntry, 29> kEntries{{
      {0x1005, "Illegal function call"},
      {0x1007, "Out of memory"},
      {0x100E, "Out of string space"},
      {0x1018, "Device timeout"},
      {0x1019, "Device fault"},
      {0x101B, "Out of paper"},
      {0x1034, "Bad file name or number"},
      {0x1035, "File not found"},
      {0x1037, "File already open"},
      {0x1039, "Device I/O error"},
      {0x103D, "Disk full"},
      {0x103E, "Input past end of file"},
      {0x1040, "Bad file name"},
      {0x1043, "Too many files"},
      {0x1044, "Device unavailable"},
      {0x1046, "Permission denied"},
      {0x1047, "Disk not ready"},
      {0x1048, "Disk-media error"},
      {0x104B, "Path/File access error"},
      {0x104C, "Path not found"},
      {0x10FF, "Unprintable error"},
      {0x8000, "Redo from start"},
      {0x8007, "Hit any key to return to system"},
      {0x8008, " in "},
      {0x800B, "module "},
      {0x800C, " at address "},
      {0x800D, "*Break*"},
      {0x9800, "Requires DOS 2.10 or later"},
      {0x9802, "Out of memory"},
  }};
};

}  // namespace twolist
