#include "cli/run_console.h"

#include <deque>
#include <exception>

#include "batch/run_batch.h"
#include "cli/console_front_end.h"
#include "cli/console_text.h"
#include "cli/options.h"
#include "common/exceptions.h"

namespace quillmark::cli {

int RunConsole(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               platform::Terminal& terminal, const std::atomic<bool>& cancelFlag,
               const platform::Services& services) {
  const bool errIsTerminal = terminal.IsTerminal(platform::ConsoleStream::Error);
  // A complaint or a failure text may quote an argument or a path.
  const auto complain = [&](std::u16string_view message) {
    err << kProgramName << ": " << ConsoleText(message, errIsTerminal, LineBreaks::Keep) << '\n';
  };
  Options options;
  try {
    options = ParseOptions(arguments);
  } catch (const UsageError& e) {
    complain(common::ExceptionText(e));
    err << "Try '" << kProgramName << " --help' for more information.\n";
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
  settings.Ahead = batch::kProgramReadAhead;

  ConsoleSettings console;
  console.Progress = terminal.CanRedrawLine(platform::ConsoleStream::Error) && !options.Quiet;
  console.PrintStamped = options.DryRun || (options.Verbose && !options.Quiet);
  console.DryRun = options.DryRun;
  console.OutIsTerminal = terminal.IsTerminal(platform::ConsoleStream::Output);
  console.ErrIsTerminal = errIsTerminal;
  ConsoleFrontEnd frontEnd(out, err, console, cancelFlag, terminal, services.Zone);

  std::deque<std::u16string> targets(options.Paths.begin(), options.Paths.end());
  try {
    batch::RunBatch(targets, settings, frontEnd, services);
  } catch (const std::exception& e) {
    frontEnd.Finish();
    complain(common::ExceptionText(e));
    return kExitUnexpected;
  }
  frontEnd.Finish();
  if (frontEnd.Cancelled()) {
    complain(u"キャンセルされました。");
    return kExitCancelled;
  }
  // A path that was named but not stamped is a failure too, though not one of the report's.
  return frontEnd.FailedCount() + frontEnd.SkippedCount() > 0 ? kExitSomeFailed : kExitStamped;
}

}  // namespace quillmark::cli
