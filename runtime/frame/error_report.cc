/*
 * Joins catalogue texts and two hexadecimal groups into one string; an error number the catalogue
 * lacks gets its fallback text, so the report keeps its form.
 */
#include "runtime/frame/error_report.h"

#include "runtime/errors/message_catalogue.h"

namespace twolist {
namespace {

void appendHex4(std::string& out, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // The highest digit comes first and leading zeros stay: 0x2A gives 002A.
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
}

}  // namespace

std::string errorReport(int number, std::uint16_t callSite) {
  std::string report = "\r\n";
  report += MessageCatalogue::errorText(number);
  report += MessageCatalogue::text(MessageCatalogue::kIn);
  report += MessageCatalogue::text(MessageCatalogue::kModule);
  report += kModuleName;
  report += MessageCatalogue::text(MessageCatalogue::kAtAddress);
  appendHex4(report, kCodeBase);
  report += ':';
  appendHex4(report, callSite);
  report += "\r\n";
  return report;
}

}  // namespace twolist
