// Runs a program with a pseudo-terminal of a chosen width as its standard input, output and
// error, as a person at a terminal would: isatty holds, the size query answers, and everything
// the program writes arrives as the terminal would receive it (line ends as CR LF).
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace quillmark::testing {

class PtyProcess {
 public:
  // arguments[0] is the program. environment: extra "NAME=value" entries on top of ours.
  PtyProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
             unsigned short columns) {
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
      throw std::runtime_error("no pseudo-terminal");
    char name[128];
    if (::ptsname_r(FMaster, name, sizeof name) != 0) throw std::runtime_error("ptsname");
    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = columns;
    ::ioctl(FMaster, TIOCSWINSZ, &size);
    const int terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) throw std::runtime_error("cannot open " + std::string(name));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&actions, terminal, fd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    SpawnArguments spawn(arguments, environment);
    const int rc =
        ::posix_spawn(&FPid, spawn.Program(), &actions, &attributes, spawn.Argv(), spawn.Envp());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(terminal);
    if (rc != 0) throw std::runtime_error("cannot start " + arguments[0]);
  }
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;
  ~PtyProcess() {
    if (FPid > 0 && !FWaited) {
      ::kill(FPid, SIGKILL);
      Wait();
    }
    ::close(FMaster);
  }

  // Reads what the terminal receives until the program has closed it, then waits. The exit
  // status, or 128 + the signal number.
  int Wait() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
      if (n > 0) {
        Screen.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;  // EIO: no one holds the terminal open any more
    }
    int status = 0;
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    FWaited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Everything written to the terminal, standard output and error interleaved as they came.
  std::string Screen;

 private:
  int FMaster = -1;
  pid_t FPid = -1;
  bool FWaited = false;
};

}  // namespace quillmark::testing
