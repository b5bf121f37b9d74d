/*
 * Reads the arguments once, left to right, and either returns a filled Options or throws
 * UsageError at the first thing it cannot use. A long option is looked up in a table whose row
 * says whether a value goes with it, and that decides between the flag setter and the value
 * setter; grouped short letters are handled in the loop itself. Rules that involve several options
 * are checked after the last argument, so typing order does not matter to them, and --help or
 * --version returns before that check. The help and version texts are built as strings, and
 * printing them is left to the caller.
 */
#include "cli/options.h"

#include <string_view>

#include "common/text_convert.h"

#ifndef QUILLMARK_VERSION
// A build that defines this must give a quoted string literal, because VersionText joins it to its
// neighbours as adjacent literals; a bare 1.2.3 would not compile.
#define QUILLMARK_VERSION "0.0.0"
#endif

namespace quillmark::cli {
namespace {

// Each enumerator has one row in kLongOptions. A new option needs both, and a case in apply (a
// flag) or applyValue (a value); Undo has a case in each because its value is optional.
enum class LongOption {
  IgnoreErrors,
  ErrorLog,
  DryRun,
  Verbose,
  Quiet,
  Strict,
  Fallback,
  Kind,
  NoJournal,
  Undo,
  Redo,
  ListRuns,
  Help,
  Version
};

// Tells ParseOptions what to do about "=": None refuses it, Required takes the next argument when
// it is missing, and Optional goes to applyValue with it and to apply without it.
enum class Value {
  None,      // --name only
  Required,  // --name=VALUE or --name VALUE
  Optional,  // --name or --name=VALUE (the next argument is never taken)
};

// Name has no leading dashes, since ParseOptions strips them before the lookup. It views a string
// literal, so it stays valid for the life of the program.
struct LongOptionName {
  std::string_view Name;
  LongOption Option;
  Value TakesValue;
};

// Row order does not affect the lookup, but a new name can take away an abbreviation that works
// today: --li means --list-runs only while no other name starts with "li".
constexpr LongOptionName kLongOptions[] = {
    {"ignore-errors", LongOption::IgnoreErrors, Value::None},
    {"error-log", LongOption::ErrorLog, Value::Required},
    {"dry-run", LongOption::DryRun, Value::None},
    {"verbose", LongOption::Verbose, Value::None},
    {"quiet", LongOption::Quiet, Value::None},
    {"strict", LongOption::Strict, Value::None},
    {"fallback", LongOption::Fallback, Value::Required},
    {"kind", LongOption::Kind, Value::Required},
    {"no-journal", LongOption::NoJournal, Value::None},
    {"undo", LongOption::Undo, Value::Optional},
    {"redo", LongOption::Redo, Value::None},
    {"list-runs", LongOption::ListRuns, Value::None},
    {"help", LongOption::Help, Value::None},
    {"version", LongOption::Version, Value::None},
};

// An exact name wins; otherwise a prefix must name exactly one option.
const LongOptionName& findLongOption(std::string_view name) {
  // Holds the latest prefix match and is used only when matches ends at 1. It points into the
  // static table, so the reference returned to the caller stays valid.
  const LongOptionName* found = nullptr;
  int matches = 0;
  for (const LongOptionName& option : kLongOptions) {
    // Returns even when an earlier row already matched as a prefix, so a later, longer name that
    // begins with an existing one cannot make the full name ambiguous.
    if (option.Name == name) return option;
    // substr stops at the end of the option's name, so a longer typed name just compares unequal.
    // "verb" fits verbose alone, "ver" fits verbose and version, and the empty name of "--=x" fits
    // every row, which ends as ambiguous.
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
  // There is no default, so a compiler that checks switches over enums can point out an enumerator
  // that was added without a case.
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
    case LongOption::Strict:
      options.Strict = true;
      return true;
    case LongOption::NoJournal:
      options.NoJournal = true;
      return true;
    case LongOption::Undo:
      // UndoJournal is left as it is: empty after a plain --undo, but still FILE after
      // "--undo=FILE --undo".
      options.Undo = true;
      return true;
    case LongOption::Redo:
      options.Redo = true;
      return true;
    case LongOption::ListRuns:
      options.ListRuns = true;
      return true;
    case LongOption::Help:
      options.Help = true;
      return false;
    case LongOption::Version:
      options.Version = true;
      return false;
    // The rows of these three say Required, so ParseOptions sends them to applyValue; the cases
    // complete the switch and set nothing.
    case LongOption::ErrorLog:
    case LongOption::Fallback:
    case LongOption::Kind:
      return true;
  }
  return true;
}

// The value of an option that takes one.
void applyValue(LongOption option, std::string_view value, Options& options) {
  switch (option) {
    case LongOption::ErrorLog:
      // An empty ErrorLogPath means "no log", so an empty value would silently drop the log the
      // user asked for. When the option is repeated, the last path wins.
      if (value.empty()) throw UsageError("option '--error-log' needs a file name");
      options.ErrorLogPath = common::TextFromUtf8(value);
      return;
    case LongOption::Fallback:
      // The value must match in full and in case; unlike option names, it cannot be abbreviated.
      if (value != "received")
        throw UsageError("invalid argument '" + std::string(value) +
                         "' for '--fallback' (valid: received)");
      options.FallbackReceived = true;
      return;
    case LongOption::Kind:
      // The result replaces an earlier one instead of adding to it: "--kind=eml --kind=msg" leaves
      // only what "msg" gives. An empty result means the list was refused.
      options.Kinds = batch::ParseMessageKinds(value);
      if (!options.Kinds)
        throw UsageError("invalid argument '" + std::string(value) +
                         "' for '--kind' (valid: a comma-separated list of eml, emlx, msg, "
                         "maildir, or all)");
      return;
    case LongOption::Undo:
      // An empty UndoJournal stands for plain --undo. Without this check, a script's --undo=$FILE
      // with FILE unset would take back a run nobody named.
      if (value.empty()) throw UsageError("option '--undo' needs a file name");
      options.Undo = true;
      options.UndoJournal = common::TextFromUtf8(value);
      return;
    // ParseOptions does not get here with the present table. A new option that takes a value needs
    // its own case above, or its value would be dropped without a complaint.
    default:
      return;
  }
}

// --undo, --redo and --list-runs stand alone: no paths, and for --undo and --redo none of the
// options that shape a stamping run.
void checkCombinations(const Options& options) {
  // The first of the three that is set, in this fixed order, or null for a stamping run. The
  // complaints below name it first, whatever order was typed.
  const char* alone = options.Undo       ? "--undo"
                      : options.Redo     ? "--redo"
                      : options.ListRuns ? "--list-runs"
                                         : nullptr;
  // The bools add up as 0 or 1 each, so a sum above 1 means at least two were given. In that
  // branch alone is not null.
  if (options.Undo + options.Redo + options.ListRuns > 1) {
    // If the pair is not --undo with --redo, --list-runs must be one of the two, and alone already
    // names the other. With all three given, --undo and --redo are named.
    const char* other = options.Undo && options.Redo ? "--redo" : "--list-runs";
    throw UsageError(std::string("'") + alone + "' and '" + other + "' cannot be given together");
  }
  if (!alone) {
    if (options.Paths.empty()) throw UsageError("missing path operand");
    return;
  }
  // Comes before the check of the shaping options, so "--undo -n a" is told about the path and not
  // about --dry-run.
  if (!options.Paths.empty())
    throw UsageError(std::string("'") + alone + "' takes no path" +
                     (options.Undo ? " (give a journal as --undo=FILE)" : ""));
  // --list-runs is not held to this: "--list-runs --strict" is accepted. For --undo and --redo,
  // the options -i, -v, -q and --no-journal stay allowed.
  if (options.Undo || options.Redo) {
    // Only the first one found is named, in this order and by its long name, even if -n was typed.
    // Kinds is tested for being present, so --kind=eml is refused too, though it asks for the
    // default kind.
    const char* other = options.DryRun                  ? "--dry-run"
                        : options.Strict                ? "--strict"
                        : options.FallbackReceived      ? "--fallback"
                        : !options.ErrorLogPath.empty() ? "--error-log"
                        : options.Kinds                 ? "--kind"
                                                        : nullptr;
    if (other)
      throw UsageError(std::string("'") + alone + "' cannot be given with '" + other + "'");
  }
}

}  // namespace

// Fills options as it goes; a throw discards it, so a caller never sees a half-read command line.
Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // The size test comes before argument[0], so an empty argument is not indexed; it becomes an
    // empty path.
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
      // Only the first "=" splits: "--error-log=a=b" gives the value "a=b". Without one, equals is
      // npos and the substr below takes the whole body as the name.
      const size_t equals = body.find('=');
      const LongOptionName& option = findLongOption(body.substr(0, equals));
      if (equals != std::string_view::npos) {
        // The complaint uses the full name from the table, so "--verb=yes" is answered with
        // '--verbose'.
        if (option.TakesValue == Value::None)
          throw UsageError("option '--" + std::string(option.Name) + "' doesn't allow an argument");
        applyValue(option.Option, body.substr(equals + 1), options);
      } else if (option.TakesValue == Value::Required) {
        if (i + 1 == arguments.size())
          throw UsageError("option '--" + std::string(option.Name) + "' requires an argument");
        // The increment makes the loop skip the value. It is taken whatever it looks like, even
        // "-v" or "--".
        applyValue(option.Option, arguments[++i], options);
      } else if (!apply(option.Option, options)) {
        // Leaves without checkCombinations, so --help works without a path. Options read earlier
        // stay set beside Help or Version, so a caller has to look at those two first.
        return options;
      }
      continue;
    }
    // Each letter is a flag of its own and none takes a value: "-inv" sets IgnoreErrors, DryRun
    // and Verbose, while "-ix" fails at the x.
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
  // Has to wait for the last argument, since a path or a conflicting option may come after --undo.
  checkCombinations(options);
  return options;
}

// Nothing ties this text to kLongOptions or to the accepted values in applyValue; a change there
// has to be made here by hand. programName appears in both usage lines, and the text ends with a
// line break.
std::string HelpText(const std::string& programName) {
  return "Usage: " + programName +
         " [OPTION]... [--] PATH...\n"
         "  or:  " +
         programName +
         " --undo[=JOURNAL] | --redo | --list-runs\n"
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
         "  -q, --quiet           no progress line, no --verbose output and no summary\n"
         "      --strict          stamp only files whose Date is an RFC 5322 date-time, with\n"
         "                          the RFC's zones (EST is -0500); any other Date fails\n"
         "      --fallback=received  a message without a Date takes the date that ends its\n"
         "                          topmost Received header, read by the same rules; an\n"
         "                          Outlook item without a sent time takes its delivery\n"
         "                          time, else the topmost Received of its headers\n"
         "      --kind=LIST       stamp the kinds of saved mail in the comma-separated LIST:\n"
         "                          eml (*.eml, the default), emlx (Apple Mail's *.emlx and\n"
         "                          *.partial.emlx), msg (Outlook items, *.msg), maildir\n"
         "                          (the files in the cur and new folders of Maildir\n"
         "                          folders, Maildir++ subfolders too), or all. An Outlook\n"
         "                          item takes its submit time, else the Date of its\n"
         "                          transport headers; an unsent draft fails. The summary\n"
         "                          counts the files of other kinds the walk left alone\n"
         "      --no-journal      keep no undo journal of this run\n"
         "      --undo            take back the newest run (of either program) that changed a\n"
         "                          file's time and is not taken back yet; again: the one\n"
         "                          before; an undo that stopped early is finished first\n"
         "      --undo=JOURNAL    put back the times the given journal recorded\n"
         "      --redo            take back the newest undo (its files get the run's times)\n"
         "      --list-runs       list the kept journals: start, program, counts, paths, and\n"
         "                          whether each was taken back or is unfinished\n"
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
         "Without --strict a Date is read as the window program reads it, with its own zone\n"
         "table: EST, EDT, CST, CDT and WST are Australian there (EST is +1100), JST and\n"
         "+09:00 count as UTC, two blanks before the time or a zone after PM lose the time or\n"
         "the zone. Try -n -v first, or --strict.\n"
         "\n"
         "Before a file's time is changed, its old and new times are written to an undo\n"
         "journal in $XDG_STATE_HOME/quillmark (~/.local/state/quillmark); the journals of\n"
         "the last 20 runs are kept. A journal that cannot be written stops the run before\n"
         "any file is changed. --undo leaves a file whose time was changed since the run as\n"
         "it is, and names it. At the end a summary of the run goes to standard error.\n"
         "\n"
         "Progress is shown on standard error when it is a terminal (and TERM is not dumb).\n"
         "On a terminal, control characters in file names and Date texts are shown escaped\n"
         "(\\x1b); files and pipes get them exactly. Interrupt (Ctrl-C) or SIGTERM stops\n"
         "before the next file; a second Ctrl-C stops at once.\n"
         "\n"
         "What a run shows (progress, warnings, the report, failures) is in English when the\n"
         "locale asks for English (LC_ALL, LC_MESSAGES, LANG, LANGUAGE: en_US.UTF-8, say), in\n"
         "Japanese otherwise. The error log is written in Japanese whatever the locale, the\n"
         "same bytes in every language, for the tools and people that read it.\n"
         "\n"
         "Exit status:\n"
         " 0  every file was stamped (put back, for --undo),\n"
         " 1  some file failed (the report goes to standard error), or a named path was\n"
         "    not stamped, or --undo left a file alone or met damaged journal lines,\n"
         " 2  the command line cannot be used,\n"
         " 3  the run could not go on (a named folder the search refuses, such as one whose\n"
         "    path is too long; a log or an undo journal that cannot be written),\n"
         " 130  the run was interrupted,\n"
         " 141  standard output was closed by its reader (| head -1): the run stopped as\n"
         "      an interrupt stops it, its journal complete.\n";
}

// The preprocessor's string is joined in at compile time, giving "quillmark-cli 0.0.0" and a line
// break when the build sets no version.
std::string VersionText() { return "quillmark-cli " QUILLMARK_VERSION "\n"; }

}  // namespace quillmark::cli
