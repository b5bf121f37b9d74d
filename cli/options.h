// The command line of quillmark-cli, GNU style: short options may be grouped (-iv), long ones
// may be abbreviated while unambiguous and take their value as --error-log=FILE or
// --error-log FILE, options and paths may be mixed, and "--" ends the options.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/message_kinds.h"

namespace quillmark::cli {

struct Options {
  bool IgnoreErrors = false;
  bool DryRun = false;
  bool Verbose = false;
  bool Quiet = false;
  bool Help = false;
  bool Version = false;
  std::u16string ErrorLogPath;    // empty: no log
  bool Strict = false;            // --strict: only RFC 5322 date-times
  bool FallbackReceived = false;  // --fallback=received
  // --kind=LIST; none: .eml files, as without the option everything stays as it was.
  std::optional<batch::MessageKinds> Kinds;
  bool NoJournal = false;
  bool Undo = false;           // --undo or --undo=FILE
  std::u16string UndoJournal;  // --undo=FILE; empty: the history's choice (see run_history.h)
  bool Redo = false;           // --redo: take back the newest undo
  bool ListRuns = false;
  std::vector<std::u16string> Paths;
};

// A command line that cannot be used; What() is the complaint without the program name.
class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// arguments: without the program name. Paths are taken as bytes (any name survives). --help
// and --version end the parsing at once; without them at least one path is required, except for
// --undo, --redo and --list-runs, which take none (and --undo and --redo none of the options that
// shape a run).
Options ParseOptions(const std::vector<std::string>& arguments);

std::string HelpText(const std::string& programName);
std::string VersionText();

}  // namespace quillmark::cli
