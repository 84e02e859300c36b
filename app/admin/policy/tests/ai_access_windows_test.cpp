// The access part of a policy: the weekly hours as the editor reads and
// changes them, the backend's temporary access and planned windows as
// shown, and the payloads of the access actions.

#include <gtest/gtest.h>

#include "admin/policy/ai_access_windows.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

TEST(AiAccessWindows, TheHoursOfAWeekdayAsStoredAndAsChanged) {
  struct Case {
    const char* why;
    const char* policy;
    std::optional<AccessHours> monday;
  };
  const Case cases[] = {
      {"no availability", R"({})", std::nullopt},
      {"availability of another type", R"({"availability": 5})", std::nullopt},
      {"only an end", R"({"availability": {"toegangsuren": {"maandag": {"tot": 12}}}})", AccessHours{8, 12}},
      {"as stored, even reversed", R"({"availability": {"toegangsuren": {"maandag": {"van": 20, "tot": 5}}}})",
       AccessHours{20, 5}},
      {"a text hour", R"({"availability": {"toegangsuren": {"maandag": {"van": "9", "tot": 12}}}})", std::nullopt},
      {"a fraction", R"({"availability": {"toegangsuren": {"maandag": {"van": 8.5, "tot": 12}}}})", std::nullopt},
      {"an empty entry", R"({"availability": {"toegangsuren": {"maandag": {}}}})", AccessHours{8, 17}},
  };
  for (const auto& c : cases) EXPECT_EQ(accessHoursOf(JSONValue::parse(c.policy), "maandag"), c.monday) << c.why;

  // On: 8 to 17, dirtying nothing else; off again: the maps go with it.
  const JSONValue empty = JSONValue::parse(R"({"outputLimit": 5})");
  const JSONValue on = withAccessDay(empty, "dinsdag", true);
  EXPECT_EQ(on, JSONValue::parse(R"({"outputLimit": 5, "availability": {"toegangsuren": {"dinsdag": {"van": 8, "tot": 17}}}})"));
  EXPECT_EQ(withAccessDay(on, "dinsdag", false), empty);
  // Keys other than weekdays stay where they are.
  const JSONValue other = JSONValue::parse(R"({"availability": {"toegangsuren": {"feestdag": {"van": 1, "tot": 2}}}})");
  EXPECT_EQ(withAccessDay(withAccessDay(other, "maandag", true), "maandag", false), other);

  // A start past the end pulls the end along, and the other way round; 0 and 24 are the bounds.
  EXPECT_EQ(accessHoursOf(withAccessFrom(on, "dinsdag", 18), "dinsdag"), (AccessHours{18, 18}));
  EXPECT_EQ(accessHoursOf(withAccessTo(on, "dinsdag", 6), "dinsdag"), (AccessHours{6, 6}));
  EXPECT_EQ(accessHoursOf(withAccessTo(on, "dinsdag", 30), "dinsdag"), (AccessHours{8, 24}));
  EXPECT_EQ(accessHoursOf(withAccessFrom(on, "dinsdag", -3), "dinsdag"), (AccessHours{0, 17}));
  // A reversed entry becomes valid with its first change.
  const JSONValue reversed = JSONValue::parse(R"({"availability": {"toegangsuren": {"maandag": {"van": 20, "tot": 5}}}})");
  EXPECT_EQ(accessHoursOf(withAccessTo(reversed, "maandag", 6), "maandag"), (AccessHours{6, 6}));
}

TEST(AiAccessWindows, TheBackendsTemporaryAccessAndWindowsAsShown) {
  const JSONValue running = JSONValue::parse(
      R"({"availability": {"activeSession": {"enabled": true, "expiresAt": "2030-01-01T10:30:00.000000000Z"},
                           "plannedWindows": [{"id": "w1", "startAt": "2030-01-02T08:00:00Z", "endAt": "2030-01-02T09:00:00Z"},
                                              {"startAt": 5}]}})");
  const auto access = temporaryAccessOf(running);
  EXPECT_TRUE(access.running);
  ASSERT_TRUE(access.endsAt.has_value());
  EXPECT_EQ(utcSecondsText(*access.endsAt), "2030-01-01T10:30:00Z");
  const auto windows = plannedWindowsOf(running);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].id, "w1");
  EXPECT_TRUE(windows[0].startAt && windows[0].endAt);
  EXPECT_EQ(windows[1].id, "");
  EXPECT_FALSE(windows[1].startAt.has_value());
  EXPECT_EQ(removeWindowPayload(windows[1]), JSONValue::parse(R"({"windowId": ""})"));

  // Without "enabled" true nothing runs; without a time it runs with none shown.
  EXPECT_FALSE(temporaryAccessOf(JSONValue::parse(R"({"availability": {"activeSession": {"enabled": "true"}}})")).running);
  const auto timeless = temporaryAccessOf(JSONValue::parse(R"({"availability": {"activeSession": {"enabled": true}}})"));
  EXPECT_TRUE(timeless.running);
  EXPECT_FALSE(timeless.endsAt.has_value());
  // One element that is no map: no windows at all.
  EXPECT_TRUE(plannedWindowsOf(JSONValue::parse(R"({"availability": {"plannedWindows": [{"id": "a"}, 3]}})")).empty());
}

TEST(AiAccessWindows, TheActionsAndTheirPayloads) {
  for (const char* action : {"start", "extend", "stop", "schedule", "remove-window"}) EXPECT_TRUE(isAiAccessAction(action));
  for (const char* action : {"pause", "Start", ""}) EXPECT_FALSE(isAiAccessAction(action));
  EXPECT_EQ(accessDurationPayload(45), JSONValue::parse(R"({"durationMinutes": 45})"));
  // Whole seconds in UTC with "Z", whatever the fraction.
  EXPECT_EQ(scheduleWindowPayload({1893488400, 999}, {1893492000, 500000000}),
            JSONValue::parse(R"({"startAt": "2030-01-01T09:00:00Z", "endAt": "2030-01-01T10:00:00Z"})"));
}

}  // namespace
}  // namespace corvane::app::admin
