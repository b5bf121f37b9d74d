/*
 * Reads a compiled .mo catalog into memory, looks up translations by source text and picks the
 * catalog for a user's languages. FromMo checks offsets before it reads, decodes the texts and
 * sets aside translations with the wrong placeholders; the rest is sorted, as the binary search in
 * Data::find requires. The header's plural formula becomes a tree that TranslatePlural evaluates
 * for each count. Faults in the data end in refuse, whose exception CatalogForLanguages catches to
 * go on to the next candidate.
 */
#include "common/message_catalog.h"

#include <algorithm>
#include <cstring>

#include "common/ascii.h"
#include "common/exceptions.h"
#include "common/text_convert.h"
#include "platform/ui_language.h"

namespace quillmark::common {
namespace {

constexpr uint32_t kMagic = 0x950412de;
// The same number with its bytes reversed: the file was written in the other byte order, and each
// word must be swapped.
constexpr uint32_t kMagicSwapped = 0xde120495;
constexpr size_t kHeaderBytes = 28;
// Deeper than any plural formula a language needs; a deeper one is refused, not recursed into.
constexpr int kMaxFormulaDepth = 64;

[[noreturn]] void refuse(const char* why) {
  throw Exception(u"The message catalog cannot be read: " + AsciiToText(why));
}

// The plural formula of the catalog's header ("plural=(n != 1);"): a C expression over n,
// parsed once into a tree and evaluated for each count.
class PluralFormula {
 public:
  PluralFormula() = default;
  explicit PluralFormula(std::string_view text) {
    FText = text;
    FAt = 0;
    FRoot = parseConditional(0);
    skipBlanks();
    // Catches leftovers such as the second number in "1 2", which the grammar would otherwise
    // silently ignore.
    if (FAt != FText.size()) refuse("the plural formula has text after its end");
    // The view points into the caller's bytes, which may be gone after parsing; the tree needs no
    // text.
    FText = {};
  }

  bool Present() const { return FRoot >= 0; }

  // Call only when Present(): without a formula FRoot is -1 and indexes no node.
  uint64_t Evaluate(uint64_t n) const { return evaluate(FRoot, n); }

 private:
  enum class Op { Number, N, Not, Or, And, Eq, Ne, Lt, Gt, Le, Ge, Add, Sub, Mul, Div, Mod, If };
  // Operands are indexes into FNodes, not pointers, because the vector moves its nodes as it
  // grows; -1 means no operand.
  struct Node {
    Op Kind;
    uint64_t Value;  // Number
    int A, B, C;     // operands
  };

  int add(Op kind, int a = -1, int b = -1, int c = -1, uint64_t value = 0) {
    FNodes.push_back({kind, value, a, b, c});
    return static_cast<int>(FNodes.size()) - 1;
  }

  void skipBlanks() {
    while (FAt < FText.size() && (FText[FAt] == ' ' || FText[FAt] == '\t')) ++FAt;
  }

  // Blanks are skipped even when the token does not match. An empty token would match without
  // moving on, so callers must not pass one.
  bool take(std::string_view token) {
    skipBlanks();
    if (FText.substr(FAt, token.size()) != token) return false;
    FAt += token.size();
    return true;
  }

  // conditional: or ['?' conditional ':' conditional]
  int parseConditional(int depth) {
    if (depth > kMaxFormulaDepth) refuse("the plural formula is nested too deeply");
    const int condition = parseBinary(0, depth);
    if (!take("?")) return condition;
    const int then = parseConditional(depth + 1);
    if (!take(":")) refuse("the plural formula lacks a ':'");
    // The last branch is a whole conditional again, so "n==1 ? 0 : n==2 ? 1 : 2" groups to the
    // right.
    return add(Op::If, condition, then, parseConditional(depth + 1));
  }

  // The binary operators by level, loosest first; each level is left-associative.
  int parseBinary(int level, int depth) {
    struct Operator {
      std::string_view Token;
      Op Kind;
    };
    // Within a level the longer token comes first: with "<" ahead of "<=", the "=" would be left
    // over and the formula refused.
    static constexpr Operator kLevels[][4] = {
        {{"||", Op::Or}},
        {{"&&", Op::And}},
        {{"==", Op::Eq}, {"!=", Op::Ne}},
        {{"<=", Op::Le}, {">=", Op::Ge}, {"<", Op::Lt}, {">", Op::Gt}},
        {{"+", Op::Add}, {"-", Op::Sub}},
        {{"*", Op::Mul}, {"/", Op::Div}, {"%", Op::Mod}},
    };
    constexpr int kLevelCount = sizeof kLevels / sizeof kLevels[0];
    if (level == kLevelCount) return parseUnary(depth);
    int left = parseBinary(level + 1, depth);
    for (;;) {
      const Operator* found = nullptr;
      // Shorter levels are filled up with empty operators, which must be passed over, or this loop
      // would find one forever.
      for (const Operator& op : kLevels[level])
        if (!op.Token.empty() && take(op.Token)) {
          found = &op;
          break;
        }
      if (!found) return left;
      // The result becomes the new left operand, so "9 - 4 - 3" is (9 - 4) - 3 = 2.
      left = add(found->Kind, left, parseBinary(level + 1, depth));
    }
  }

  int parseUnary(int depth) {
    // Checked here too, because a run of "!" recurses without passing through parseConditional.
    if (depth > kMaxFormulaDepth) refuse("the plural formula is nested too deeply");
    if (take("!")) return add(Op::Not, parseUnary(depth + 1));
    if (take("(")) {
      const int inner = parseConditional(depth + 1);
      if (!take(")")) refuse("the plural formula lacks a ')'");
      return inner;
    }
    if (take("n")) return add(Op::N);
    skipBlanks();
    uint64_t value = 0;
    const size_t start = FAt;
    while (FAt < FText.size() && FText[FAt] >= '0' && FText[FAt] <= '9') {
      // Tested before the next digit is added, so the largest value that can arise is 1000000009,
      // far from overflowing.
      if (value > 100000000) refuse("the plural formula holds too large a number");
      value = value * 10 + static_cast<uint64_t>(FText[FAt++] - '0');
    }
    if (FAt == start) refuse("the plural formula is not understood");
    return add(Op::Number, -1, -1, -1, value);
  }

  // The operands are lambdas, so ||, && and ?: evaluate only the side they need, as in C.
  // Arithmetic is unsigned: n - 2 for n = 1 wraps to a huge number rather than going negative.
  uint64_t evaluate(int at, uint64_t n) const {
    const Node& node = FNodes[static_cast<size_t>(at)];
    const auto a = [&] { return evaluate(node.A, n); };
    const auto b = [&] { return evaluate(node.B, n); };
    switch (node.Kind) {
      case Op::Number:
        return node.Value;
      case Op::N:
        return n;
      case Op::Not:
        return !a();
      case Op::Or:
        return a() || b();
      case Op::And:
        return a() && b();
      case Op::Eq:
        return a() == b();
      case Op::Ne:
        return a() != b();
      case Op::Lt:
        return a() < b();
      case Op::Gt:
        return a() > b();
      case Op::Le:
        return a() <= b();
      case Op::Ge:
        return a() >= b();
      case Op::Add:
        return a() + b();
      case Op::Sub:
        return a() - b();
      case Op::Mul:
        return a() * b();
      case Op::Div: {
        // Division by zero is undefined in C++; a formula that does it gets 0 instead.
        const uint64_t divisor = b();
        return divisor == 0 ? 0 : a() / divisor;
      }
      case Op::Mod: {
        const uint64_t divisor = b();
        return divisor == 0 ? 0 : a() % divisor;
      }
      case Op::If:
        return a() ? b() : evaluate(node.C, n);
    }
    return 0;
  }

  std::string_view FText;
  size_t FAt = 0;
  std::vector<Node> FNodes;
  int FRoot = -1;
};

struct Entry {
  std::u16string Source;              // the msgid (its singular for a text with a plural)
  std::vector<std::u16string> Forms;  // one, or one per plural form
};

std::u16string decode(std::string_view bytes) {
  std::optional<std::u16string> text = TextFromStrictUtf8(bytes);
  if (!text) refuse("a text is not UTF-8");
  return std::move(*text);
}

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  // The second search cannot fail, since a character that is not blank was found above.
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The value of one field of the catalog's header ("Plural-Forms"), up to the end of its line.
std::string_view headerField(std::string_view header, std::string_view name) {
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find('\n', at);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view line = header.substr(at, end - at);
    // The size test comes first, so that the index of the ':' lies within the line.
    if (line.size() > name.size() && line[name.size()] == ':' &&
        SameAsciiTextIgnoringCase(line.substr(0, name.size()), name))
      return trimmed(line.substr(name.size() + 1));
    at = end + 1;
  }
  return {};
}

// "nplurals=2; plural=(n != 1);" into its two parts.
void readPluralForms(std::string_view field, size_t& count, PluralFormula& formula) {
  const size_t counted = field.find("nplurals=");
  // The rule is looked for only after the count. In "nplurals=2; plural=(n != 1);" the digits
  // start at 9, the rule at 12 and the expression at 19; 9 and 7 are the lengths of the two keys.
  const size_t rule = field.find("plural=", counted == std::string_view::npos ? 0 : counted + 9);
  if (counted == std::string_view::npos || rule == std::string_view::npos)
    refuse("its Plural-Forms field is not understood");
  count = 0;
  // The limit is tested at each digit, so a long row of digits is refused before it can overflow.
  for (size_t i = counted + 9; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    if ((count = count * 10 + static_cast<size_t>(field[i] - '0')) > 100)
      refuse("it has too many plural forms");
  if (count == 0) refuse("it has no plural form");
  std::string_view expression = field.substr(rule + 7);
  const size_t semicolon = expression.find(';');
  if (semicolon != std::string_view::npos) expression = expression.substr(0, semicolon);
  formula = PluralFormula(expression);
}

// Each form must hold the placeholders of singular and plural together: with "One file in %1" and
// "%2 files in %1", every form needs both %1 and %2. An empty form has none, so it fits only a
// source without placeholders.
bool translationFits(const Entry& source, const std::u16string& plural) {
  const unsigned wanted = PlaceholdersOf(source.Source) | PlaceholdersOf(plural);
  return std::all_of(source.Forms.begin(), source.Forms.end(), [&](const std::u16string& form) {
    return PlaceholdersOf(form) == wanted;
  });
}

}  // namespace

struct MessageCatalog::Data {
  std::vector<Entry> Entries;  // sorted by Source
  std::vector<std::u16string> Refused;
  // Two forms go with the rule TranslatePlural falls back on when the header gives no formula.
  size_t PluralCount = 2;
  PluralFormula Plural;

  // Null when the text is not held. The pointer goes into Entries and is good only while that
  // vector is unchanged.
  const Entry* find(std::u16string_view source) const {
    const auto found = std::lower_bound(
        Entries.begin(), Entries.end(), source,
        [](const Entry& entry, std::u16string_view key) { return entry.Source < key; });
    if (found == Entries.end() || found->Source != source) return nullptr;
    return &*found;
  }
};

MessageCatalog::MessageCatalog() : FData(std::make_unique<Data>()) {}
// Defined here, where Data is complete, as unique_ptr needs for deleting it. A moved-from catalog
// holds no Data and must be assigned to before its lookups are used.
MessageCatalog::~MessageCatalog() = default;
MessageCatalog::MessageCatalog(MessageCatalog&&) noexcept = default;
MessageCatalog& MessageCatalog::operator=(MessageCatalog&&) noexcept = default;

MessageCatalog MessageCatalog::FromMo(std::string_view bytes) {
  if (bytes.size() < kHeaderBytes) refuse("it is too short");
  uint32_t magic = 0;
  // Copied rather than read through a pointer, since the bytes need not be aligned for a uint32_t.
  std::memcpy(&magic, bytes.data(), 4);
  if (magic != kMagic && magic != kMagicSwapped) refuse("it is no .mo file");
  const bool swapped = magic == kMagicSwapped;
  const auto word = [&](size_t at) -> uint32_t {
    // Subtracting after the first test keeps a large offset from wrapping around, as at + 4 could.
    if (at > bytes.size() || bytes.size() - at < 4) refuse("a table runs past its end");
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return swapped ? __builtin_bswap32(value) : value;
  };
  // The upper half is the major revision, of which 0 and 1 are accepted; the minor one is ignored.
  if ((word(4) >> 16) > 1) refuse("its format revision is unknown");
  const uint32_t count = word(8);
  const size_t sources = word(12);
  const size_t translations = word(16);
  // Each text takes 8 bytes in either table, 16 together. This bounds the reserve below before a
  // wrong count can ask for huge memory.
  if (count > bytes.size() / 16) refuse("it counts more texts than it can hold");
  // A text: its length and place in a table entry, and a NUL after it.
  const auto text = [&](size_t table, uint32_t index) -> std::string_view {
    const size_t length = word(table + 8 * size_t{index});
    const size_t at = word(table + 8 * size_t{index} + 4);
    // The >= leaves room for the NUL, so reading bytes[at + length] stays inside.
    if (at > bytes.size() || length >= bytes.size() - at || bytes[at + length] != '\0')
      refuse("a text runs past its end");
    return bytes.substr(at, length);
  };

  MessageCatalog catalog;
  Data& data = *catalog.FData;
  std::vector<std::pair<Entry, std::u16string>> read;  // with each entry's plural source
  read.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const std::string_view source = text(sources, i);
    const std::string_view translation = text(translations, i);
    if (source.empty()) {  // the header
      const std::string_view pluralForms = headerField(translation, "Plural-Forms");
      if (!pluralForms.empty()) readPluralForms(pluralForms, data.PluralCount, data.Plural);
      continue;
    }
    // A msgid with a plural is the singular, a NUL and the plural; only the singular becomes the
    // lookup key.
    const size_t split = source.find('\0');
    Entry entry;
    entry.Source = decode(source.substr(0, split));
    std::u16string plural;
    if (split != std::string_view::npos) plural = decode(source.substr(split + 1));
    // Splits at the NULs. An empty translation still yields one empty form, so Forms is never
    // empty and front() and Forms[0] exist.
    for (size_t at = 0;;) {
      const size_t end = translation.find('\0', at);
      entry.Forms.push_back(decode(translation.substr(at, end - at)));
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
    read.emplace_back(std::move(entry), std::move(plural));
  }
  for (auto& [entry, plural] : read) {
    if (translationFits(entry, plural))
      data.Entries.push_back(std::move(entry));
    else
      data.Refused.push_back(std::move(entry.Source));
  }
  // find compares UTF-16 units, whose order differs from that of UTF-8 bytes: U+FF21 sorts before
  // a character above U+FFFF in UTF-8, but after its surrogates in UTF-16.
  std::sort(data.Entries.begin(), data.Entries.end(),
            [](const Entry& a, const Entry& b) { return a.Source < b.Source; });
  return catalog;
}

std::u16string MessageCatalog::Translate(std::u16string_view source) const {
  const Entry* entry = FData->find(source);
  // An empty translation counts as not translated.
  if (!entry || entry->Forms.front().empty()) return std::u16string(source);
  return entry->Forms.front();
}

std::u16string MessageCatalog::TranslatePlural(std::u16string_view singular,
                                               std::u16string_view plural,
                                               uint64_t count) const {
  const Entry* entry = FData->find(singular);
  if (entry) {
    // Without a formula, count 1 gives form 0 and any other count form 1.
    uint64_t form = FData->Plural.Present() ? FData->Plural.Evaluate(count) : (count != 1);
    // A formula may name a form that does not exist; form 0 then stands in, so the index below is
    // valid.
    if (form >= FData->PluralCount || form >= entry->Forms.size()) form = 0;
    if (!entry->Forms[form].empty()) return entry->Forms[form];
  }
  return std::u16string(count == 1 ? singular : plural);
}

bool MessageCatalog::Empty() const { return FData->Entries.empty(); }

const std::vector<std::u16string>& MessageCatalog::Refused() const { return FData->Refused; }

std::vector<std::u16string> MessageCatalog::SourceTexts() const {
  std::vector<std::u16string> sources;
  for (const Entry& entry : FData->Entries) sources.push_back(entry.Source);
  return sources;
}

// "%1 of %3" gives bits 0 and 2, thus 5. Only one digit is read, so "%10" counts as %1; "%0" does
// not count. Comparing i + 1 with the size avoids the wrap that size() - 1 has for an empty text.
unsigned PlaceholdersOf(std::u16string_view text) {
  unsigned found = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == u'%' && text[i + 1] >= u'1' && text[i + 1] <= u'9')
      found |= 1u << (text[i + 1] - u'1');
  return found;
}

namespace {

// "en_US.UTF-8@euro" without its code set and modifier: "en_US"; nothing for a name that is
// not a plain language (and territory) name, which must not become part of a path.
std::optional<std::string> languageName(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name.size() > 16) return std::nullopt;
  // Only letters, '_' and '-' pass, which keeps '/' out of the name handed to read.
  for (const char c : name)
    if (AsciiLower(c) < 'a' || AsciiLower(c) > 'z') {
      if (c != '_' && c != '-') return std::nullopt;
    }
  return std::string(name);
}

}  // namespace

MessageCatalog CatalogForLanguages(const std::vector<std::string>& languages,
                                   const ReadCatalogBytes& read) {
  for (const std::string& requested : languages) {
    const std::optional<std::string> name = languageName(requested);
    if (!name) continue;
    // "de_AT" is tried as "de_AT" and then "de"; a name without a territory is tried once.
    std::vector<std::string> tried = {*name};
    const size_t territory = name->find_first_of("_-");
    const std::string language = name->substr(0, territory);
    if (territory != std::string::npos) tried.push_back(language);
    for (const std::string& candidate : tried) {
      const std::optional<std::string> bytes = read(candidate);
      if (!bytes) continue;
      try {
        return MessageCatalog::FromMo(*bytes);
      } catch (const Exception&) {
        // Passed over: the next name or language may have a usable one.
      }
    }
    // Japanese asked for, and "ja" already tried.
    if (SameAsciiTextIgnoringCase(language, "ja")) return MessageCatalog();
  }
  // Japanese: the window's and the report's texts are written in it, the console program's own
  // are translated into it by the "ja" catalog; without one they show as written.
  if (const std::optional<std::string> bytes = read("ja")) {
    try {
      return MessageCatalog::FromMo(*bytes);
    } catch (const Exception&) {
    }
  }
  return MessageCatalog();
}

const MessageCatalog& SourceLanguage() {
  // Made on the first call and kept until the program ends, so callers may hold the reference.
  static const MessageCatalog none;
  return none;
}

// Reads and parses anew on each call; the caller owns the result.
MessageCatalog UserCatalog() {
  return CatalogForLanguages(platform::UserLanguages(), platform::ReadCatalog);
}

}  // namespace quillmark::common
