// Speed of reading Date header texts: the Internet-message parser alone, and the whole
// conversion with the process's real time zone and the user's locale (run it under different TZ
// values to see the zone's part).
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "maildate/internet_date.h"
#include "maildate/mail_date.h"
#include "platform/date_locale.h"
#include "platform/time_zone.h"

namespace {

using namespace quillmark;

// Standard RFC 5322 dates with numeric zones, as most mail carries them.
const std::vector<std::u16string> kStandardDates = {
    u"Wed, 12 Jan 2011 10:00:00 +0900", u"Tue, 1 Jul 2003 10:52:37 +0200",
    u"Fri, 21 Nov 1997 09:55:06 -0600", u"Thu, 13 Feb 1969 23:32:54 -0330",
    u"Sat, 15 Mar 2014 18:45:12 +0000", u"Mon, 2 Dec 2019 07:03:59 -0800",
    u"Sun, 30 Jun 2024 23:59:59 +0530", u"Fri, 9 Aug 2002 14:01:00 +1000",
};

// What real mailboxes also hold: zone names and comments, obsolete two-digit years, no weekday,
// the asctime form, dashes, AM/PM, a dotted comment, a text that is no date at all.
const std::vector<std::u16string> kMixedDates = {
    u"Wed, 12 Jan 2011 10:00:00 +0900",
    u"Mon, 24 Nov 1997 14:22:01 -0800 (PST)",
    u"21 Nov 97 09:55:06 GMT",
    u"Fri, 21 Nov 1997 09:55:06 EST",
    u"Sat, 15 Mar 2014 18:45:12 +0000 (UTC)",
    u"Wed Jan 12 10:00:00 2011",
    u"12-Jan-2011 10:00",
    u"Mon,12 Jan 2015 7:05 PM +0100",
    u"Thu, 4 Apr 2002 12:00:00 +0900 (Tokyo St. Time)",
    u"Tue, 1 Jul 2003 10:52:37 +0200",
    u"1 Jan 2000 00:00 Z",
    u"Sun, 6 Nov 1994 08:49:37 UT",
};

const std::vector<std::u16string>& datesOf(const benchmark::State& state) {
  return state.range(0) == 0 ? kStandardDates : kMixedDates;
}

void BM_ParseInternetDate(benchmark::State& state) {
  const std::vector<std::u16string>& dates = datesOf(state);
  std::u16string text;
  text.reserve(64);
  size_t i = 0;
  for (auto _ : state) {
    text = dates[i];
    if (++i == dates.size()) i = 0;
    common::TDateTime dateTime = 0;
    benchmark::DoNotOptimize(maildate::ParseInternetDate(text, dateTime));
    benchmark::DoNotOptimize(dateTime);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(state.range(0) == 0 ? "standard" : "mixed");
}
BENCHMARK(BM_ParseInternetDate)->Arg(0)->Arg(1);

void BM_ConvertMailDate(benchmark::State& state) {
  const std::vector<std::u16string>& dates = datesOf(state);
  const platform::TimeZone& zone = platform::SystemTimeZone();
  const platform::DateLocale& locale = platform::UserDateLocale();
  size_t i = 0;
  for (auto _ : state) {
    double value = 0;
    try {
      value = maildate::ConvertMailDate(dates[i], zone, locale);
    } catch (const common::Exception&) {
      value = -1;
    }
    benchmark::DoNotOptimize(value);
    if (++i == dates.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(state.range(0) == 0 ? "standard" : "mixed");
}
BENCHMARK(BM_ConvertMailDate)->Arg(0)->Arg(1);

// The process's zone as the conversion asks it: once per converted date.
void BM_SystemTimeZone(benchmark::State& state) {
  const platform::TimeZone& zone = platform::SystemTimeZone();
  for (auto _ : state) benchmark::DoNotOptimize(zone.GetTimeZoneInformation());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SystemTimeZone);

// What asking the C library afresh at every call would cost (tzset() re-reads TZ, and with TZ
// unset checks /etc/localtime), for comparison with the above.
void BM_TzsetAndLocaltime(benchmark::State& state) {
  for (auto _ : state) {
    ::tzset();
    const time_t now = std::time(nullptr);
    struct tm local = {};
    benchmark::DoNotOptimize(::localtime_r(&now, &local));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TzsetAndLocaltime);

}  // namespace
