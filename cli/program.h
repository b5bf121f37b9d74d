// What both program entries do once they have the arguments and the streams: run the console
// program and make sure that an output that could not be written does not go unnoticed.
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

// arguments without the program's name, as UTF-8 (path bytes on Linux; on Windows the UTF-8 of
// the UTF-16 arguments). journal: where runs keep their undo journals, under which program name.
// What the run shows comes in the language of texts (common::UserCatalog for the user's), apart
// from --help and the option errors, which are English. outputClosed: set (with cancelFlag) when
// the reader of standard output went away; the status is then kExitOutputClosed. Returns the exit
// status.
int RunProgram(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               platform::Terminal& terminal, const std::atomic<bool>& cancelFlag,
               const std::atomic<bool>& outputClosed, const platform::Services& services,
               const batch::JournalSettings& journal, const common::MessageCatalog& texts);

}  // namespace quillmark::cli
