/*
 * Makes the short code that shares a library item for one clock hour, and the hour and timestamp
 * texts around it. The code is derived from the hour and the record's id, so nothing has to be
 * stored: whoever checks it computes it again with the same zone.
 */
#include "corvane/foundation/library_share_code.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include "corvane/core/icu_strings.h"
#include "corvane/core/uuid.h"

namespace corvane::foundation {

std::string assistantShareCode(std::string_view recordId, const ClockHour& hour) {
  // Numbers are not padded: 7 March 2024, hour 9, with id "ab" gives "2024-3-7 9ab". Any change to
  // this layout changes every code.
  std::string name = std::to_string(hour.year) + "-" + std::to_string(hour.month) + "-" + std::to_string(hour.day) +
                     " " + std::to_string(hour.hour);
  name.append(recordId);
  // If no UUID can be made, the code is empty.
  return core::nameBasedUuid(kTenantNamespace, name).value_or(std::string()).substr(0, 6);
}

ClockHour clockHourOf(std::chrono::system_clock::time_point instant, std::string_view timeZone) {
  std::unique_ptr<icu::TimeZone> zone;
  if (!timeZone.empty()) {
    zone.reset(icu::TimeZone::createTimeZone(core::icuString(timeZone)));
    // A name ICU does not know gives its "unknown" zone (GMT).
    icu::UnicodeString id;
    if (zone && zone->getID(id) == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) zone.reset();
  }
  if (!zone) zone.reset(icu::TimeZone::createDefault());
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone, hence release().
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.release(), status));
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
  if (U_SUCCESS(status)) calendar->setTime(static_cast<UDate>(millis), status);
  if (U_FAILURE(status)) {
    // The calendar is ICU's own data; without it the hour is UTC's.
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour};
  }
  UErrorCode read = U_ZERO_ERROR;
  // ICU counts months from 0, so one is added.
  return {calendar->get(UCAL_EXTENDED_YEAR, read), calendar->get(UCAL_MONTH, read) + 1, calendar->get(UCAL_DATE, read),
          calendar->get(UCAL_HOUR_OF_DAY, read)};
}

std::string isoMillisText(const backend::Timestamp& time) {
  const std::time_t seconds = static_cast<std::time_t>(time.seconds);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[64];
  // Milliseconds are cut off, not rounded: 7,999,999 nanoseconds print as 007.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(time.nanos / 1'000'000));
  return buffer;
}

}  // namespace corvane::foundation
