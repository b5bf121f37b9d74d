// quillmark-cli from its arguments to its exit status, with the streams, the terminal they go
// to, the cancellation flag and the services handed in, so that it runs the same in tests.
#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "batch/journal.h"
#include "common/message_catalog.h"
#include "platform/services.h"
#include "platform/terminal.h"

namespace quillmark::cli {

enum ExitStatus : int {
  kExitStamped = 0,
  kExitSomeFailed = 1,
  kExitUsage = 2,
  kExitUnexpected = 3,
  kExitCancelled = 130,
  kExitOutputClosed = 141,  // as a shell reports a program that SIGPIPE ended
};

inline constexpr char kProgramName[] = "quillmark-cli";

// terminal: where out and err go (a terminal gets outside text escaped and the progress line).
// journal: where the undo journals are kept, this program's name and the clock that dates them;
// a run keeps one unless --no-journal or --dry-run is given.
int RunConsole(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               platform::Terminal& terminal, const std::atomic<bool>& cancelFlag,
               const platform::Services& services, const batch::JournalSettings& journal,
               const common::MessageCatalog& texts);

}  // namespace quillmark::cli
