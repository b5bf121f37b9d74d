// quillmark-cli from its arguments to its exit status, with the streams, the terminal they go
// to, the cancellation flag and the services handed in, so that it runs the same in tests.
#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/terminal.h"

namespace quillmark::cli {

enum ExitStatus : int {
  kExitStamped = 0,
  kExitSomeFailed = 1,
  kExitUsage = 2,
  kExitUnexpected = 3,
  kExitCancelled = 130,
};

inline constexpr char kProgramName[] = "quillmark-cli";

// terminal: where out and err go (a terminal gets outside text escaped and the progress line).
int RunConsole(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               platform::Terminal& terminal, const std::atomic<bool>& cancelFlag,
               const platform::Services& services);

}  // namespace quillmark::cli
