#include "cli/program.h"

#include <exception>

#include "cli/console_text.h"
#include "cli/run_console.h"
#include "common/exceptions.h"
#include "common/text_convert.h"

namespace quillmark::cli {

int RunProgram(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               platform::Terminal& terminal, const std::atomic<bool>& cancelFlag,
               const std::atomic<bool>& outputClosed, const platform::Services& services,
               const batch::JournalSettings& journal, const common::MessageCatalog& texts) {
  try {
    const int status =
        RunConsole(arguments, out, err, terminal, cancelFlag, services, journal, texts);
    // Standard output that could not be written (a full disk, a closed descriptor) ends the
    // program with a word on standard error rather than silently. The system's reason is gone
    // by now: the write that failed may lie far back in the run.
    out.flush();
    // The reader of standard output is gone (`| head -1`): the run has stopped as an interrupt
    // stops it, or had ended already; either way what follows the first lines was not wanted.
    if (outputClosed.load()) {
      err << kProgramName << ": "
          << common::TextToUtf8(texts.Translate(
                 common::N_(u"standard output was closed by its reader").Text()))
          << '\n';
      return kExitOutputClosed;
    }
    if (!out) {
      err << kProgramName << ": "
          << common::TextToUtf8(
                 texts.Translate(common::N_(u"write error on standard output").Text()))
          << '\n';
      return kExitUnexpected;
    }
    return status;
  } catch (const std::exception& e) {
    const bool toTerminal = terminal.IsTerminal(platform::ConsoleStream::Error);
    err << kProgramName << ": "
        << ConsoleText(common::ExceptionUserText(e).In(texts), toTerminal, LineBreaks::Keep)
        << '\n';
    return kExitUnexpected;
  }
}

}  // namespace quillmark::cli
