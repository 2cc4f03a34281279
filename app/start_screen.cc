/*
 * Draws the start screen on the console from fixed texts and collects the two listing names on the
 * way. Each locate and each question has its own atStep call just before it, so a new step has to
 * keep that pairing. The names are returned as the console gives them; nothing here opens or
 * checks a file.
 */
#include "app/start_screen.h"

#include <array>
#include <string_view>

#include "compare/call_sites.h"
#include "runtime/errors/run_time_error.h"

namespace twolist {
namespace {

// Code page 437 bytes: \xD5 \xCD \xB8 top corners and rule, \xB3 sides, \xD4 \xBE bottom corners.
constexpr std::array<std::string_view, 5> kBanner{
    "          \xD5\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB8",
    "          \xB3    This program compares your given directory file    \xB3",
    "          \xB3   against another BBS's directory listing and tells   \xB3",
    "          \xB3        you upload and download opportunities.         \xB3",
    "          \xD4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBE",
};
// Ten blanks and a box 57 columns wide make 67, so the corners and sides line up and a row fits in
// 80 columns.
static_assert(kBanner[0].size() == 67 && kBanner[1].size() == 67 && kBanner[2].size() == 67 &&
              kBanner[3].size() == 67 && kBanner[4].size() == 67);

constexpr std::string_view kWarning = "No validity checks are done on the file names!";
// Seven leading blanks bring this prompt to the 33 characters of the second, so both colons stand
// in the same column.
constexpr std::string_view kPrompt1 = "       Enter YOUR directory file:";
constexpr std::string_view kPrompt2 = "Enter the BBS GIF directory file:";
constexpr std::array<std::string_view, 3> kAnnouncements{
    "Output file for upload opportunities will be UL.DAT",
    "Output file for download opportunities will be DL.DAT",
    "Output file for common files will be COMMON.DAT",
};

}  // namespace

ListingNames askListingNames(Console& console, std::span<const std::string> given) {
  // A name counts as given by its position alone: with one name given, the first prompt takes it
  // and the second waits for the keyboard. An empty given name still counts.
  const auto ask = [&console, given](std::string_view prompt, std::size_t which) {
    return which < given.size() ? console.inputItem(prompt, given[which])
                                : console.inputItem(prompt);
  };
  console.clearScreen();
  atStep(callsite::kLocateBanner);
  // The five banner lines fill rows 3 to 7, which leaves row 8 blank above the warning.
  console.locate(3, 1);
  for (const std::string_view line : kBanner) console.printLine(line);
  atStep(callsite::kLocateWarning);
  console.locate(9, 1);
  console.printLine(kWarning);
  console.printLine("");

  ListingNames names;
  atStep(callsite::kAskListing1);
  names.listing1 = ask(kPrompt1, 0);
  atStep(callsite::kAskListing2);
  names.listing2 = ask(kPrompt2, 1);

  console.printLine("");
  console.printLine("");
  for (const std::string_view line : kAnnouncements) console.printLine(line);
  return names;
}

}  // namespace twolist
