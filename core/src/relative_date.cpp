/*
 * Words the distance between two times in a given language, such as "3 days ago", with ICU. It
 * takes the largest calendar unit in which the times differ and drops what is left. An ICU failure
 * gives an empty string.
 */
#include "corvane/core/relative_date.h"

#include <array>
#include <chrono>
#include <memory>
#include <utility>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>

#include "corvane/core/icu_strings.h"

namespace corvane::core {

std::string relativeDateText(Clock::SystemTime then, Clock::SystemTime now, std::string_view language,
                             std::string_view timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale(std::string(language).c_str());
  std::unique_ptr<icu::TimeZone> zone(timeZone.empty() ? icu::TimeZone::createDefault()
                                                       : icu::TimeZone::createTimeZone(icuString(timeZone)));
  // createInstance takes over the zone, hence the release().
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.release(), locale, status));
  if (U_FAILURE(status)) return {};
  const auto millis = [](Clock::SystemTime time) {
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
  };
  calendar->setTime(millis(now), status);

  // Each difference moves the calendar on by it, so the next, smaller unit
  // counts only what is left.
  constexpr std::array<std::pair<UCalendarDateFields, URelativeDateTimeUnit>, 7> units{{
      {UCAL_YEAR, UDAT_REL_UNIT_YEAR},
      {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
      {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
      {UCAL_DATE, UDAT_REL_UNIT_DAY},
      {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
      {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
      {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
  }};
  int32_t offset = 0;
  URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
  for (const auto& [field, relativeUnit] : units) {
    // The sign is negative when then is the earlier time. From 20 March back to 10 March, years
    // and months give 0 and weeks give -1, so the text is "last week" and the other 3 days are
    // dropped. Times less than a second apart leave 0 seconds, which reads "now". This check also
    // catches a failed setTime.
    offset = calendar->fieldDifference(millis(then), field, status);
    if (U_FAILURE(status)) return {};
    if (offset != 0) {
      unit = relativeUnit;
      break;
    }
  }

  icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString text;
  formatter.format(static_cast<double>(offset), unit, text, status);
  if (U_FAILURE(status)) return {};
  return utf8String(text);
}

}  // namespace corvane::core
