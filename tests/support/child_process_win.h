// ChildProcess on Windows (included by child_process.h): the program started with
// CreateProcessW on a command line quoted as the C runtime's argument splitting reads it,
// standard output and error on pipes, standard input the NUL device. Arguments, environment
// entries and the folder are UTF-8, as the tests write them. There are no signals to send.
#pragma once

#include <windows.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillmark::testing {

class ChildProcess {
 public:
  // arguments[0] is the program. environment: extra "NAME=value" entries on top of ours.
  // workingDirectory: the child's current folder; empty for ours.
  explicit ChildProcess(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = {},
                        const std::string& workingDirectory = {}) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outWrite = nullptr, errWrite = nullptr;
    if (!CreatePipe(&FOut, &outWrite, &inherited, 0) ||
        !CreatePipe(&FErr, &errWrite, &inherited, 0))
      throw std::runtime_error("CreatePipe");
    // Only the child's ends are inherited: with ours open in the child too, reading would never
    // see the end of the output.
    SetHandleInformation(FOut, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(FErr, HANDLE_FLAG_INHERIT, 0);
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherited, OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    std::wstring line;
    for (const std::string& a : arguments) {
      if (!line.empty()) line += L' ';
      line += QuotedArgument(wide(a));
    }
    std::wstring block = environmentBlock(environment);
    const std::wstring folder = wide(workingDirectory);
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       block.data(), folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!started) {
      CloseHandle(FOut);
      CloseHandle(FErr);
      throw std::runtime_error("cannot start " + arguments[0] + " (error " +
                               std::to_string(GetLastError()) + ")");
    }
    CloseHandle(process.hThread);
    FProcess = process.hProcess;
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (!FWaited) {
      TerminateProcess(FProcess, 1);
      Wait();
    }
    CloseHandle(FProcess);
  }

  // Reads both pipes to their end, then waits. The exit status.
  int Wait() {
    // Standard error on a thread of its own, so that a child filling one pipe while the test
    // waits on the other cannot stall both.
    std::thread errReader([this] { readAll(FErr, Err); });
    readAll(FOut, Out);
    errReader.join();
    CloseHandle(FOut);
    CloseHandle(FErr);
    WaitForSingleObject(FProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(FProcess, &status);
    FWaited = true;
    return static_cast<int>(status);
  }

  // One argument as CommandLineToArgvW and the C runtime split it back: quoted when it is empty
  // or holds a space, tab or quote; backslashes doubled only before a quote.
  static std::wstring QuotedArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
      return argument;
    std::wstring result = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      if (c == L'"') backslashes = backslashes * 2 + 1;
      result.append(backslashes, L'\\');
      backslashes = 0;
      result += c;
    }
    result.append(backslashes * 2, L'\\');  // before the closing quote
    result += L'"';
    return result;
  }

  std::string Out;
  std::string Err;

 private:
  static std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) throw std::runtime_error("not UTF-8: " + text);
    std::wstring result(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        size);
    return result;
  }
  static std::wstring upper(std::wstring name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; });
    return name;
  }
  // Ours with the extra entries in place of those of the same name (names ignore case), sorted
  // by name as Windows keeps its blocks, each entry ended by a zero and the block by another.
  static std::wstring environmentBlock(const std::vector<std::string>& extra) {
    std::map<std::wstring, std::wstring> entries;
    // A name is up to the first '=' after the first character: "=C:=C:\x" keeps the folder of
    // drive C: in the block.
    const auto add = [&entries](const std::wstring& entry) {
      entries[upper(entry.substr(0, entry.find(L'=', 1)))] = entry;
    };
    if (wchar_t* ours = GetEnvironmentStringsW()) {
      for (const wchar_t* e = ours; *e; e += wcslen(e) + 1) add(e);
      FreeEnvironmentStringsW(ours);
    }
    for (const std::string& e : extra) add(wide(e));
    std::wstring block;
    for (const auto& [name, entry] : entries) block += entry + L'\0';
    block += L'\0';
    return block;
  }
  static void readAll(HANDLE pipe, std::string& sink) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
      sink.append(buffer, read);
  }

  HANDLE FProcess = nullptr;
  HANDLE FOut = nullptr;
  HANDLE FErr = nullptr;
  bool FWaited = false;
};

}  // namespace quillmark::testing
