/*
 * Turns the environment's locale variables into a list of languages and loads a language's message
 * catalog from a path relative to the running program. UserLanguages only fetches the variables;
 * LanguagesFromVariables decides from its arguments alone, so it can be tested without changing
 * the environment. ReadCatalog depends on programFolder, whose first result, an empty one
 * included, is kept for the life of the process.
 */
#include "platform/ui_language.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

namespace quillmark::platform {
namespace {

bool isSet(const char* value) { return value && *value; }

// "C", "POSIX" and "C.UTF-8" (any code set or modifier after the C).
bool isCLocale(std::string_view name) {
  if (name == "POSIX") return true;
  // The C must end the name or be followed by "." or "@"; a bare prefix test would also catch
  // "Chinese".
  return name == "C" || name.starts_with("C.") || name.starts_with("C@");
}

// The folder of the running program, read once.
const std::string& programFolder() {
  static const std::string folder = [] {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path without an error, so a result that fills the buffer may be
    // incomplete and is refused.
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) return std::string();
    path.resize(static_cast<size_t>(length));
    return path.substr(0, path.rfind('/'));
  }();
  return folder;
}

}  // namespace

std::vector<std::string> LanguagesFromVariables(const char* lcAll, const char* lcMessages,
                                                const char* lang, const char* language) {
  const char* locale = isSet(lcAll) ? lcAll : isSet(lcMessages) ? lcMessages : lang;
  // The null test has to come first, since a string_view cannot be built from a null pointer.
  if (!isSet(locale) || isCLocale(locale)) return {};
  if (!isSet(language)) return {locale};
  std::vector<std::string> languages;
  std::istringstream list{std::string(language)};
  for (std::string name; std::getline(list, name, ':');)
    if (!name.empty()) languages.push_back(name);
  return languages;
}

std::vector<std::string> UserLanguages() {
  return LanguagesFromVariables(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                std::getenv("LANG"), std::getenv("LANGUAGE"));
}

std::optional<std::string> ReadCatalog(const std::string& language) {
  if (programFolder().empty()) return std::nullopt;
  std::ifstream file(programFolder() + "/../share/locale/" + language + "/LC_MESSAGES/quillmark.mo",
                     std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return bytes;
}

}  // namespace quillmark::platform
