#pragma once
// What the command line asks for:
//   twolist [--] [NAME1 [NAME2]]      compare; each name given is taken at its prompt as typed
//   twolist --make-listing [FOLDER]   write a directory file of FOLDER to standard output
//   twolist --tidy-listing FILE       write a copy of the listing FILE that twolist reads right
//   twolist --help | --version
// Options may stand anywhere before "--", which ends them; "-" alone is a name. The first of
// --help and --version decides over every other argument, an unknown option included; without
// them, an option unknown here, a second of the two listing commands, or operands that the
// request does not take refuse the whole command line.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace twolist {

inline constexpr std::string_view kUsage =
    "Usage: twolist [--] [NAME1 [NAME2]]\n"
    "       twolist --make-listing [FOLDER]\n"
    "       twolist --tidy-listing FILE\n"
    "       twolist --help | --version\n";

struct CommandLine {
  enum class Request { run, help, version, makeListing, tidyListing, refused };
  Request request = Request::run;
  // run: the listing names given, 0 to 2; makeListing: the folder, if given; tidyListing: the
  // file.
  std::vector<std::string> operands;
  std::string refusal;  // refused: what is wrong, as one short phrase
};

// arguments: the command line without the program's name.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

}  // namespace twolist
