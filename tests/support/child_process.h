// Runs a program as a child process with its standard output and error on pipes, for tests of
// the real executable: exit status, what it printed, and signals sent while it runs.
// On Windows the child is made with CreateProcessW and takes no signals.
#pragma once

#ifdef _WIN32
#include "tests/support/child_process_win.h"
#else

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace quillmark::testing {

// The argument and environment arrays posix_spawn takes, with the strings they point into.
// environment: "NAME=value" entries on top of ours, each in place of ours of that name; "NAME"
// alone leaves that variable unset. The child has LANG=C.UTF-8 unless environment sets or
// unsets it: the test's own locale variables are not passed on, so that its texts do not follow
// the locale of whoever runs the tests.
class SpawnArguments {
 public:
  SpawnArguments(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment)
      : FArguments(arguments) {
    for (std::string& a : FArguments) FArgv.push_back(a.data());
    FArgv.push_back(nullptr);
    const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    const auto given = [&](std::string_view name) {
      for (const std::string& entry : environment)
        if (nameOf(entry) == name) return true;
      return false;
    };
    for (char** e = environ; *e; ++e) {
      const std::string_view name = nameOf(*e);
      const bool language = name == "LC_ALL" || name == "LC_MESSAGES" || name == "LANGUAGE";
      if (!language && !given(name)) FEnvironment.push_back(*e);
    }
    if (!given("LANG")) FEnvironment.push_back("LANG=C.UTF-8");
    // A bare "NAME" leaves that variable unset.
    for (const std::string& entry : environment)
      if (entry.find('=') != std::string::npos) FEnvironment.push_back(entry);
    for (std::string& e : FEnvironment) FEnvp.push_back(e.data());
    FEnvp.push_back(nullptr);
  }
  SpawnArguments(const SpawnArguments&) = delete;
  SpawnArguments& operator=(const SpawnArguments&) = delete;
  const char* Program() const { return FArgv[0]; }
  char* const* Argv() const { return FArgv.data(); }
  char* const* Envp() const { return FEnvp.data(); }

 private:
  std::vector<std::string> FArguments;
  std::vector<std::string> FEnvironment;
  std::vector<char*> FArgv;
  std::vector<char*> FEnvp;
};

class ChildProcess {
 public:
  // arguments[0] is the program. environment: extra "NAME=value" entries on top of ours.
  // workingDirectory: the child's current folder; empty for ours.
  explicit ChildProcess(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = {},
                        const std::string& workingDirectory = {}) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    // One page: a child that writes much to standard error soon waits for the test to read.
    FErrCapacity = ::fcntl(err[0], F_SETPIPE_SZ, 4096);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!workingDirectory.empty())
      posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    SpawnArguments spawn(arguments, environment);
    const int rc =
        ::posix_spawn(&FPid, spawn.Program(), &actions, nullptr, spawn.Argv(), spawn.Envp());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    FOutFd = out[0];
    FErrFd = err[0];
    if (rc != 0) throw std::runtime_error("cannot start " + arguments[0]);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (FPid > 0 && !FWaited) {
      ::kill(FPid, SIGKILL);
      Wait();
    }
    if (FOutFd >= 0) ::close(FOutFd);
    if (FErrFd >= 0) ::close(FErrFd);
  }

  // Shrinks the standard-error pipe to one page and waits until the child has filled it:
  // from then on the child cannot write to standard error, and so cannot end, until the test
  // reads. Gives a signal a busy child to arrive at.
  void WaitUntilErrPipeIsFull() {
    const int capacity = FErrCapacity;
    for (int attempt = 0; attempt < 10000; ++attempt) {
      int queued = 0;
      ::ioctl(FErrFd, FIONREAD, &queued);
      if (capacity > 0 && queued > capacity - 256) return;
      ::usleep(1000);
    }
  }

  // Shrinks the standard-output pipe to one page and waits until the child has filled it: the
  // child then waits, in the middle of its work, for the test to read.
  void WaitUntilOutPipeIsFull() {
    const int capacity = ::fcntl(FOutFd, F_SETPIPE_SZ, 4096);
    for (int attempt = 0; attempt < 10000; ++attempt) {
      int queued = 0;
      ::ioctl(FOutFd, FIONREAD, &queued);
      if (capacity > 0 && queued > capacity - 256) return;
      ::usleep(1000);
    }
  }

  // Reads standard error until it holds at least count bytes (or the child closed it).
  void ReadErrAtLeast(size_t count) {
    while (Err.size() < count && readOnce(FErrFd, Err)) {
    }
  }
  void Signal(int number) { ::kill(FPid, number); }
  pid_t Pid() const { return FPid; }
  // Until no signal waits for delivery to the child (it has run its handlers).
  void WaitUntilNoSignalPending() const {
    const std::string path = "/proc/" + std::to_string(FPid) + "/status";
    for (int attempt = 0; attempt < 5000; ++attempt) {
      std::ifstream status(path);
      std::string line;
      bool pending = false;
      while (std::getline(status, line))
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
          pending |=
              line.find_first_not_of("0", line.find_first_not_of(" \t", 7)) != std::string::npos;
      if (!pending) return;
      ::usleep(1000);
    }
  }

  // Reads both pipes to their end, then waits. The exit status, or 128 + the signal number.
  int Wait() {
    while (FOutFd >= 0 || FErrFd >= 0) {
      pollfd fds[2] = {{FOutFd, POLLIN, 0}, {FErrFd, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (FOutFd >= 0 && fds[0].revents && !readOnce(FOutFd, Out)) {
        ::close(FOutFd);
        FOutFd = -1;
      }
      if (FErrFd >= 0 && fds[1].revents && !readOnce(FErrFd, Err)) {
        ::close(FErrFd);
        FErrFd = -1;
      }
    }
    int status = 0;
    while (::waitpid(FPid, &status, 0) < 0) {
    }
    FWaited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Out;
  std::string Err;

 private:
  static bool readOnce(int fd, std::string& sink) {
    if (fd < 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    sink.append(buffer, static_cast<size_t>(n));
    return true;
  }
  pid_t FPid = -1;
  int FOutFd = -1;
  int FErrFd = -1;
  int FErrCapacity = -1;
  bool FWaited = false;
};

}  // namespace quillmark::testing

#endif  // _WIN32
