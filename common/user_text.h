// A text for a person, kept in its pieces until it is shown, so that one failure can be shown
// in the user's language and written to the error log in the source language, and so that a
// console can tell the program's own line breaks from a line feed inside a file name.
//
// A piece is one of:
//   - a catalog text: a source text marked with N_ (or NN_ for one with a plural), whose
//     placeholders %1..%9 take further pieces as arguments;
//   - an outside text: a file name, a Date text, anything read from other people's files; it is
//     never translated and never taken for a placeholder;
//   - a plain text: a finished text no catalog holds, such as the system's error text, which
//     comes in the system's language, or a number.
// xgettext finds the source texts by the names N_ and NN_ (po/README.md). A source text must be
// one string literal: xgettext does not join u"..." u"..." pieces.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/message_catalog.h"

namespace quillmark::common {

// A source text marked for the catalog. Made only by N_, at compile time, from a literal.
class CatalogId {
 public:
  constexpr std::u16string_view Text() const { return FText; }

 private:
  consteval explicit CatalogId(std::u16string_view text) : FText(text) {}
  friend consteval CatalogId N_(std::u16string_view text);
  std::u16string_view FText;
};

consteval CatalogId N_(std::u16string_view text) { return CatalogId(text); }

// A source text with a plural: its singular and plural forms.
class PluralCatalogId {
 public:
  constexpr std::u16string_view Singular() const { return FSingular; }
  constexpr std::u16string_view Plural() const { return FPlural; }

 private:
  consteval PluralCatalogId(std::u16string_view singular, std::u16string_view plural)
      : FSingular(singular), FPlural(plural) {}
  friend consteval PluralCatalogId NN_(std::u16string_view singular,
                                       std::u16string_view plural);
  std::u16string_view FSingular;
  std::u16string_view FPlural;
};

consteval PluralCatalogId NN_(std::u16string_view singular, std::u16string_view plural) {
  return PluralCatalogId(singular, plural);
}

class UserText {
 public:
  UserText() = default;
  // A catalog text and its arguments, %1 first.
  UserText(CatalogId id, std::vector<UserText> arguments = {});  // NOLINT: a marked text is one
  // The form of a plural text for count.
  UserText(PluralCatalogId id, uint64_t count, std::vector<UserText> arguments = {});
  static UserText Outside(std::u16string text);
  static UserText Plain(std::u16string text);

  // The pieces of both, one after the other.
  UserText& operator+=(UserText next);
  friend UserText operator+(UserText first, UserText next) { return first += std::move(next); }

  bool Empty() const;

  // Hands the text to show, run by run, in the catalog's language; outside is true for a run of
  // outside text.
  using Sink = std::function<void(std::u16string_view run, bool outside)>;
  void Render(const MessageCatalog& catalog, const Sink& show) const;
  // The whole text in the catalog's language.
  std::u16string In(const MessageCatalog& catalog) const;
  // The whole text as written in the code: the language of the error log.
  std::u16string Source() const;

 private:
  enum class Kind { Catalog, Plural, Outside, Plain };
  struct Piece {
    Kind Type = Kind::Plain;
    std::u16string_view Id;      // Catalog, Plural: the source text (its singular)
    std::u16string_view Plural;  // Plural
    uint64_t Count = 0;          // Plural
    std::u16string Text;         // Outside, Plain
    std::vector<UserText> Arguments;
  };
  void renderPiece(const Piece& piece, const MessageCatalog& catalog, const Sink& show) const;

  std::vector<Piece> FPieces;
};

}  // namespace quillmark::common
