/*
 * Turns the raw process arguments into a list of UTF-16 strings and answers questions about that
 * list. The list comes either from an argv array or from one command line text; both ways leave
 * out the program path and drop empty arguments. The two switch look-ups then scan the list from
 * the front and stop at the first match, keeping no state between calls.
 */
#include "app/command_line.h"

#include <cstring>
#include <utility>

#include "common/ascii.h"
#include "common/text.h"
#include "common/text_convert.h"

#ifndef QUILLMARK_VERSION
#define QUILLMARK_VERSION "0.0.0"
#endif

namespace quillmark::app {
namespace {

bool isSwitchChar(char16_t c) { return c == u'-' || c == u'/'; }

}  // namespace

ProgramArguments ArgumentsFromArgv(int argc, const char* const* argv) {
  ProgramArguments arguments;
  for (int i = 1; i < argc; ++i) {
    // The shell can pass an empty argument (""); the rules that follow assume none is empty.
    if (argv[i][0] == '\0') continue;
    arguments.push_back(common::TextFromUtf8(std::string_view(argv[i], std::strlen(argv[i]))));
  }
  return arguments;
}

ProgramArguments SplitCommandLine(std::u16string_view commandLine) {
  commandLine = commandLine.substr(0, commandLine.find(u'\0'));
  const auto separator = [](char16_t c) { return c >= 0x0001 && c <= 0x0020; };
  ProgramArguments arguments;
  size_t at = 0;
  bool programPath = true;
  for (;;) {
    // Where an argument would begin: separators and pairs of double quotes are skipped.
    for (;;) {
      while (at < commandLine.size() && separator(commandLine[at])) ++at;
      // At the end of the text substr gives an empty view instead of throwing, so the loop ends
      // there. In """b the first two quotes are skipped and the third opens a quoted stretch.
      if (commandLine.substr(at, 2) != u"\"\"") break;
      at += 2;
    }
    if (at == commandLine.size()) break;
    std::u16string argument;
    bool quoted = false;
    for (; at < commandLine.size() && (quoted || !separator(commandLine[at])); ++at) {
      if (commandLine[at] == u'"') {
        quoted = !quoted;
      } else {
        argument += commandLine[at];
      }
    }
    // The exchange stands first so that the first argument uses up the flag even when it is empty.
    // A lone quote at the end of the text still yields an empty argument here.
    if (!std::exchange(programPath, false) && !argument.empty())
      arguments.push_back(std::move(argument));
  }
  return arguments;
}

bool FindSwitch(const ProgramArguments& arguments, std::u16string_view name,
                std::u16string_view switchChars, bool ignoreCase) {
  for (const std::u16string& argument : arguments) {
    if (argument.empty()) continue;
    if (!switchChars.empty() && switchChars.find(argument.front()) == std::u16string_view::npos)
      continue;
    const std::u16string_view rest = std::u16string_view(argument).substr(1);
    if (ignoreCase ? common::SameTextIgnoringCase(rest, name) : rest == name) return true;
  }
  return false;
}

bool FindSwitchValue(const ProgramArguments& arguments, std::u16string_view name,
                     std::u16string& value, bool ignoreCase, SwitchValueForms forms) {
  value.clear();
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string_view argument = arguments[i];
    if (argument.empty() || !isSwitchChar(argument.front())) continue;
    const std::u16string_view candidate = argument.substr(1, name.size());
    if (!(ignoreCase ? common::SameAsciiTextIgnoringCase(candidate, name) : candidate == name))
      continue;
    if (argument.size() > 1 + name.size()) {
      // Skips only this argument, so a later one can still match.
      if ((forms & Appended) == 0) continue;
      std::u16string_view rest = argument.substr(1 + name.size());
      // The size check leaves rest at least one character, so front() is valid. "/errorlog:" gives
      // an empty value and returns without looking at the next argument.
      if (rest.front() == u':') rest.remove_prefix(1);
      value.assign(rest);
      return true;
    }
    // The switch alone: its value, if any, is the next argument, unless that is a switch too.
    if ((forms & NextArgument) != 0 && i + 1 < arguments.size() && !arguments[i + 1].empty() &&
        !isSwitchChar(arguments[i + 1].front()))
      value = arguments[i + 1];
    return true;
  }
  return false;
}

bool AsksForVersion(const ProgramArguments& arguments,
                    const std::function<bool(std::u16string_view path)>& namesEntry) {
  // The order matters: namesEntry is called only for a lone "--version".
  return arguments.size() == 1 && arguments.front() == u"--version" && !namesEntry(u"--version");
}

std::string VersionText() { return "quillmark " QUILLMARK_VERSION "\n"; }

}  // namespace quillmark::app
