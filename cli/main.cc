// quillmark-cli: stamps the message files named on the command line, or found in the named
// folders, from a terminal or a script.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cancel_signal.h"
#include "cli/console_text.h"
#include "cli/run_console.h"
#include "common/exceptions.h"
#include "platform/services.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  using namespace quillmark;
  std::ios::sync_with_stdio(false);
  cli::InstallCancelHandlers();
  try {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = cli::RunConsole(arguments, std::cout, std::cerr, platform::SystemTerminal(),
                                       cli::CancelFlag(), platform::SystemServices());
    // Standard output that could not be written (a full disk, a closed descriptor) ends the
    // program with a word on standard error rather than silently. The system's reason is gone
    // by now: the write that failed may lie far back in the run.
    std::cout.flush();
    if (!std::cout) {
      std::cerr << cli::kProgramName << ": write error on standard output\n";
      return cli::kExitUnexpected;
    }
    return status;
  } catch (const std::exception& e) {
    const bool terminal = platform::SystemTerminal().IsTerminal(platform::ConsoleStream::Error);
    std::cerr << cli::kProgramName << ": "
              << cli::ConsoleText(common::ExceptionText(e), terminal, cli::LineBreaks::Keep)
              << '\n';
    return cli::kExitUnexpected;
  }
}
