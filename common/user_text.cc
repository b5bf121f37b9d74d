/*
 * Builds texts as lists of pieces and turns them into characters only once a catalog is given. The
 * constructors and factories put one piece in the list and += joins two lists, all without
 * translating. Render passes the pieces in order to renderPiece, which calls Render again for each
 * argument it meets, so nested texts come out by recursion. In gathers the runs into one string,
 * and Source does the same with the source language's catalog.
 */
#include "common/user_text.h"

#include <utility>

namespace quillmark::common {

UserText::UserText(CatalogId id, std::vector<UserText> arguments) {
  Piece piece;
  piece.Type = Kind::Catalog;
  // Only a view is kept: an id comes from a consteval function, so its characters have static
  // storage and outlive the piece.
  piece.Id = id.Text();
  piece.Arguments = std::move(arguments);
  FPieces.push_back(std::move(piece));
}

UserText::UserText(PluralCatalogId id, uint64_t count, std::vector<UserText> arguments) {
  Piece piece;
  piece.Type = Kind::Plural;
  piece.Id = id.Singular();
  piece.Plural = id.Plural();
  // The count only chooses the form. A number to be shown must also be passed as an argument.
  piece.Count = count;
  piece.Arguments = std::move(arguments);
  FPieces.push_back(std::move(piece));
}

UserText UserText::Outside(std::u16string text) {
  UserText result;
  Piece piece;
  piece.Type = Kind::Outside;
  piece.Text = std::move(text);
  result.FPieces.push_back(std::move(piece));
  return result;
}

UserText UserText::Plain(std::u16string text) {
  UserText result;
  Piece piece;
  piece.Text = std::move(text);
  result.FPieces.push_back(std::move(piece));
  return result;
}

UserText& UserText::operator+=(UserText next) {
  if (FPieces.empty()) {
    FPieces = std::move(next.FPieces);
  } else {
    // next is a copy of its own, so appending a text to itself does not grow the list being
    // walked.
    for (Piece& piece : next.FPieces) FPieces.push_back(std::move(piece));
  }
  return *this;
}

bool UserText::Empty() const {
  for (const Piece& piece : FPieces) {
    // Counts as text without being translated, since there is no catalog here to ask.
    if (piece.Type == Kind::Catalog || piece.Type == Kind::Plural) return false;
    if (!piece.Text.empty()) return false;
  }
  return true;
}

void UserText::renderPiece(const Piece& piece, const MessageCatalog& catalog,
                           const Sink& show) const {
  if (piece.Type == Kind::Outside || piece.Type == Kind::Plain) {
    if (!piece.Text.empty()) show(piece.Text, piece.Type == Kind::Outside);
    return;
  }
  // The runs shown below are views into this local string, so a sink must copy what it keeps.
  const std::u16string pattern = piece.Type == Kind::Catalog
                                     ? catalog.Translate(piece.Id)
                                     : catalog.TranslatePlural(piece.Id, piece.Plural, piece.Count);
  // The pattern in runs between its placeholders; a placeholder without its argument stays.
  size_t runStart = 0;
  for (size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != u'%' || pattern[i + 1] < u'1' || pattern[i + 1] > u'9') continue;
    const size_t number = static_cast<size_t>(pattern[i + 1] - u'1');
    // runStart is left alone, so the unfilled placeholder goes out with the next run.
    if (number >= piece.Arguments.size()) continue;
    if (i > runStart) show(std::u16string_view(pattern).substr(runStart, i - runStart), false);
    // The argument's output is not scanned by this loop, so a %2 in a file name stays as it is.
    piece.Arguments[number].Render(catalog, show);
    runStart = i + 2;
    ++i;
  }
  if (runStart < pattern.size()) show(std::u16string_view(pattern).substr(runStart), false);
}

void UserText::Render(const MessageCatalog& catalog, const Sink& show) const {
  for (const Piece& piece : FPieces) renderPiece(piece, catalog, show);
}

std::u16string UserText::In(const MessageCatalog& catalog) const {
  std::u16string text;
  Render(catalog, [&text](std::u16string_view run, bool) { text += run; });
  return text;
}

std::u16string UserText::Source() const { return In(SourceLanguage()); }

}  // namespace quillmark::common
