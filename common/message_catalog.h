// The texts of one language: a compiled GNU message catalog (a .mo file, as msgfmt writes it)
// read into memory. The programs' own texts are written in their source language in the code
// and looked up here by that text (the msgid) when they are shown; a text the catalog does not
// hold is shown in its source language. An empty catalog therefore shows every text as written.
//
// Placeholders are %1 to %9; they take texts that are never translated (file names, Date texts,
// numbers, the system's error texts). A translation whose placeholders are not exactly those of
// its source text is not taken, so a faulty catalog can never drop a file name from a message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::common {

class MessageCatalog {
 public:
  // No translations.
  MessageCatalog();
  ~MessageCatalog();
  MessageCatalog(MessageCatalog&&) noexcept;
  MessageCatalog& operator=(MessageCatalog&&) noexcept;

  // Reads the bytes of a .mo file (either byte order). Throws common::Exception when they are
  // not one: a bad magic number, a table or a text beyond the end, a text that is not UTF-8, an
  // unreadable plural formula.
  static MessageCatalog FromMo(std::string_view bytes);

  // The translation of a source text, or the source text itself.
  std::u16string Translate(std::u16string_view source) const;
  // The form for count of a text with a plural: the catalog's own plural rule picks among its
  // forms; without a translation, singular for 1 and plural otherwise.
  std::u16string TranslatePlural(std::u16string_view singular, std::u16string_view plural,
                                 uint64_t count) const;

  bool Empty() const;
  // The source texts whose translation was not taken (its placeholders differ).
  const std::vector<std::u16string>& Refused() const;
  // Every source text the catalog translates (not its header), in no particular order.
  std::vector<std::u16string> SourceTexts() const;

 private:
  struct Data;
  std::unique_ptr<Data> FData;
};

// The empty catalog: every text as written, in the source language (the error log's).
const MessageCatalog& SourceLanguage();

// Which of %1..%9 a text holds, one bit each (bit 0 for %1).
unsigned PlaceholdersOf(std::u16string_view text);

// Gives the bytes of the catalog for a language name ("en_US", "en"), or nothing.
using ReadCatalogBytes = std::function<std::optional<std::string>(const std::string& language)>;

// The catalog for the languages a user asked for, most wanted first ("en_US.UTF-8", "de"): the
// first language with a catalog wins (for "en_US" the catalogs "en_US" and then "en" are
// asked for). When Japanese comes first, or no language asked for has a catalog, the result is
// the "ja" catalog: the window's and the report's texts are written in Japanese, the console
// program's own in English and translated there. Without a "ja" catalog the result is empty and
// every text shows as written. A catalog that cannot be read is passed over like a missing one.
MessageCatalog CatalogForLanguages(const std::vector<std::string>& languages,
                                   const ReadCatalogBytes& read);

// The catalog of the languages the user asked for (platform::UserLanguages), from the program's
// own catalogs (platform::ReadCatalog).
MessageCatalog UserCatalog();

}  // namespace quillmark::common
