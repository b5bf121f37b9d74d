// Sets one environment variable for the life of the object and puts the old state back; the C
// library's idea of the local zone follows TZ at once.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quillmark::testing {

class ScopedEnv {
 public:
  // value: nullptr unsets the variable.
  ScopedEnv(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
    ::tzset();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (FOld)
      ::setenv(FName, FOld->c_str(), 1);
    else
      ::unsetenv(FName);
    ::tzset();
  }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

}  // namespace quillmark::testing
