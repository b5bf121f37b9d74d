// quillmark-cli from its arguments to its exit status, with the streams, the terminal test, the
// cancellation flag and the services handed in, so that it runs the same in tests.
#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "platform/services.h"

namespace quillmark::cli {

enum ExitStatus : int {
  kExitStamped = 0,
  kExitSomeFailed = 1,
  kExitUsage = 2,
  kExitUnexpected = 3,
  kExitCancelled = 130,
};

inline constexpr char kProgramName[] = "quillmark-cli";

// progressTerminal: standard error is a terminal and TERM is not "dumb".
int RunConsole(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               bool progressTerminal, const std::atomic<bool>& cancelFlag,
               const platform::Services& services);

}  // namespace quillmark::cli
