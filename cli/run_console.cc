#include "cli/run_console.h"

#include <deque>
#include <exception>

#include "batch/run_batch.h"
#include "cli/console_front_end.h"
#include "cli/options.h"
#include "common/exceptions.h"
#include "common/text_convert.h"

namespace quillmark::cli {

int RunConsole(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               bool progressTerminal, const std::atomic<bool>& cancelFlag,
               const platform::Services& services) {
  Options options;
  try {
    options = ParseOptions(arguments);
  } catch (const UsageError& e) {
    err << kProgramName << ": " << e.what() << "\nTry '" << kProgramName
        << " --help' for more information.\n";
    return kExitUsage;
  }
  if (options.Help) {
    out << HelpText(kProgramName);
    return kExitStamped;
  }
  if (options.Version) {
    out << VersionText();
    return kExitStamped;
  }

  batch::RunSettings settings;
  settings.IgnoreErrors = options.IgnoreErrors;
  settings.ErrorLogPath = options.ErrorLogPath;
  settings.DryRun = options.DryRun;

  ConsoleSettings console;
  console.Progress = progressTerminal && !options.Quiet;
  console.PrintStamped = options.DryRun || (options.Verbose && !options.Quiet);
  console.DryRun = options.DryRun;
  ConsoleFrontEnd frontEnd(out, err, console, cancelFlag);

  std::deque<std::u16string> targets(options.Paths.begin(), options.Paths.end());
  try {
    batch::RunBatch(targets, settings, frontEnd, services);
  } catch (const std::exception& e) {
    frontEnd.Finish();
    err << kProgramName << ": " << TerminalText(common::ExceptionText(e)) << '\n';
    return kExitUnexpected;
  }
  frontEnd.Finish();
  if (frontEnd.Cancelled()) {
    err << kProgramName << ": " << TerminalText(u"キャンセルされました。") << '\n';
    return kExitCancelled;
  }
  return frontEnd.FailedCount() > 0 ? kExitSomeFailed : kExitStamped;
}

}  // namespace quillmark::cli
