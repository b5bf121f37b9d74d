// quillmark-cli: stamps the message files named on the command line, or found in the named
// folders, from a terminal or a script.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cancel_signal.h"
#include "cli/program.h"
#include "cli/run_console.h"
#include "common/message_catalog.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "platform/state_folder.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  using namespace quillmark;
  std::ios::sync_with_stdio(false);
  cli::InstallCancelHandlers();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const batch::JournalSettings journal{platform::StateFolder(), cli::kProgramName,
                                       &platform::SystemClock()};
  return cli::RunProgram(arguments, std::cout, std::cerr, platform::SystemTerminal(),
                         cli::CancelFlag(), cli::OutputClosedFlag(), platform::SystemServices(),
                         journal, common::UserCatalog());
}
