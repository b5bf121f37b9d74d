#include "cli/options.h"

#include <string_view>

#include "common/text_convert.h"

#ifndef QUILLMARK_VERSION
#define QUILLMARK_VERSION "0.0.0"
#endif

namespace quillmark::cli {
namespace {

enum class LongOption { IgnoreErrors, ErrorLog, DryRun, Verbose, Quiet, Help, Version };

struct LongOptionName {
  std::string_view Name;
  LongOption Option;
  bool TakesValue;
};

constexpr LongOptionName kLongOptions[] = {
    {"ignore-errors", LongOption::IgnoreErrors, false},
    {"error-log", LongOption::ErrorLog, true},
    {"dry-run", LongOption::DryRun, false},
    {"verbose", LongOption::Verbose, false},
    {"quiet", LongOption::Quiet, false},
    {"help", LongOption::Help, false},
    {"version", LongOption::Version, false},
};

// An exact name wins; otherwise a prefix must name exactly one option.
const LongOptionName& findLongOption(std::string_view name) {
  const LongOptionName* found = nullptr;
  int matches = 0;
  for (const LongOptionName& option : kLongOptions) {
    if (option.Name == name) return option;
    if (option.Name.substr(0, name.size()) == name) {
      found = &option;
      ++matches;
    }
  }
  if (matches == 1) return *found;
  const std::string quoted = "'--" + std::string(name) + "'";
  if (matches == 0) throw UsageError("unrecognized option " + quoted);
  throw UsageError("option " + quoted + " is ambiguous");
}

// Sets a flag option; false for --help and --version, which end the parsing.
bool apply(LongOption option, Options& options) {
  switch (option) {
    case LongOption::IgnoreErrors:
      options.IgnoreErrors = true;
      return true;
    case LongOption::DryRun:
      options.DryRun = true;
      return true;
    case LongOption::Verbose:
      options.Verbose = true;
      return true;
    case LongOption::Quiet:
      options.Quiet = true;
      return true;
    case LongOption::Help:
      options.Help = true;
      return false;
    case LongOption::Version:
      options.Version = true;
      return false;
    case LongOption::ErrorLog:
      return true;
  }
  return true;
}

void setErrorLog(std::string_view value, Options& options) {
  if (value.empty()) throw UsageError("option '--error-log' needs a file name");
  options.ErrorLogPath = common::TextFromUtf8(value);
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      options.Paths.push_back(common::TextFromUtf8(argument));  // "-" alone is a path too
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument.substr(0, 2) == "--") {
      const std::string_view body = argument.substr(2);
      const size_t equals = body.find('=');
      const LongOptionName& option = findLongOption(body.substr(0, equals));
      if (!option.TakesValue) {
        if (equals != std::string_view::npos)
          throw UsageError("option '--" + std::string(option.Name) + "' doesn't allow an argument");
        if (!apply(option.Option, options)) return options;
        continue;
      }
      if (equals != std::string_view::npos) {
        setErrorLog(body.substr(equals + 1), options);
      } else {
        if (i + 1 == arguments.size())
          throw UsageError("option '--" + std::string(option.Name) + "' requires an argument");
        setErrorLog(arguments[++i], options);
      }
      continue;
    }
    for (const char letter : argument.substr(1)) {
      switch (letter) {
        case 'i':
          options.IgnoreErrors = true;
          break;
        case 'n':
          options.DryRun = true;
          break;
        case 'v':
          options.Verbose = true;
          break;
        case 'q':
          options.Quiet = true;
          break;
        default:
          throw UsageError(std::string("invalid option -- '") + letter + "'");
      }
    }
  }
  if (options.Paths.empty()) throw UsageError("missing path operand");
  return options;
}

std::string HelpText(const std::string& programName) {
  return "Usage: " + programName +
         " [OPTION]... [--] PATH...\n"
         "Set the last-write time of saved e-mail files (*.eml, any case) to the moment each\n"
         "message was sent, read from its own Date header. Folders are searched with all their\n"
         "subfolders. A path that is neither a folder nor a message file, or a folder that\n"
         "cannot be read, is named on standard error and not stamped.\n"
         "\n"
         "  -i, --ignore-errors   collect failures without printing each as it happens\n"
         "      --error-log=FILE  append the failure report to FILE (UTF-8, CR LF line ends);\n"
         "                          nothing is written when every file was stamped\n"
         "  -n, --dry-run         stamp nothing and write no error log; print the time each\n"
         "                          file would get (to 2 seconds), or why it would fail\n"
         "  -v, --verbose         print each stamped file with the time it now carries, as ls\n"
         "                          shows it (local time and its UTC offset on that date)\n"
         "  -q, --quiet           no progress line and no --verbose output\n"
         "      --help            display this help and exit\n"
         "      --version         output version information and exit\n"
         "\n"
         "The files named directly are stamped first, in the order given; then each named\n"
         "folder's files, folder by folder in the order given, in the order its walk meets\n"
         "them. A file named twice is stamped twice. Times are local, with the zone's offset\n"
         "in force now; a time stamp can hold the years 1980 to 2107. A dry run reads every\n"
         "file but does not try to open it for writing, so a file that cannot be written is\n"
         "only found by a real run.\n"
         "\n"
         "Progress is shown on standard error when it is a terminal (and TERM is not dumb).\n"
         "On a terminal, control characters in file names and Date texts are shown escaped\n"
         "(\\x1b); files and pipes get them exactly. Interrupt (Ctrl-C) or SIGTERM stops\n"
         "before the next file; a second Ctrl-C stops at once.\n"
         "\n"
         "Exit status:\n"
         " 0  every file was stamped,\n"
         " 1  some file failed (the report goes to standard error), or a named path was\n"
         "    not stamped,\n"
         " 2  the command line cannot be used,\n"
         " 3  the run could not go on (a named folder the search refuses, such as one whose\n"
         "    path is too long; a log that cannot be written),\n"
         " 130  the run was interrupted.\n";
}

std::string VersionText() { return "quillmark-cli " QUILLMARK_VERSION "\n"; }

}  // namespace quillmark::cli
