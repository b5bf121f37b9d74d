// quillmark-cli on Windows. The arguments arrive as UTF-16 (wmain) and go on as the UTF-8 the
// options read. Text goes to a console as UTF-16 through WriteConsoleW, so Japanese shows
// whatever the console's code page; into files and pipes it goes as the same UTF-8 bytes as on
// Linux.
#include <windows.h>

#include <ostream>
#include <streambuf>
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
#include "platform/win_text.h"

namespace {

// A stream buffer over a standard handle: UTF-8 in; a console gets UTF-16, anything else the
// bytes. A write that fails makes the stream fail, as with std::cout.
class StandardHandleBuffer : public std::streambuf {
 public:
  explicit StandardHandleBuffer(DWORD which) : FHandle(::GetStdHandle(which)) {
    DWORD mode = 0;
    FConsole =
        FHandle != nullptr && FHandle != INVALID_HANDLE_VALUE && ::GetConsoleMode(FHandle, &mode);
    setp(FBuffer, FBuffer + sizeof FBuffer);
  }
  ~StandardHandleBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override {
    std::string bytes = FPending + std::string(pbase(), pptr());
    setp(FBuffer, FBuffer + sizeof FBuffer);
    FPending.clear();
    if (bytes.empty()) return 0;
    if (!FConsole) return writeAll(bytes.data(), bytes.size()) ? 0 : -1;
    // A UTF-8 sequence cut at the buffer's end waits for the rest.
    size_t start = bytes.size();
    for (int k = 0;
         k < 3 && start > 0 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80; ++k)
      --start;
    if (start > 0) {
      const auto lead = static_cast<unsigned char>(bytes[start - 1]);
      const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (bytes.size() - (start - 1) < need) {
        FPending = bytes.substr(start - 1);
        bytes.resize(start - 1);
      }
    }
    const std::wstring text = quillmark::platform::WideFromPathBytes(bytes);
    const wchar_t* p = text.data();
    size_t left = text.size();
    while (left > 0) {
      DWORD written = 0;
      const DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
      if (!::WriteConsoleW(FHandle, p, chunk, &written, nullptr) || written == 0) return -1;
      p += written;
      left -= written;
    }
    return 0;
  }

 private:
  bool writeAll(const char* p, size_t left) {
    while (left > 0) {
      DWORD written = 0;
      const DWORD chunk = left > 0x100000 ? 0x100000 : static_cast<DWORD>(left);
      if (!::WriteFile(FHandle, p, chunk, &written, nullptr) || written == 0) return false;
      p += written;
      left -= written;
    }
    return true;
  }

  HANDLE FHandle;
  bool FConsole = false;
  char FBuffer[4096];
  std::string FPending;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace quillmark;
  cli::InstallCancelHandlers();
  StandardHandleBuffer outBuffer(STD_OUTPUT_HANDLE);
  StandardHandleBuffer errBuffer(STD_ERROR_HANDLE);
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  err << std::unitbuf;  // as std::cerr: every write is flushed at once
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::PathBytesFromWide(argv[i]));
  const batch::JournalSettings journal{platform::StateFolder(), cli::kProgramName,
                                       &platform::SystemClock()};
  return cli::RunProgram(arguments, out, err, platform::SystemTerminal(), cli::CancelFlag(),
                         cli::OutputClosedFlag(), platform::SystemServices(), journal,
                         common::UserCatalog());
}
