#include "app/command_line.h"

#include <optional>

namespace twolist {

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  std::optional<CommandLine::Request> answer;  // --help or --version, whichever came first
  bool makeListing = false;
  bool optionsEnded = false;
  for (const std::string_view argument : arguments) {
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      line.operands.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help") {
      answer = answer.value_or(CommandLine::Request::help);
    } else if (argument == "--version") {
      answer = answer.value_or(CommandLine::Request::version);
    } else if (argument == "--make-listing") {
      makeListing = true;
    } else {
      return CommandLine{
          CommandLine::Request::refused, {}, "unknown option " + std::string(argument)};
    }
  }
  if (answer) return CommandLine{*answer, {}, {}};
  if (makeListing) {
    if (line.operands.size() > 1) {
      return CommandLine{CommandLine::Request::refused, {}, "--make-listing takes one folder"};
    }
    line.request = CommandLine::Request::makeListing;
  } else if (line.operands.size() > 2) {
    return CommandLine{CommandLine::Request::refused, {}, "more than two listing names"};
  }
  return line;
}

}  // namespace twolist
