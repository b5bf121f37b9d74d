// The language the user wants the programs' texts in, and where its compiled message catalog
// is. The choice is made from what the user set, not from whether the C library has that
// locale installed: many systems have no compiled locale besides C, and the programs' own
// catalogs do not need one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::platform {

// The languages the user asked for, most wanted first, as locale names ("en_US.UTF-8", "de").
// Linux: from the environment, as LanguagesFromVariables reads it. Windows: the user's UI
// language.
std::vector<std::string> UserLanguages();

#ifdef _WIN32
// The locale name of a Windows language id ("en-US" for 0x0409), or nothing for an unknown id.
std::optional<std::string> LanguageNameOf(uint16_t languageId);
#else
// The environment's variables as GNU gettext reads them (a null or empty variable counts as
// unset): the locale of messages is the first set of LC_ALL, LC_MESSAGES and LANG. When it is
// C or POSIX (C.UTF-8 too), or none is set, nothing is translated and the result is empty;
// otherwise LANGUAGE, a list of names parted by ":", gives the languages when set, and the
// locale alone when not.
std::vector<std::string> LanguagesFromVariables(const char* lcAll, const char* lcMessages,
                                                const char* lang, const char* language);
#endif

// The bytes of the program's catalog for a language name ("en_US", "en"), or nothing when there
// is none. Linux: share/locale/NAME/LC_MESSAGES/quillmark.mo beside the program's bin folder
// (the installed layout; the build tree has the same). Windows: compiled into the program.
std::optional<std::string> ReadCatalog(const std::string& language);

// The catalogs compiled into a Windows program (po/embed_catalogs.cmake writes the table).
struct CompiledCatalog {
  const char* Language;
  const unsigned char* Bytes;
  size_t Size;
};
extern const CompiledCatalog kCompiledCatalogs[];
extern const size_t kCompiledCatalogCount;

}  // namespace quillmark::platform
