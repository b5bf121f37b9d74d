// Where Quillmark keeps what outlives a run on Windows: %LOCALAPPDATA%\Quillmark (the user's
// local application data, which does not roam between machines).
#include <windows.h>

#include "platform/state_folder.h"
#include "platform/win_text.h"

namespace quillmark::platform {

std::string StateFolder() {
  wchar_t buffer[MAX_PATH * 2];
  const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH * 2);
  if (length == 0 || length >= MAX_PATH * 2) return {};
  std::wstring folder(buffer, length);
  if (folder.back() != L'\\') folder += L'\\';
  return PathBytesFromWide(folder + L"Quillmark");
}

}  // namespace quillmark::platform
