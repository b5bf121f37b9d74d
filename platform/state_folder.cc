/*
 * Builds the folder's path from the environment, asking the user database only when HOME is unset
 * or empty. It creates nothing on disk.
 */
#include "platform/state_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quillmark::platform {
namespace {

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // Holds the strings that entry points to, so pw_dir must be copied out before this buffer goes.
  std::vector<char> buffer(16384);
  struct passwd entry = {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir)
    return found->pw_dir;
  return {};
}

}  // namespace

std::string StateFolder() {
  // A relative XDG_STATE_HOME is to be ignored, as for every XDG base folder.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
    return std::string(state) + "/quillmark";
  std::string home = homeFolder();
  if (home.empty()) return {};
  // A home of "/" thus gives "/.local/state/quillmark", without a doubled slash.
  if (home.back() != '/') home += '/';
  return home + ".local/state/quillmark";
}

}  // namespace quillmark::platform
