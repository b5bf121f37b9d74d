/*
 * Names the user's Windows UI language from its numeric id and finds catalogs by exact name in the
 * table linked into the program. An id without a name gives an empty language list.
 */
#include <windows.h>

#include "platform/ui_language.h"
#include "platform/win_text.h"

namespace quillmark::platform {

std::optional<std::string> LanguageNameOf(uint16_t languageId) {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const int length =
      ::LCIDToLocaleName(MAKELCID(languageId, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0);
  // The length includes the closing null: "en-US" gives 6, of which 5 are kept. Zero means
  // failure.
  if (length <= 1) return std::nullopt;
  return PathBytesFromWide(std::wstring_view(name, static_cast<size_t>(length - 1)));
}

std::vector<std::string> UserLanguages() {
  const std::optional<std::string> name = LanguageNameOf(::GetUserDefaultUILanguage());
  if (!name) return {};
  return {*name};
}

std::optional<std::string> ReadCatalog(const std::string& language) {
  for (size_t i = 0; i < kCompiledCatalogCount; ++i)
    if (language == kCompiledCatalogs[i].Language)
      return std::string(reinterpret_cast<const char*>(kCompiledCatalogs[i].Bytes),
                         kCompiledCatalogs[i].Size);
  return std::nullopt;
}

}  // namespace quillmark::platform
