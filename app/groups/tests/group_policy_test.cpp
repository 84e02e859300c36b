/*
 * Pins down when a group has access and how a teacher's limits are read and written. Most tests
 * walk a table of cases and print the case's name or value on failure. Moments are fixed in UTC
 * and passed in, so no result depends on the clock of the machine. Expected values that concern
 * hours follow the Amsterdam wall clock, an hour ahead of UTC in winter and two in summer. The
 * last test reads policies into a form, writes them back and checks the bounds of the limits.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <QTimeZone>

#include "groups/group_policy.h"

namespace corvane::groups {
namespace {

using backend::DocumentValue;
using namespace std::chrono;

// Passed to the functions that take a zone. The access code functions get only a moment, yet are
// expected to follow the same wall clock.
const QTimeZone kAmsterdam(QByteArrayLiteral("Europe/Amsterdam"));

// A moment given in UTC.
Moment utc(int y, unsigned m, unsigned d, int h, int min, int s = 0) {
  // sys_days counts in UTC, so the machine's own time zone has no part in the result.
  return sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) + seconds(s);
}

// Gives a timestamp value, not a text. Where a test needs a date as text or as a map of seconds,
// it writes that out itself.
DocumentValue iso(Moment moment) { return DocumentValue(backend::Timestamp::fromTimePoint(moment)); }

// Wraps the members in a policy that has nothing but "availability", so no other key can influence
// the outcome.
Policy availability(DocumentValue::Map members) { return Policy{{"availability", std::move(members)}}; }

// A session counts only with "enabled" true and a readable expiry that lies after now. A planned
// window includes its start and excludes its end: one that starts at 09:00 holds at 09:00, one
// that ends at 09:00 doesn't.
TEST(AccessWindowsTest, SessionsAndWindowsOpenAccessAtTheRightMoments) {
  const Moment now = utc(2025, 3, 7, 9, 0);
  struct Case {
    const char* name;
    Policy policy;
    // When the access running at now ends; unset when none runs.
    std::optional<Moment> end;
  };
  // In the overlap case, b runs from 08:50 to 11:00 and a from 08:30 to 10:00. The answer is
  // 10:00, the end of the window that started first, although b lasts longer. b stands first in
  // the list, so list order can't be what decides.
  const Case cases[] = {
      {"session ending now is over",
       availability({{"activeSession", DocumentValue::Map{{"enabled", true}, {"expiresAt", iso(now)}}}}), std::nullopt},
      {"session a second later runs",
       availability({{"activeSession", DocumentValue::Map{{"enabled", true}, {"expiresAt", iso(now + 1s)}}}}), now + 1s},
      {"disabled session ignored",
       availability({{"activeSession", DocumentValue::Map{{"enabled", false}, {"expiresAt", iso(now + 1h)}}}}),
       std::nullopt},
      {"session without enabled ignored", availability({{"activeSession", DocumentValue::Map{{"expiresAt", iso(now + 1h)}}}}),
       std::nullopt},
      {"unreadable expiry ignored",
       availability({{"activeSession", DocumentValue::Map{{"enabled", true}, {"expiresAt", "soon"}}}}), std::nullopt},
      {"window holds its start",
       availability({{"plannedWindows",
                      DocumentValue::Array{DocumentValue::Map{{"id", "w"}, {"startAt", iso(now)}, {"endAt", iso(now + 1h)}}}}}),
       now + 1h},
      {"window excludes its end",
       availability({{"plannedWindows",
                      DocumentValue::Array{DocumentValue::Map{{"id", "w"}, {"startAt", iso(now - 1h)}, {"endAt", iso(now)}}}}}),
       std::nullopt},
      {"of two overlapping windows the earlier start decides",
       availability({{"plannedWindows",
                      DocumentValue::Array{
                          DocumentValue::Map{{"id", "b"}, {"startAt", iso(now - 10min)}, {"endAt", iso(now + 2h)}},
                          DocumentValue::Map{{"id", "a"}, {"startAt", iso(now - 30min)}, {"endAt", iso(now + 1h)}}}}}),
       now + 1h},
  };
  for (const Case& c : cases) EXPECT_EQ(access::accessEnd(c.policy, now), c.end) << c.name;

  // Unreadable entries drop out, the rest stay, sorted by start.
  const Policy mixed = availability(
      {{"plannedWindows", DocumentValue::Array{DocumentValue::Map{{"startAt", iso(now)}, {"endAt", iso(now + 1h)}},
                                               DocumentValue::Map{{"id", "late"}, {"startAt", iso(now + 2h)}, {"endAt", iso(now + 3h)}},
                                               DocumentValue::Map{{"id", "x"}, {"startAt", "later"}, {"endAt", iso(now + 3h)}},
                                               DocumentValue::Map{{"id", "early"}, {"startAt", "2025-03-07T08:00:00Z"},
                                                                  {"endAt", DocumentValue::Map{{"_seconds", 1741337000}}}}}}});
  // The entry without an id and the one starting at "later" drop out. A start may be a text and an
  // end a map with "_seconds". No moment is passed in, so "late", two hours after now, is listed
  // as well.
  const auto windows = access::plannedWindows(mixed);
  // Stops the test here if the count is off, since the next lines index both entries.
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].id, "early");
  EXPECT_EQ(windows[1].id, "late");
}

TEST(AccessHoursTest, FollowsAmsterdamWallClockAcrossDaylightSavingChanges) {
  // Hours are decimals on the wall clock, so 8.5 is 08:30; "van" is included and "tot" is not.
  // Zero for both keeps the day closed, a missing "van" counts as the start of the day, and a day
  // that is no map or is absent is closed. The name hides std::chrono::hours within this test.
  const Policy hours{{"maandag", DocumentValue::Map{{"van", 8.5}, {"tot", 15}}},
                     {"zondag", DocumentValue::Map{{"van", 2}, {"tot", 4}}},
                     {"dinsdag", DocumentValue::Map{{"van", 0}, {"tot", 0}}},
                     {"woensdag", DocumentValue::Map{{"tot", 24}}},
                     {"donderdag", "all day"}};
  struct Case {
    const char* name;
    Moment moment;
    bool inside;
  };
  // The clock changes are tested on a Sunday open from 2 to 4. In March, 00:30 UTC is 01:30 and
  // 01:30 UTC is already 03:30. In October, 00:30 and 01:30 UTC both read 02:30 and both count as
  // inside.
  const Case cases[] = {
      // Winter: Amsterdam is UTC+1.
      {"monday 08:30 winter", utc(2025, 1, 6, 7, 30), true},
      {"monday 08:29 winter", utc(2025, 1, 6, 7, 29), false},
      {"monday 15:00 winter", utc(2025, 1, 6, 14, 0), false},
      // Summer: UTC+2, so the same UTC time is an hour later on the wall.
      {"monday 08:30 summer", utc(2025, 6, 2, 6, 30), true},
      {"monday 07:30 utc is 09:30 summer", utc(2025, 6, 2, 7, 30), true},
      {"monday 13:00 utc is 15:00 summer", utc(2025, 6, 2, 13, 0), false},
      // The night clocks go forward (30 March 2025, 02:00 -> 03:00).
      {"sunday 01:30 before the change", utc(2025, 3, 30, 0, 30), false},
      {"sunday 03:30 after the change", utc(2025, 3, 30, 1, 30), true},
      // The night clocks go back (26 October 2025, 03:00 -> 02:00).
      {"sunday 02:30 summer time", utc(2025, 10, 26, 0, 30), true},
      {"sunday 02:30 winter time", utc(2025, 10, 26, 1, 30), true},
      {"sunday 04:00 winter time", utc(2025, 10, 26, 3, 0), false},
      {"tuesday with van and tot zero", utc(2025, 1, 7, 11, 0), false},
      {"wednesday with only tot 24", utc(2025, 1, 8, 0, 0), true},
      {"thursday not a map", utc(2025, 1, 9, 11, 0), false},
      {"friday missing", utc(2025, 1, 10, 11, 0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(access::withinAccessHours(&hours, c.moment, kAmsterdam), c.inside) << c.name;
  // No hours at all means no restriction, while an empty set of hours has no open day and so
  // closes each of them. The two must stay distinct.
  EXPECT_TRUE(access::withinAccessHours(nullptr, utc(2025, 1, 10, 11, 0), kAmsterdam));
  const Policy none;
  EXPECT_FALSE(access::withinAccessHours(&none, utc(2025, 1, 6, 10, 0), kAmsterdam));
}

// Checks the combined verdict and the status text key for the same context, so that the two can't
// drift apart unnoticed.
TEST(AccessEvaluationTest, LaterLevelsOutrankEarlierOnesAndTheGroupsOwnAccessOpensAll) {
  const Moment now = utc(2025, 1, 6, 10, 0);  // Monday 11:00 in Amsterdam
  const Policy off{{"enabled", false}};
  const Policy on{{"enabled", true}};
  // Switched off but also carrying an hours map: the case below expects alwaysOff, so the hours
  // don't turn it into scheduled.
  const Policy scheduledOff{{"enabled", false},
                            {"availability", DocumentValue::Map{{"toegangsuren", DocumentValue::Map{}}}}};
  // Runs until twenty minutes after now, so it is active in each check that uses it.
  const Policy session = availability(
      {{"activeSession", DocumentValue::Map{{"enabled", true}, {"expiresAt", iso(now + 20min)}}}});
  struct Case {
    const char* name;
    GroupAccessContext context;
    AccessEvaluation expected;
    std::string_view key;
  };
  // At 11:00 on the wall, hours from 12 to 13 give no access with mode scheduled. The same kind of
  // limit, even with no open day, yields once the second policy says enabled. In the last case the
  // session gives access while the mode stays alwaysOff, and the key reports the active access
  // instead of the mode.
  const Case cases[] = {
      {"nothing set", {}, {true, AccessMode::alwaysOn}, "ADMIN.TOEGANGSTIJDEN.ALWAYS_ON"},
      {"tenant blocks, teacher allows", {{}, on, off, std::nullopt, false, std::nullopt},
       {true, AccessMode::alwaysOn}, "ADMIN.TOEGANGSTIJDEN.ALWAYS_ON"},
      {"disabled level with hours", {scheduledOff, {}, std::nullopt, std::nullopt, false, std::nullopt},
       {false, AccessMode::alwaysOff}, "ADMIN.TOEGANGSTIJDEN.ALWAYS_OFF"},
      {"school mode disabled", {{}, {}, std::nullopt, availability({{"mode", "disabled"}}), false, std::nullopt},
       {false, AccessMode::alwaysOff}, "ADMIN.TOEGANGSTIJDEN.ALWAYS_OFF"},
      {"tenant hours limit outside",
       {{}, {}, std::nullopt, std::nullopt, true, Policy{{"maandag", DocumentValue::Map{{"van", 12}, {"tot", 13}}}}},
       {false, AccessMode::scheduled}, "ADMIN.TOEGANGSTIJDEN.SCHEDULED"},
      {"hours limit overruled by a deciding level",
       {{}, on, std::nullopt, std::nullopt, true, Policy{}}, {true, AccessMode::alwaysOn}, "ADMIN.TOEGANGSTIJDEN.ALWAYS_ON"},
      {"blocked but a session runs", {session, off, std::nullopt, std::nullopt, false, std::nullopt},
       {true, AccessMode::alwaysOff}, "ADMIN.TOEGANGSTIJDEN.ACTIVE_ACCESS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(access::evaluate(c.context, now, kAmsterdam), c.expected) << c.name;
    EXPECT_EQ(access::statusKey(c.context, now, kAmsterdam), c.key) << c.name;
  }
  // Temporary access matters where the group is blocked or a session is running. With nothing set,
  // access is always on and there is nothing to add.
  EXPECT_TRUE(access::temporaryAccessRelevant({off, {}, std::nullopt, std::nullopt, false, std::nullopt}, now, kAmsterdam));
  EXPECT_FALSE(access::temporaryAccessRelevant({}, now, kAmsterdam));
  EXPECT_TRUE(access::temporaryAccessRelevant({session, {}, std::nullopt, std::nullopt, false, std::nullopt}, now, kAmsterdam));
}

// Seconds round up before the format is chosen: 59.2 s becomes 60 and reads "1:00", and 3599.2 s
// becomes 3600 and reads "1:00:00". Hours don't roll over into days, so 90061 s reads "25:01:01".
// Zero or negative time gives no text.
TEST(RemainingTimeTest, RoundsSecondsUpAndSwitchesToHours) {
  const Moment now = utc(2025, 1, 1, 0, 0);
  struct Case {
    // Nanoseconds, so that both the ms and the s literals in the table convert without loss.
    nanoseconds left;
    std::optional<std::string> text;
  };
  const Case cases[] = {{59'200ms, "1:00"},   {3599s, "59:59"},        {3600s, "1:00:00"},    {90061s, "25:01:01"},
                        {3'540'200ms, "59:01"}, {3'599'200ms, "1:00:00"}, {3725s, "1:02:05"},  {0s, std::nullopt},
                        {-5s, std::nullopt}};
  // The cast brings the remainder to the clock's own unit, so that the sum is a Moment again.
  for (const Case& c : cases)
    EXPECT_EQ(access::remainingTimeText(now + duration_cast<Moment::duration>(c.left), now), c.text) << c.left.count();
}

TEST(AccessCodeTest, ChangesOnTheAmsterdamHourWhateverTheSeason) {
  struct Case {
    Moment moment;
    const char* hour;
  };
  // Month and day have no leading zero, the hour has two digits. Late evening UTC already belongs
  // to the next day, and even the next year, in Amsterdam. On 30 March the hour goes from 01 to 03
  // between 00:59 and 01:00 UTC.
  const Case cases[] = {{utc(2025, 3, 7, 8, 15), "2025-3-7 09"},
                        {utc(2024, 12, 31, 23, 30), "2025-1-1 00"},
                        {utc(2025, 7, 1, 22, 30), "2025-7-2 00"},
                        {utc(2025, 3, 30, 0, 59), "2025-3-30 01"},
                        {utc(2025, 3, 30, 1, 0), "2025-3-30 03"}};
  for (const Case& c : cases) EXPECT_EQ(access::accessCodeHour(c.moment), c.hour);

  // 12:05 UTC is 13:05 in Amsterdam, so the code holds until 13:59 and differs from 14:00 on.
  // Another id gives another code within the same hour.
  const std::string code = access::accessCode("les-1", utc(2025, 3, 7, 12, 5));
  ASSERT_EQ(code.size(), 6u);
  EXPECT_EQ(code.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(access::accessCode("les-1", utc(2025, 3, 7, 12, 59)), code);   // 13:59 Amsterdam
  EXPECT_NE(access::accessCode("les-1", utc(2025, 3, 7, 13, 0)), code);    // 14:00 Amsterdam
  EXPECT_NE(access::accessCode("les-2", utc(2025, 3, 7, 12, 5)), code);
}

TEST(TeacherPolicyFormTest, ReadsAndWritesTheDictionary) {
  // The cast gives the null its pointer type. No policy reads as the default form, and that form
  // writes an empty map, so settings that were left alone leave no keys behind.
  EXPECT_EQ(TeacherPolicyForm::from(static_cast<const Policy*>(nullptr)), TeacherPolicyForm{});
  EXPECT_TRUE(TeacherPolicyForm{}.policyMap().empty());
  // The mode "disabled" blocks access even though "enabled" is true.
  const Policy disabledMode{{"enabled", true}, {"availability", DocumentValue::Map{{"mode", "disabled"}}}};
  EXPECT_TRUE(TeacherPolicyForm::from(&disabledMode).blockAccess);
  // Only a real false blocks a feature: "no" is a text and leaves internet search open. " 7.9"
  // with a tab after it is trimmed and cut to 7, and 0.5 is raised to 1.
  const Policy onlyImageSearch{{"features", DocumentValue::Map{{"imageSearchAllowed", false}, {"internetSearchAllowed", "no"}}},
                               {"contextLimit", " 7.9\t"},
                               {"sessionLimit", 0.5}};
  const TeacherPolicyForm form = TeacherPolicyForm::from(&onlyImageSearch);
  EXPECT_TRUE(form.blockImages);
  EXPECT_FALSE(form.blockInternet);
  EXPECT_EQ(form.contextLimit, 7);
  EXPECT_EQ(form.sessionLimit, 1);
  // Only image search was off in the policy that was read, but the form has one switch for images
  // and writes both features as false. The map therefore differs from its source, yet reading it
  // again gives the same form.
  const Policy written = form.policyMap();
  const auto& features = *written.at("features").mapValue();
  EXPECT_EQ(features.at("imageGenerationAllowed"), DocumentValue(false));
  EXPECT_EQ(features.at("imageSearchAllowed"), DocumentValue(false));
  EXPECT_EQ(TeacherPolicyForm::from(&written), form);

  // A limit of 0 means none, so its key is left out; 150 is held at 100.
  TeacherPolicyForm limits;
  limits.contextLimit = 0;
  limits.sessionLimit = 150;
  limits.blockAccess = true;
  limits.closedMode = true;
  const Policy map = limits.policyMap();
  EXPECT_FALSE(map.contains("contextLimit"));
  EXPECT_EQ(map.at("sessionLimit"), DocumentValue(100));
  EXPECT_EQ(map.at("enabled"), DocumentValue(false));
  EXPECT_EQ(map.at("geslotenModus"), DocumentValue(true));

  struct Limit {
    DocumentValue value;
    std::optional<int> expected;
  };
  // Limits end up between 1 and 100. Zero, negative numbers, unreadable or empty text and booleans
  // give no limit; larger values such as 1000 or "1e30" give 100.
  const Limit limitCases[] = {{"12", 12}, {" 7.9 ", 7}, {0, std::nullopt}, {-3, std::nullopt}, {0.5, 1},
                              {1000, 100}, {"abc", std::nullopt}, {"1e30", 100}, {"", std::nullopt}, {true, std::nullopt}};
  for (const Limit& c : limitCases) EXPECT_EQ(limitValue(&c.value), c.expected);
  // The limit is read from the top level of the policy; the same key inside "features" is ignored.
  const Policy inFeatures{{"features", DocumentValue::Map{{"contextLimit", 5}}}};
  EXPECT_EQ(TeacherPolicyForm::from(&inFeatures).contextLimit, std::nullopt);
}

}  // namespace
}  // namespace corvane::groups
