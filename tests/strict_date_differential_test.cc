// The strict Date reading against an independent reader, Python's
// email.utils.parsedate_to_datetime, over a few thousand generated Date texts.
//
// Every text is built from parts, and each part is one form of writing that field. For each form
// the test knows whether RFC 5322 (with its obsolete syntax) allows it, and how Python treats it.
// The moment a text names is worked out here from the parts with std::chrono, apart from both
// readers. Then:
//   - the strict reading accepts a text exactly when every part is allowed, with that moment;
//   - Python gives that same moment for every text whose parts are all read alike;
//   - where a text differs from that in one part only, Python behaves as that part's class of
//     difference says, so the list below is checked, not just claimed; and every class on the
//     list is met at least once.
//
// The classes of difference (Python 3.11):
//   Allowed by the RFC, refused by Python:
//     - a comment before the weekday, or white space or a comment before its comma ("Wed , 12 Jan
//     ...");
//     - comments between the date's fields ("12 (x) Jan 2011 ...");
//     - no white space between day, month and year ("12Jan2011"), which the obsolete syntax
//       allows;
//     - white space around the time's colons ("10 : 00 : 00");
//     - a leap second ("23:59:60");
//     - a zone of 24 hours or more ("+2500"; the RFC allows up to +9959).
//   Allowed by the RFC, read by Python as another moment:
//     - two-digit years 50-68, which Python puts in 2050-2068 (the RFC: 1950-1968);
//     - three-digit years, which Python takes as they stand ("111" is year 111; the RFC adds
//       1900) unless they begin with 0;
//     - a comment right after a numeric zone ("+0900(JST)"): Python loses the zone and reads the
//       time as having none.
//   Read by Python, refused by the RFC (and so by the strict reading):
//     - a weekday that is not the one of the date (Python does not look at it);
//     - a weekday without its comma, or written out ("Wednesday,");
//     - a month written out ("January") or dashes between the date's fields ("12-Jan-2011");
//     - a one-digit hour ("9:05:07");
//     - a year before 1900;
//     - zone minutes of 60 or more ("+0960");
//     - a numeric zone right after the time ("10:00:00+0900");
//     - zones the RFC does not name ("UTC", "JST"), "+09:00", or no zone at all: Python reads the
//       last three as a time without zone;
//     - words after the zone ("+0900 garbage").
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/text_convert.h"
#include "maildate/rfc5322_date.h"
#include "tests/support/temp_tree.h"

#ifndef QUILLMARK_PYTHON3
#define QUILLMARK_PYTHON3 ""
#endif

namespace quillmark::testing {
namespace {

using namespace std::chrono;

// How Python treats one part, compared with the RFC's reading.
enum class Python {
  Same,         // reads it as the RFC does
  Refuses,      // the RFC allows it, Python fails
  OtherMoment,  // the RFC allows it, Python reads another moment
  Reads,        // the RFC forbids it, Python reads the text anyway
};

struct Part {
  Part(std::string text, bool allowed = true, Python treatment = Python::Same,
       std::string differenceClass = {})
      : Text(std::move(text)),
        Allowed(allowed),
        Treatment(treatment),
        Class(std::move(differenceClass)) {}
  std::string Text;
  bool Allowed;
  Python Treatment;
  std::string Class;  // the class of difference, empty for Same
};

struct Generated {
  std::string Text;
  bool Allowed = true;
  int64_t Utc = 0;  // the moment the parts name, seconds since 1970
  std::vector<const Part*> Differences;
  std::vector<Part> Parts;
};

const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

std::string twoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

std::string caseMixed(std::string text, std::mt19937& random) {
  for (char& c : text)
    if (random() % 2)
      c = static_cast<char>(std::isupper(static_cast<unsigned char>(c))
                                ? std::tolower(static_cast<unsigned char>(c))
                                : std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// One text: a random moment, then each field in a form that agrees with the RFC and with Python,
// except for up to two fields that take a form from a class of difference.
class Generator {
 public:
  explicit Generator(uint32_t seed) : FRandom(seed) {}

  Generated Next() {
    Generated g;
    const int differing = pick(10) < 4 ? 0 : pick(10) < 7 ? 1 : 2;
    std::set<int> odd;
    while (static_cast<int>(odd.size()) < differing) odd.insert(pick(kFields));

    // The moment, as written in its zone, and the form of its year.
    FYearForm = odd.count(kYear) ? 3 + pick(3) : pick(3);
    static constexpr int kFirstYear[] = {1970, 2000, 1969, 1950, 2000, 1800};
    static constexpr int kYears[] = {68, 50, 31, 19, 100, 100};
    const int year = kFirstYear[FYearForm] + pick(kYears[FYearForm]);
    const int month = 1 + pick(12);
    const int lastDay = static_cast<int>(static_cast<unsigned>(
        year_month_day_last(std::chrono::year(year) /
                            std::chrono::month(static_cast<unsigned>(month)) / last)
            .day()));
    const int day = 1 + pick(lastDay);
    const bool leap = odd.count(kTime) && pick(4) == 0;
    const int hour = leap ? 23 : pick(24);
    const int minute = leap ? 59 : pick(60);
    const int second = leap ? 60 : pick(60);
    const sys_days date =
        sys_days(std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                 std::chrono::day(static_cast<unsigned>(day)));
    const int weekday = static_cast<int>(std::chrono::weekday(date).c_encoding());

    int zoneMinutes = 0;
    const Part zone = zonePart(odd.count(kZone) != 0, zoneMinutes);

    g.Parts.push_back(weekdayPart(odd.count(kWeekday) != 0, weekday));
    g.Parts.push_back({std::to_string(day).insert(0, day < 10 && pick(2) ? "0" : "")});
    g.Parts.push_back(datePart(odd.count(kDate) != 0, month, year));
    g.Parts.push_back(timePart(odd.count(kTime) != 0, leap, hour, minute, second));
    g.Parts.push_back(zone);
    bool usual = true;
    for (const Part& part : g.Parts)
      usual = usual && part.Allowed && part.Treatment == Python::Same;
    g.Parts.push_back(trailerPart(odd.count(kTrailer) != 0, usual, zone, zoneMinutes));

    for (const Part& part : g.Parts) {
      g.Text += part.Text;
      g.Allowed = g.Allowed && part.Allowed;
      if (part.Treatment != Python::Same) g.Differences.push_back(&part);
    }
    g.Utc = (date.time_since_epoch().count() * 86400) + hour * 3600 + minute * 60 + second -
            zoneMinutes * 60;
    return g;
  }

 private:
  enum Field { kWeekday, kDate, kYear, kTime, kZone, kTrailer, kFields };

  int pick(int n) { return static_cast<int>(FRandom() % static_cast<uint32_t>(n)); }

  // The weekday, with the blank that follows it (or none before the day).
  Part weekdayPart(bool odd, int weekday) {
    const std::string name = kDayNames[weekday];
    if (!odd) {
      switch (pick(4)) {
        case 0:
          return {""};
        case 1:
          return {name + ", "};
        case 2:
          return {caseMixed(name, FRandom) + ",\t"};
        default:
          return {name + ","};
      }
    }
    switch (pick(5)) {
      case 0:
        return {name + (pick(2) ? " , " : " (x), "), true, Python::Refuses,
                "a comment before the weekday, or white space or a comment before its comma"};
      case 1:
        return {std::string(kDayNames[(weekday + 1 + pick(6)) % 7]) + ", ", false, Python::Reads,
                "a weekday that is not the date's"};
      case 2:
        return {name + " ", false, Python::Reads, "a weekday without its comma"};
      case 3:
        return {std::string(kLongDayNames[weekday]) + ", ", false, Python::Reads,
                "a weekday written out"};
      default:
        return {"(sent) " + name + ", ", true, Python::Refuses,
                "a comment before the weekday, or white space or a comment before its comma"};
    }
  }

  // Forms 0-2 are read alike: four digits (1970-2037), two digits for 2000-2049 and for
  // 1969-1999. Forms 3-5 differ: two digits for 1950-1968, three digits (2000-2099: Python reads
  // "0xx" as a two-digit year, which would agree), and four digits before 1900.
  std::string yearText(int year) {
    switch (FYearForm) {
      case 1:
      case 2:
      case 3:
        return twoDigits(year % 100);
      case 4:
        return std::to_string(year - 1900);
      default:
        return (pick(8) == 0 ? "0" : "") + std::to_string(year);
    }
  }

  // The blank before the month, the month, the year and the blanks before the time.
  Part datePart(bool odd, int month, int year) {
    const std::string name = kMonthNames[month - 1];
    const std::string y = yearText(year);
    Part part{" " + name + " " + y + " "};
    if (FYearForm == 3) part = {part.Text, true, Python::OtherMoment, "two-digit years 50-68"};
    if (FYearForm == 4) part = {part.Text, true, Python::OtherMoment, "three-digit years"};
    if (FYearForm == 5) part = {part.Text, false, Python::Reads, "a year before 1900"};
    if (!odd || FYearForm >= 3) {  // one difference to a part
      switch (pick(4)) {
        case 0:
          part.Text = " " + caseMixed(name, FRandom) + " " + y + " ";
          break;
        case 1:
          part.Text = "\t" + name + "\t" + y + "  ";
          break;
        case 2:
          part.Text = " " + name + " " + y + "\t ";
          break;
        default:
          break;
      }
      return part;
    }
    switch (pick(4)) {
      case 0:
        return {" (x) " + name + " (y) " + y + " ", true, Python::Refuses,
                "comments between the date's fields"};
      case 1:
        return {name + y + " ", true, Python::Refuses,
                "no white space between day, month and year"};
      case 2:
        if (month != 5)  // "May" is written out already
          return {" " + std::string(kLongMonthNames[month - 1]) + " " + y + " ", false,
                  Python::Reads, "a month written out, or dashes between the date's fields"};
        [[fallthrough]];
      default:
        return {"-" + name + "-" + y + " ", false, Python::Reads,
                "a month written out, or dashes between the date's fields"};
    }
  }

  Part timePart(bool odd, bool leap, int hour, int minute, int second) {
    const bool withSeconds = leap || second != 0 || pick(2);
    const std::string seconds = withSeconds ? ":" + twoDigits(second) : "";
    if (leap)
      return {twoDigits(hour) + ":" + twoDigits(minute) + seconds, true, Python::Refuses,
              "a leap second"};
    if (!odd) return {twoDigits(hour) + ":" + twoDigits(minute) + seconds};
    if (hour < 10 && pick(2))
      return {std::to_string(hour) + ":" + twoDigits(minute) + seconds, false, Python::Reads,
              "a one-digit hour"};
    return {twoDigits(hour) + " : " + twoDigits(minute) +
                (withSeconds ? " : " + twoDigits(second) : ""),
            true, Python::Refuses, "white space around the time's colons"};
  }

  // The zone with the white space before it; sets the offset it names (0 for none).
  Part zonePart(bool odd, int& minutesEast) {
    static const std::pair<const char*, int> kNamed[] = {
        {"UT", 0},     {"GMT", 0},    {"EST", -300}, {"EDT", -240}, {"CST", -360},
        {"CDT", -300}, {"MST", -420}, {"MDT", -360}, {"PST", -480}, {"PDT", -420}};
    minutesEast = 0;
    if (!odd) {
      switch (pick(4)) {
        case 0:
        case 1: {
          const int hours = pick(24);
          const int minutes = pick(4) * 15;
          const bool west = pick(2);
          minutesEast = (west ? -1 : 1) * (hours * 60 + minutes);
          return {" " + std::string(west ? "-" : "+") + twoDigits(hours) + twoDigits(minutes)};
        }
        case 2: {
          const auto& named = kNamed[pick(10)];
          minutesEast = named.second;
          return {" " + caseMixed(named.first, FRandom)};
        }
        default: {
          static const char* const kUtc[] = {"-0000", "Z", "z", "A", "M", "N", "Y", "k"};
          return {" " + std::string(kUtc[pick(8)])};
        }
      }
    }
    switch (pick(7)) {
      case 0: {
        const int hours = 24 + pick(76);
        minutesEast = hours * 60;
        return {" +" + twoDigits(hours) + "00", true, Python::Refuses,
                "a zone of 24 hours or more"};
      }
      case 1:
        minutesEast = 0;
        return {" +09" + std::to_string(60 + pick(40)), false, Python::Reads,
                "zone minutes of 60 or more"};
      case 2:
        minutesEast = 9 * 60;
        return {"+0900", false, Python::Reads, "a numeric zone right after the time"};
      case 3:
        return {pick(2) ? " UTC" : " JST", false, Python::Reads,
                "zones the RFC does not name, +09:00, or none"};
      case 4:
        return {" +09:00", false, Python::Reads, "zones the RFC does not name, +09:00, or none"};
      default:
        return {"", false, Python::Reads, "zones the RFC does not name, +09:00, or none"};
    }
  }

  // Python skips a comment after the zone only when the rest is in the usual form, so texts
  // with another difference get none.
  Part trailerPart(bool odd, bool usual, const Part& zone, int zoneMinutes) {
    if (!odd) return {usual && pick(3) == 0 ? " (comment (nested) \\) )" : pick(2) ? "" : " "};
    const bool numeric = zone.Allowed && !zone.Text.empty() &&
                         (zone.Text[1] == '+' || zone.Text[1] == '-') && zone.Text != " -0000";
    if (numeric && zoneMinutes != 0 && pick(2))
      return {"(JST)", true, Python::OtherMoment, "a comment right after a numeric zone"};
    return {" garbage", false, Python::Reads, "words after the zone"};
  }

  std::mt19937 FRandom;
  int FYearForm = 0;
};

// Python's reading of each line: "ERR", or "OK <seconds since 1970>", a time without zone taken
// as UTC (Python reads "-0000" and military letters that way).
std::vector<std::string> readWithPython(const std::vector<std::string>& texts) {
  TempTree tree;
  std::string input;
  for (const std::string& text : texts) input += text + "\n";
  const std::string inputPath = tree.Write("dates.txt", input);
  const std::string scriptPath = tree.Write("read.py",
                                            "import calendar, sys\n"
                                            "from email.utils import parsedate_to_datetime\n"
                                            "for line in open(sys.argv[1], encoding='ascii'):\n"
                                            "    try:\n"
                                            "        d = parsedate_to_datetime(line[:-1])\n"
                                            "        t = d.utctimetuple() if d.tzinfo else "
                                            "d.timetuple()\n"
                                            "        print('OK', calendar.timegm(t))\n"
                                            "    except Exception:\n"
                                            "        print('ERR')\n");
  const std::string command =
      std::string(QUILLMARK_PYTHON3) + " '" + scriptPath + "' '" + inputPath + "'";
  std::vector<std::string> answers;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return answers;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string answer(line);
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    answers.push_back(answer);
  }
  ::pclose(pipe);
  return answers;
}

TEST(StrictDateDifferentialTest, AgreesWithPythonExceptForTheListedClasses) {
  ASSERT_NE(std::string(QUILLMARK_PYTHON3), "") << "python3 was not found; run make deps";
  Generator generator(20110112);
  std::vector<Generated> cases;
  for (int i = 0; i < 4000; ++i) cases.push_back(generator.Next());
  std::vector<std::string> texts;
  for (const Generated& g : cases) texts.push_back(g.Text);
  const std::vector<std::string> python = readWithPython(texts);
  ASSERT_EQ(python.size(), cases.size()) << "python3 did not read every text";

  std::map<std::string, int> classesSeenAlone;
  int agreedWithPython = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Generated& g = cases[i];
    std::string parts;
    for (const Part& part : g.Parts)
      parts += " [" + part.Text + (part.Allowed ? "" : " forbidden") + " " + part.Class + "]";
    SCOPED_TRACE("\"" + g.Text + "\", Python: " + python[i] + parts);

    common::TDateTime utc = 0;
    const common::CatalogId* why = nullptr;
    const bool read = maildate::ReadRfc5322DateTime(common::TextFromUtf8(g.Text), utc, why);
    ASSERT_EQ(read, g.Allowed) << (why ? common::TextToUtf8(why->Text()) : std::string());
    if (read) {
      EXPECT_EQ(std::llround((utc - 25569) * 86400), g.Utc);
    }

    const bool pythonRead = python[i].rfind("OK ", 0) == 0;
    const int64_t pythonUtc = pythonRead ? std::stoll(python[i].substr(3)) : 0;
    if (g.Differences.empty()) {
      ASSERT_TRUE(pythonRead);
      EXPECT_EQ(pythonUtc, g.Utc);
      ++agreedWithPython;
    } else if (g.Differences.size() == 1) {
      const Part& part = *g.Differences.front();
      ++classesSeenAlone[part.Class];
      switch (part.Treatment) {
        case Python::Refuses:
          EXPECT_FALSE(pythonRead) << part.Class;
          break;
        case Python::OtherMoment:
          EXPECT_TRUE(pythonRead && pythonUtc != g.Utc) << part.Class;
          break;
        case Python::Reads:
          EXPECT_TRUE(pythonRead) << part.Class;
          break;
        case Python::Same:
          break;
      }
    }
  }
  EXPECT_GT(agreedWithPython, 1000);
  // Every class of the list at the top, met alone at least a few times.
  const char* const kClasses[] = {
      "a comment before the weekday, or white space or a comment before its comma",
      "comments between the date's fields",
      "no white space between day, month and year",
      "white space around the time's colons",
      "a leap second",
      "a zone of 24 hours or more",
      "two-digit years 50-68",
      "three-digit years",
      "a comment right after a numeric zone",
      "a weekday that is not the date's",
      "a weekday without its comma",
      "a weekday written out",
      "a month written out, or dashes between the date's fields",
      "a one-digit hour",
      "a year before 1900",
      "zone minutes of 60 or more",
      "a numeric zone right after the time",
      "zones the RFC does not name, +09:00, or none",
      "words after the zone",
  };
  for (const char* name : kClasses) EXPECT_GE(classesSeenAlone[name], 5) << name;
  EXPECT_EQ(classesSeenAlone.size(), std::size(kClasses));
}

}  // namespace
}  // namespace quillmark::testing
