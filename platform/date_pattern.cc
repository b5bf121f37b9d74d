// Reading date texts by a locale's conventions, given as the locale's short date pattern, its
// decimal separator and its AM/PM markers; the system's own code finds these facts (ICU's data
// on Linux, the user's locale settings on Windows).
//
// From the short date pattern we keep only the order of year, month and day and the literal
// texts around and between them ("y/MM/dd" gives year, month, day with "/" and "/"; Korean
// "yy. M. d." also keeps the closing "."). Fields are numeric only. A date may be followed by a
// time of day H:mm or H:mm:ss and an AM/PM marker (the locale's or "AM"/"PM", letter case
// ignored); failing that, a plain decimal number with the locale's decimal separator is a count
// of days. Only the shapes are checked here: the calendar (month lengths, years 1..9999, hours
// below 24) is the date-time type's business, one layer up.
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "common/trim.h"
#include "platform/case_fold.h"
#include "platform/date_locale.h"

namespace quillmark::platform {
namespace {

enum class DateField { Year, Month, Day };

struct DateForm {
  std::u16string Prefix;  // literal texts with their blanks and invisible marks removed
  std::array<DateField, 3> Order = {DateField::Month, DateField::Day, DateField::Year};
  std::array<std::u16string, 2> Separators = {u"/", u"/"};
  std::u16string Suffix;
};

// Blanks: what trimming removes (U+0020 and below) and the no-break spaces ICU's patterns use.
bool isBlank(char16_t c) { return c <= u' ' || c == 0x00A0 || c == 0x202F; }

std::u16string_view trimBlanks(std::u16string_view text) {
  return common::TrimViewIf(text, isBlank);
}

// The invisible formatting marks that locales' patterns hold around their literals: direction
// marks and embeddings, zero-width spaces and joiners, the byte-order mark.
bool isFormatMark(char16_t c) {
  return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF;
}

// A literal of a pattern without its blanks at either end and without formatting marks.
std::u16string cleanLiteral(std::u16string_view literal) {
  std::u16string kept;
  for (const char16_t c : literal)
    if (!isFormatMark(c)) kept += c;
  return std::u16string(trimBlanks(kept));
}

bool isPatternLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Splits a date pattern into its year, month and day fields and the literals around them. ICU's
// and Windows' patterns share the letters that matter here (y, M, d; quotes around literals);
// other fields (an era, a weekday) are left out. Nothing when the pattern lacks one of the three.
std::optional<DateForm> dateFormFromPattern(std::u16string_view pattern) {
  std::vector<std::u16string> literals(1);
  std::vector<DateField> fields;
  for (size_t i = 0; i < pattern.size();) {
    const char16_t c = pattern[i];
    if (c == u'\'') {
      size_t j = i + 1;
      if (j < pattern.size() && pattern[j] == u'\'') {  // '' is one quote
        literals.back() += u'\'';
        i = j + 1;
        continue;
      }
      for (; j < pattern.size(); ++j) {
        if (pattern[j] != u'\'') {
          literals.back() += pattern[j];
        } else if (j + 1 < pattern.size() && pattern[j + 1] == u'\'') {
          literals.back() += u'\'';
          ++j;
        } else {
          break;
        }
      }
      i = j + 1;
    } else if (isPatternLetter(c)) {
      size_t j = i;
      while (j < pattern.size() && pattern[j] == c) ++j;
      std::optional<DateField> field;
      if (c == u'y' || c == u'Y' || c == u'u' || c == u'r') field = DateField::Year;
      if (c == u'M' || c == u'L') field = DateField::Month;
      if (c == u'd') field = DateField::Day;
      if (field) {
        fields.push_back(*field);
        literals.emplace_back();
      }
      i = j;
    } else {
      literals.back() += c;
      ++i;
    }
  }
  if (fields.size() != 3 || fields[0] == fields[1] || fields[1] == fields[2] ||
      fields[0] == fields[2])
    return std::nullopt;
  DateForm form;
  form.Prefix = cleanLiteral(literals[0]);
  for (int i = 0; i < 3; ++i) form.Order[i] = fields[i];
  form.Separators[0] = cleanLiteral(literals[1]);
  form.Separators[1] = cleanLiteral(literals[2]);
  form.Suffix = cleanLiteral(literals[3]);
  return form;
}

// ---- Reading ------------------------------------------------------------------------------------

class Reader {
 public:
  explicit Reader(std::u16string_view text) : FText(text) {}
  bool atEnd() const { return FPos == FText.size(); }
  bool atBlank() const { return !atEnd() && isBlank(FText[FPos]); }
  bool lastWasDigit() const { return FPos > 0 && isDigit(FText[FPos - 1]); }
  std::u16string_view rest() const { return FText.substr(FPos); }

  void skipBlanks() {
    while (atBlank()) ++FPos;
  }

  bool literal(std::u16string_view text) {
    if (rest().substr(0, text.size()) != text) return false;
    FPos += text.size();
    return true;
  }

  // A literal between two fields, with blanks allowed around it; an all-blank one needs a blank.
  bool separator(std::u16string_view text) {
    const size_t start = FPos;
    skipBlanks();
    if (text.empty()) return FPos > start;
    if (!literal(text)) return false;
    skipBlanks();
    return true;
  }

  // 1..maxDigits digits; the count read goes to digits.
  bool number(size_t maxDigits, int& value, size_t& digits) {
    value = 0;
    digits = 0;
    while (digits < maxDigits && !atEnd() && isDigit(FText[FPos])) {
      value = value * 10 + (FText[FPos] - u'0');
      ++FPos;
      ++digits;
    }
    return digits > 0 && (atEnd() || !isDigit(FText[FPos]));
  }

  bool number(size_t maxDigits, int& value) {
    size_t digits = 0;
    return number(maxDigits, value, digits);
  }

 private:
  static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
  std::u16string_view FText;
  size_t FPos = 0;
};

class PatternDateLocale final : public DateLocale {
 public:
  PatternDateLocale(DateForm form, std::u16string decimalSeparator, std::u16string am,
                    std::u16string pm)
      : FForm(std::move(form)),
        FDecimalSeparator(std::move(decimalSeparator)),
        FAm(std::move(am)),
        FPm(std::move(pm)) {}

  std::optional<LocaleDateReading> DateFromText(std::u16string_view text) const override {
    text = trimBlanks(text);
    if (auto date = dateAndTime(text)) return date;
    return number(text);
  }

 private:
  // A text of the date's shape is a date even when it names no real day, and is then no date at
  // all rather than a number: its separators (blanks, or literals without digits in every locale
  // ICU has) split it into three runs of digits, and a number never has more than two.
  std::optional<LocaleDateReading> dateAndTime(std::u16string_view text) const {
    Reader reader(text);
    LocaleDateReading reading;
    if (!date(reader, reading)) return std::nullopt;
    if (reader.atEnd()) return reading;
    // The time of day is set apart by blanks, unless the date closed with a literal.
    if (reader.lastWasDigit() && !reader.atBlank()) return std::nullopt;
    reader.skipBlanks();
    if (!timeOfDay(reader, reading)) return std::nullopt;
    return reading;
  }

  bool date(Reader& reader, LocaleDateReading& reading) const {
    int& year = reading.Year;
    int& month = reading.Month;
    int& day = reading.Day;
    if (!reader.literal(FForm.Prefix)) return false;
    reader.skipBlanks();
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && !reader.separator(FForm.Separators[i - 1])) return false;
      switch (FForm.Order[i]) {
        case DateField::Year: {
          size_t digits = 0;
          if (!reader.number(4, year, digits)) return false;
          // Two-digit years fall in 1930..2029, as the system's date conversion has them.
          if (digits <= 2) year += year < 30 ? 2000 : 1900;
          break;
        }
        case DateField::Month:
          if (!reader.number(2, month)) return false;
          break;
        case DateField::Day:
          if (!reader.number(2, day)) return false;
          break;
      }
    }
    if (!FForm.Suffix.empty()) {
      reader.skipBlanks();
      if (!reader.literal(FForm.Suffix)) return false;
    }
    return true;
  }

  // H:mm or H:mm:ss, then optionally a marker; nothing may follow.
  bool timeOfDay(Reader& reader, LocaleDateReading& reading) const {
    int& hour = reading.Hour;
    int& minute = reading.Minute;
    int& second = reading.Second;
    if (!reader.number(2, hour) || !reader.literal(u":") || !reader.number(2, minute)) return false;
    if (reader.literal(u":") && !reader.number(2, second)) return false;
    reader.skipBlanks();
    if (!reader.atEnd()) {
      const std::u16string_view marker = reader.rest();
      const bool am = SameTextIgnoringCase(marker, FAm) || SameTextIgnoringCase(marker, u"AM");
      const bool pm = SameTextIgnoringCase(marker, FPm) || SameTextIgnoringCase(marker, u"PM");
      if ((!am && !pm) || hour > 12) return false;
      if (am && hour == 12) hour = 0;
      if (pm && !am && hour < 12) hour += 12;
    }
    return true;
  }

  // [+|-]digits[separator digits], at least one digit, and a value a double can hold.
  std::optional<LocaleDateReading> number(std::u16string_view text) const {
    std::string ascii;
    size_t i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
      if (text[i] == u'-') ascii += '-';
      ++i;
    }
    size_t digits = 0;
    bool separatorSeen = false;
    while (i < text.size()) {
      const char16_t c = text[i];
      if (c >= u'0' && c <= u'9') {
        ascii += static_cast<char>(c);
        ++digits;
        ++i;
      } else if (!separatorSeen && !FDecimalSeparator.empty() &&
                 text.substr(i, FDecimalSeparator.size()) == FDecimalSeparator) {
        ascii += '.';
        separatorSeen = true;
        i += FDecimalSeparator.size();
      } else {
        return std::nullopt;
      }
    }
    if (digits == 0) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    return LocaleDateReading::dayCount(value);
  }

  DateForm FForm;
  std::u16string FDecimalSeparator;
  std::u16string FAm;
  std::u16string FPm;
};

}  // namespace

std::unique_ptr<DateLocale> MakePatternDateLocale(std::u16string_view shortDatePattern,
                                                  std::u16string decimalSeparator,
                                                  std::u16string am, std::u16string pm) {
  DateForm form;  // month, day, year with "/" when the pattern lacks one of them
  if (auto parsed = dateFormFromPattern(shortDatePattern)) form = std::move(*parsed);
  if (decimalSeparator.empty()) decimalSeparator = u".";
  if (am.empty()) am = u"AM";
  if (pm.empty()) pm = u"PM";
  return std::make_unique<PatternDateLocale>(std::move(form), std::move(decimalSeparator),
                                             std::move(am), std::move(pm));
}

}  // namespace quillmark::platform
