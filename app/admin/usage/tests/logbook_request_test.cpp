// What the system logbook asks for: when its days are valid, the exact
// filters it sends, which changes load again, and how a page of the answer
// is read and appended.
#include "admin/usage/logbook_request.h"

#include <gtest/gtest.h>

#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;
using std::chrono::sys_days;
using std::chrono::sys_seconds;
using namespace std::chrono_literals;

// Days in a time zone two hours ahead of UTC.
std::optional<sys_seconds> twoHoursAhead(sys_seconds moment, int days) {
  // Shifts to local time, cuts to the day, adds the days and shifts back. For 23:30 UTC on 2 March
  // the local time is 01:30 on 3 March, so with 0 days the result is 22:00 UTC on 2 March.
  const auto local = moment + 2h;
  return std::chrono::floor<std::chrono::days>(local) + std::chrono::days(days) - 2h;
}

// The day is a UTC day, so a time from 22:00 on belongs to the next day for twoHoursAhead().
sys_seconds momentAt(sys_days day, std::chrono::seconds time = 0s) { return day + time; }

TEST(LogbookDates, OnlyAnUntilDayBeforeTheFromDayWithBothInUseIsInvalid) {
  using std::chrono::March;
  struct Case {
    const char* name;
    bool useFrom;
    bool useUntil;
    sys_seconds from;
    sys_seconds until;
    bool valid;
  };
  // Days are compared, not moments: in the first case until lies eight hours before from and the
  // pair is still valid. A day that is switched off can't make the pair invalid.
  const std::vector<Case> cases{
      {"the same day", true, true, momentAt(2026y / March / 3, 9h), momentAt(2026y / March / 3, 1h), true},
      {"until the day before", true, true, momentAt(2026y / March / 3, 9h), momentAt(2026y / March / 2, 20h), false},
      {"until the day before, until off", true, false, momentAt(2026y / March / 3), momentAt(2026y / March / 2), true},
      {"until the day before, from off", false, true, momentAt(2026y / March / 3), momentAt(2026y / March / 2), true},
      // 23:30 UTC on 2 March is already 3 March two hours east.
      {"the same local day", true, true, momentAt(2026y / March / 3, 10h), momentAt(2026y / March / 2, 23h + 30min), true},
      {"until a day later", true, true, momentAt(2026y / March / 3), momentAt(2026y / March / 4), true},
  };
  for (const auto& c : cases) {
    LogbookFilter filter;
    filter.useFrom = c.useFrom;
    filter.useUntil = c.useUntil;
    filter.from = c.from;
    filter.until = c.until;
    EXPECT_EQ(logbookDatesValid(filter, twoHoursAhead), c.valid) << c.name;
  }
}

TEST(LogbookPayload, SearchTypeAndTheDaysInUseAsUtcTimes) {
  using std::chrono::March;
  LogbookFilter filter;
  filter.search = " budget ";
  filter.type = "failure";
  filter.from = momentAt(2026y / March / 1, 12h);
  filter.until = momentAt(2026y / March / 3, 12h);
  // Both days are set but not yet in use, so neither key is sent. The search keeps its outer
  // spaces.
  EXPECT_EQ(logbookRequestPayload(filter, twoHoursAhead), JSONValue::object({{"search", " budget "}, {"type", "failure"}}));
  filter.useFrom = true;
  filter.useUntil = true;
  // Local midnight two hours east is 22:00 UTC the day before; until is
  // the start of the day after the until day.
  EXPECT_EQ(logbookRequestPayload(filter, twoHoursAhead),
            JSONValue::object({{"search", " budget "},
                               {"type", "failure"},
                               {"from", "2026-02-28T22:00:00Z"},
                               {"until", "2026-03-03T22:00:00Z"}}));
  filter.useFrom = false;
  const JSONValue untilOnly = logbookRequestPayload(filter, twoHoursAhead);
  // member() gives nullptr for an absent key, which tells a day that was left out from one sent as
  // null.
  EXPECT_EQ(untilOnly.member("from"), nullptr);
  EXPECT_EQ(untilOnly.string("until"), "2026-03-03T22:00:00Z");
  // A day that cannot be computed leaves its key out.
  const DayStart none = [](sys_seconds, int) -> std::optional<sys_seconds> { return std::nullopt; };
  // until is still in use here, so its absence comes from the failed day computation alone.
  EXPECT_EQ(logbookRequestPayload(filter, none).member("until"), nullptr);
}

TEST(LogbookPayload, TheSearchIsCutAfterOneHundredCharacters) {
  struct Case {
    std::string search;
    std::string sent;
  };
  const std::string emoji = "\U0001F600";
  std::string hundredEmoji;
  for (int i = 0; i < 100; ++i) hundredEmoji += emoji;
  const std::vector<Case> cases{
      {std::string(150, 'a'), std::string(100, 'a')},
      {std::string(100, 'a'), std::string(100, 'a')},
      {hundredEmoji + emoji + emoji, hundredEmoji},
      {std::string(99, 'a') + "\u00e9\u00e9", std::string(99, 'a') + "\u00e9"},
      {"", ""},
  };
  for (const auto& c : cases) {
    LogbookFilter filter;
    filter.search = c.search;
    EXPECT_EQ(logbookRequestPayload(filter, twoHoursAhead).string("search"), c.sent) << c.search.size();
  }
}

TEST(LogbookReloadKey, TheSearchCountsOnlyInTheSystemLogbook) {
  LogbookFilter filter;
  // Both keys come from the untouched filter and are the marks that later keys are compared with.
  const std::string own = logbookReloadKey(filter, false);
  const std::string system = logbookReloadKey(filter, true);
  filter.search = "budget";
  EXPECT_EQ(logbookReloadKey(filter, false), own);
  EXPECT_NE(logbookReloadKey(filter, true), system);
  // Apart from the search, each of these fields changes the key in the own logbook as well.
  const std::vector<std::function<void(LogbookFilter&)>> changes{
      [](LogbookFilter& f) { f.type = "success"; },  [](LogbookFilter& f) { f.hours = 3; },
      [](LogbookFilter& f) { f.useFrom = true; },    [](LogbookFilter& f) { f.useUntil = true; },
      [](LogbookFilter& f) { f.from += 1s; },        [](LogbookFilter& f) { f.until += 1s; }};
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Each change starts from a fresh copy, so a field missing from the key can't hide behind an
    // earlier change. The copy carries the search "budget" while the key it is compared with was
    // made without it, which makes no difference in the own logbook.
    LogbookFilter changed = filter;
    changes[i](changed);
    EXPECT_NE(logbookReloadKey(changed, false), own) << i;
  }
}

TEST(SystemLogbookPage, EntriesAreNamedAndDatedAndTheCursorKept) {
  const JSONValue answer = JSONValue::parse(R"({"entries": [
      {"id": "e1", "functieNaam": "saveSchoolBudget", "datum": "2026-03-03T09:15:00Z", "bericht": "Opgeslagen"},
      {"id": "e2", "functieNaam": 7, "datum": 12}],
      "cursor": {"after": "e2"}, "hasMore": true})");
  // The record gets "scopeName" from "functieNaam" and "createdAt" from "datum", while other
  // fields such as "bericht" stay. The second entry has numbers in both places: its name falls
  // back to the id "e2" and its date becomes an empty text.
  const LogbookPage page = systemLogbookPage(answer);
  ASSERT_EQ(page.records.size(), 2u);
  EXPECT_EQ(page.records[0].data.string("scopeName"), "saveSchoolBudget");
  EXPECT_EQ(page.records[0].data.string("createdAt"), "2026-03-03T09:15:00Z");
  EXPECT_EQ(page.records[0].data.string("bericht"), "Opgeslagen");
  EXPECT_EQ(page.records[1].data.string("scopeName"), "e2");
  EXPECT_EQ(page.records[1].data.string("createdAt"), "");
  EXPECT_EQ(page.cursor, JSONValue::parse(R"({"after": "e2"})"));
  EXPECT_TRUE(page.hasMore);

  // The types are strict: a cursor that is a text is dropped, and "yes" is not taken for true, so
  // the page counts as the last one.
  const LogbookPage last = systemLogbookPage(JSONValue::parse(R"({"entries": [], "cursor": "e9", "hasMore": "yes"})"));
  EXPECT_FALSE(last.cursor);
  EXPECT_FALSE(last.hasMore);
}

// An id must be a non-empty text. In the third answer the good entry "e1" doesn't save the page,
// because the 3 beside it refuses all of it.
TEST(SystemLogbookPage, AnyMalformedEntryRefusesTheWholePage) {
  for (const char* answer : {R"({})", R"({"entries": {}})", R"({"entries": [{"id": "e1"}, 3]})",
                             R"({"entries": [{"id": ""}]})", R"({"entries": [{"id": 4}]})",
                             R"({"entries": [{"bericht": "zonder id"}]})"}) {
    try {
      systemLogbookPage(JSONValue::parse(answer));
      // Reached when nothing was thrown, so an accepted answer fails the test.
      ADD_FAILURE() << answer;
    } catch (const foundation::FileFailure& failure) {
      EXPECT_EQ(failure.code(), foundation::FileFailureCode::unavailable) << answer;
    }
  }
}

TEST(SystemLogbookPage, ANextPageAppendsOnlyEntriesNotYetShown) {
  std::vector<NativeInsightRecord> records{{"e1", JSONValue::object({{"bericht", "eerst"}})}, {"e2", JSONValue::object()}};
  // "e2" is already in the list and "e3" comes twice within the new page, so of three incoming
  // entries one is added.
  appendNewLogbookRecords(records, {{"e2", JSONValue::object({{"bericht", "opnieuw"}})},
                                    {"e3", JSONValue::object()},
                                    {"e3", JSONValue::object()}});
  ASSERT_EQ(records.size(), 3u);
  // The "e2" already shown has no "bericht", so this proves that the incoming copy did not
  // overwrite it.
  EXPECT_EQ(records[1].data.member("bericht"), nullptr);
  EXPECT_EQ(records[2].id, "e3");
}

}  // namespace
}  // namespace corvane::app::admin
