/*
 * Scans the arguments once from left to right, noting an answer, the first complaint, the listing
 * command and the operands. Nothing is returned before the scan ends, so a late --help still
 * overrides an earlier mistake. Operands are counted last, once the request is known, and a
 * complaint from the scan comes before one about their number.
 */
#include "app/command_line.h"

#include <optional>

namespace twolist {
namespace {

using Request = CommandLine::Request;

CommandLine refusal(std::string why) { return CommandLine{Request::refused, {}, std::move(why)}; }

// The operands that each request takes.
CommandLine checkedOperands(Request request, std::vector<std::string> operands) {
  const std::size_t count = operands.size();
  if (request == Request::makeListing && count > 1)
    return refusal("--make-listing takes one folder");
  if (request == Request::tidyListing && count != 1)
    return refusal("--tidy-listing takes one file");
  if (request == Request::run && count > 2) return refusal("more than two listing names");
  return CommandLine{request, std::move(operands), {}};
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  std::optional<Request> answer;       // --help or --version, whichever came first
  std::optional<std::string> refused;  // the first thing wrong
  Request request = Request::run;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (const std::string_view argument : arguments) {
    // An empty argument does not start with '-', so it counts as an operand too; a name such as
    // "-x" needs "--" before it.
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      operands.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "--version") {
      // value_or keeps an answer already given: "--version --help" stays version.
      answer = answer.value_or(argument == "--help" ? Request::help : Request::version);
    } else if (argument == "--make-listing" || argument == "--tidy-listing") {
      const Request asked =
          argument == "--make-listing" ? Request::makeListing : Request::tidyListing;
      // The same command given twice passes, as request then equals asked.
      if (request != Request::run && request != asked && !refused) {
        refused = "--make-listing and --tidy-listing do not go together";
      }
      request = asked;
    } else if (!refused) {
      refused = "unknown option " + std::string(argument);
    }
  }
  if (answer) return CommandLine{*answer, {}, {}};
  if (refused) return refusal(*refused);
  return checkedOperands(request, std::move(operands));
}

}  // namespace twolist
