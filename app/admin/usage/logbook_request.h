#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "admin/values/insight_records.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// What the logbook page asks for. The own logbook uses `hours`; the system
// logbook (central platform staff) the search, the outcome type and the
// optional from and until days.
struct LogbookFilter {
  std::string search;
  std::string type = "all";
  int hours = 2;
  bool useFrom = false;
  bool useUntil = false;
  std::chrono::sys_seconds from{};
  std::chrono::sys_seconds until{};
};

// The outcome types of the system logbook, in the picker's order.
inline constexpr const char* kLogbookTypes[] = {"all", "success", "failure"};

// The start of the calendar day `days` days after the day that `moment`
// falls on, in the user's calendar and time zone; none when that day
// cannot be computed. The page passes the system's; tests a fixed offset.
using DayStart = std::function<std::optional<std::chrono::sys_seconds>(std::chrono::sys_seconds moment, int days)>;

// Valid unless both days are in use and the until day starts before the
// from day (the same day is valid).
bool logbookDatesValid(const LogbookFilter& filter, const DayStart& dayStart);

// The filters of "listAdminLogbook": "search" (its first 100 characters,
// untrimmed), "type", and only while in use "from" (the start of the from
// day) and "until" (the start of the day after the until day, an
// exclusive end), both as UTC internet date-times with whole seconds.
core::JSONValue logbookRequestPayload(const LogbookFilter& filter, const DayStart& dayStart);

// Changes exactly when the page must load again: every filter but the
// search text, which only the system logbook sends to the backend.
std::string logbookReloadKey(const LogbookFilter& filter, bool system);

// One page of "listAdminLogbook": the entries (each a map with a non-empty
// "id", or the whole page is refused with unavailable()) as records named
// by "functieNaam" (else the id) and dated by "datum"; the position after
// the page, and whether there is a further one.
struct LogbookPage {
  std::vector<NativeInsightRecord> records;
  std::optional<core::JSONValue> cursor;
  bool hasMore = false;
};
LogbookPage systemLogbookPage(const core::JSONValue& answer);

// Appends the records whose id is not yet among `records`.
void appendNewLogbookRecords(std::vector<NativeInsightRecord>& records, std::vector<NativeInsightRecord> page);

}  // namespace corvane::app::admin
