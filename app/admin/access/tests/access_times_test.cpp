// The access times values: what a level's stored settings read as on the
// screen, what a save writes back, the restrictions of temporary access,
// the countdown, who may do what, and whether AI may be used at a moment
// across the levels on the tenant's clock (daylight saving edges too).
#include "admin/access/access_times.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// The policy text is parsed and placed under the record's "aiPolicy" key, where the tested
// functions look for it. The id and title are fixed, so the cases differ only in scope and policy.
NativeAiPolicyTarget target(const char* scope, const char* policy) {
  return {scope, "id1", "Titel", JSONValue::object({{"aiPolicy", JSONValue::parse(policy)}})};
}

// The result is dereferenced unchecked, so the text must be a date that recordDate can read. The
// temporary JSON value lives until the end of the full expression, long enough for recordDate to
// read through the raw pointer.
AccessClock::time_point at(const char* rfc3339) {
  return *recordDate(std::make_unique<JSONValue>(rfc3339).get());
}

TEST(AccessTimesTest, StoredSettingsReadAsTheModeOfTheScreen) {
  // The two records differ in the type of heeftToegangsuren: a real true and the text "ja". Only
  // the boolean switches the tenant to "scheduled" below; with the text it still reads as
  // "always".
  const auto limitsScheduled = std::optional<JSONValue>(JSONValue::parse(R"({"heeftToegangsuren": true})"));
  const auto limitsPlain = std::optional<JSONValue>(JSONValue::parse(R"({"heeftToegangsuren": "ja"})"));
  struct Case {
    const char* scope;
    const char* policy;
    std::optional<JSONValue> limits;
    const char* mode;
  };
  // A stored "disabled", by either the enabled flag or the mode, wins over stored hours. After
  // that the mere presence of toegangsuren gives "scheduled", even when its value is the number 5.
  // A lone enabled true says too little to count as a choice and reads as "inherit".
  const std::vector<Case> cases{
      {"school", "{}", limitsPlain, "inherit"},
      {"groep", R"({"enabled": false, "availability": {"toegangsuren": {}}})", limitsPlain, "disabled"},
      {"groep", R"({"availability": {"mode": "disabled", "toegangsuren": {}}})", std::nullopt, "disabled"},
      {"leerling", R"({"availability": {"mode": "enabled"}})", std::nullopt, "always"},
      {"leerling", R"({"enabled": true})", std::nullopt, "inherit"},
      {"groep", R"({"availability": {"toegangsuren": 5}})", std::nullopt, "scheduled"},
      // The tenant follows its limits record, not its own weekly hours.
      {"tenant", R"({"availability": {"toegangsuren": {}}})", limitsPlain, "always"},
      {"tenant", "{}", limitsScheduled, "scheduled"},
      {"tenant", "{}", std::nullopt, "always"},
      {"tenant", R"({"enabled": false})", limitsScheduled, "disabled"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readAccessEdit(target(c.scope, c.policy), c.limits).mode, c.mode) << c.scope << " " << c.policy;
}

TEST(AccessTimesTest, WeeklyHoursComeFromTheLevelElseTheTenantElseTheDefaults) {
  // The odd values are deliberate: 7.9 must be cut down to 7 rather than rounded to 8, and "9" is
  // text where a number is expected.
  const auto limits = std::optional<JSONValue>(
      JSONValue::parse(R"({"timeZone": "Europe/London", "toegangsuren": {"maandag": {"van": 7.9, "tot": 18}, "zaterdag": {"van": "9", "tot": 12}}})"));
  // The school stores no hours of its own, so Monday and Saturday come from the tenant's record.
  // Tuesday is missing there too and falls through to the default of 8 to 20.
  const auto school = readAccessEdit(target("school", "{}"), limits);
  EXPECT_EQ(school.hours.at("maandag"), (DayHours{7, 18}));
  EXPECT_EQ(school.hours.at("zaterdag"), (DayHours{0, 12}));  // a text start reads the day's default
  EXPECT_EQ(school.hours.at("dinsdag"), (DayHours{8, 20}));
  EXPECT_EQ(school.timeZone, "Europe/London");
  // The level's own Monday, 9 to 10, wins over the tenant's 7 to 18. Sunday is in neither record,
  // so it reads as the default 0 to 0, a day without any open hour.
  const auto own = readAccessEdit(target("groep", R"({"availability": {"toegangsuren": {"maandag": {"van": 9, "tot": 10}}}})"), limits);
  EXPECT_EQ(own.hours.at("maandag"), (DayHours{9, 10}));
  EXPECT_EQ(own.hours.at("zondag"), (DayHours{0, 0}));
  // With no limits record at all, the seven days are still filled in, so the screen can look up
  // any day without checking that it exists.
  const auto bare = readAccessEdit(target("school", "{}"), std::nullopt);
  EXPECT_EQ(bare.hours.size(), 7u);
  EXPECT_EQ(bare.hours.at("vrijdag"), (DayHours{8, 20}));
  EXPECT_EQ(bare.hours.at("zondag"), (DayHours{0, 0}));
  EXPECT_EQ(bare.timeZone, "Europe/Amsterdam");
}

TEST(AccessTimesTest, TheSessionsRestrictionsFillTheSwitchesAndLimits) {
  // The stored flags say what is allowed, while the edit holds what is blocked, so reading turns
  // them around: internetSearchAllowed false becomes blockInternet true.
  const auto edit = readAccessEdit(
      target("groep", R"({"availability": {"activeSession": {"restrictions": {
        "features": {"internetSearchAllowed": false, "imageGenerationAllowed": false, "imageSearchAllowed": true,
                     "codeExecutionAllowed": true}, "contextLimit": 12.7, "sessionLimit": "5"}}}})"),
      std::nullopt);
  EXPECT_TRUE(edit.blockInternet);
  EXPECT_TRUE(edit.blockImages);  // image generation blocked wins over image search allowed
  EXPECT_FALSE(edit.blockCode);
  // No MCP flag is stored, and a missing flag counts as not blocked.
  EXPECT_FALSE(edit.blockMcp);
  // A fractional limit loses its fraction, 12.7 to 12, while the text "5" on the next line is not
  // converted and reads as no limit.
  EXPECT_EQ(edit.contextLimit, std::optional<std::int64_t>(12));
  EXPECT_EQ(edit.sessionLimit, std::nullopt);
}

TEST(AccessTimesTest, WritingAModeKeepsEveryOtherSetting) {
  // Only Monday is given, so the checks further down can show that a write fills in the other six
  // days.
  WeeklyHours hours{{"maandag", {9, 15}}};
  const auto group = target("groep", R"({"features": {"x": true}, "availability": {"mode": "enabled", "toegangsuren": {}}})");
  // Inherit removes both the mode and the hours. Nothing is then left in availability, so the
  // whole key goes too instead of staying behind as an empty object, and features is untouched.
  EXPECT_EQ(accessPolicyFor(group, "inherit", hours), JSONValue::parse(R"({"features": {"x": true}})"));
  const auto withSession =
      target("groep", R"({"enabled": true, "availability": {"mode": "enabled", "toegangsuren": {}, "activeSession": {"enabled": true}}})");
  // Here the running session keeps availability alive. Only enabled, the mode and the hours are
  // taken out, so changing the mode does not end temporary access.
  EXPECT_EQ(accessPolicyFor(withSession, "inherit", hours), JSONValue::parse(R"({"availability": {"activeSession": {"enabled": true}}})"));
  // Disabled is written twice, as enabled false and as the mode, and the stored hours are dropped.
  EXPECT_EQ(accessPolicyFor(withSession, "disabled", hours),
            JSONValue::parse(R"({"enabled": false, "availability": {"mode": "disabled", "activeSession": {"enabled": true}}})"));
  // There is no stored mode named "scheduled": it is saved as mode "enabled" plus toegangsuren.
  // The hours are what tell it apart from "always" when the policy is read back.
  const auto scheduled = accessPolicyFor(group, "scheduled", hours);
  EXPECT_EQ(*scheduled.member("enabled"), JSONValue(true));
  EXPECT_EQ(scheduled.member("availability")->string("mode"), std::optional<std::string>("enabled"));
  const auto* days = scheduled.member("availability")->member("toegangsuren");
  // This must be an ASSERT, because the lines below dereference the pointer and the test has to
  // stop here if the hours are missing.
  ASSERT_NE(days, nullptr);
  EXPECT_EQ(days->objectValue()->size(), 7u);
  EXPECT_EQ(*days->member("maandag"), JSONValue::parse(R"({"van": 9, "tot": 15})"));
  EXPECT_EQ(*days->member("zondag"), JSONValue::parse(R"({"van": 0, "tot": 0})"));
  // Always after scheduled drops the stored hours.
  const NativeAiPolicyTarget again{"groep", "id1", "", JSONValue::object({{"aiPolicy", scheduled}})};
  EXPECT_EQ(accessPolicyFor(again, "always", hours), JSONValue::parse(R"({"features": {"x": true}, "enabled": true, "availability": {"mode": "enabled"}})"));
  // The tenant's fields work differently from a level's policy: "always" only sets the switch to
  // false and still writes all seven days, so the hours stay in the record.
  const auto fields = accessLimitsFields("always", "UTC", hours);
  EXPECT_EQ(*fields.member("heeftToegangsuren"), JSONValue(false));
  EXPECT_EQ(fields.member("toegangsuren")->objectValue()->size(), 7u);
  EXPECT_EQ(*accessLimitsFields("scheduled", "UTC", hours).member("heeftToegangsuren"), JSONValue(true));
}

TEST(AccessTimesTest, TheHourSteppersKeepTheStartBeforeTheEnd) {
  // A start past the end pulls the end along: 14 against an end of 12 gives 14 to 14. Equal hours
  // are allowed and leave the day empty.
  EXPECT_EQ(withStart({8, 12}, 14), (DayHours{14, 14}));
  EXPECT_EQ(withStart({8, 12}, 10), (DayHours{10, 12}));
  // The same rule from the other side: an end of 6 pulls the start of 8 down to 6.
  EXPECT_EQ(withEnd({8, 12}, 6), (DayHours{6, 6}));
  // Hours are also kept within 0 to 24, so an end of 30 becomes 24, and in the next check a start
  // of -3 becomes 0.
  EXPECT_EQ(withEnd({8, 12}, 30), (DayHours{8, 24}));
  EXPECT_EQ(withStart({8, 12}, -3), (DayHours{0, 12}));
}

TEST(AccessTimesTest, RestrictionsBlockOnlyWhatIsSwitchedOnAndClampTheLimits) {
  AccessEdit edit;
  // With nothing switched on the result is an empty object, without even an empty features key.
  EXPECT_EQ(accessRestrictions(edit), JSONValue::object());
  edit.blockImages = true;
  // One switch on the screen covers two stored flags, generating images and searching for them, so
  // both must be written as false.
  EXPECT_EQ(accessRestrictions(edit), JSONValue::parse(R"({"features": {"imageGenerationAllowed": false, "imageSearchAllowed": false}})"));
  // A fresh edit is needed here; otherwise blockImages from the previous check would add its two
  // flags to the expected result.
  edit = AccessEdit{};
  edit.blockInternet = true;
  edit.sessionLimit = 20;
  EXPECT_EQ(accessRestrictions(edit), JSONValue::parse(R"({"features": {"internetSearchAllowed": false}, "sessionLimit": 20})"));
  // Each pair is the entered limit and the limit sent. Values are held within 1 to 100, so 0 and
  // -5 become 1, 250 becomes 100, and both bounds pass unchanged.
  for (const auto& [given, sent] : std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 1}, {250, 100}, {-5, 1}, {100, 100}, {1, 1}}) {
    AccessEdit limited;
    limited.contextLimit = given;
    EXPECT_EQ(*accessRestrictions(limited).member("contextLimit"), JSONValue(sent)) << given;
  }
}

TEST(AccessTimesTest, RunningAccessEndsAtItsExpiryOrWhenSwitchedOff) {
  const auto now = at("2026-03-14T10:00:00Z");
  // The session has no enabled flag here, and a missing flag does not stop it: an expiry in the
  // future is enough.
  EXPECT_EQ(activeUntil(target("groep", R"({"availability": {"activeSession": {"expiresAt": "2026-03-14T10:10:00Z"}}})"), now),
            std::optional(at("2026-03-14T10:10:00Z")));
  // The same moment stored as a map of epoch seconds must read exactly like the date text above.
  EXPECT_EQ(activeUntil(target("groep", R"({"availability": {"activeSession": {"expiresAt": {"_seconds": 1773483000}}}})"), now),
            std::optional(at("2026-03-14T10:10:00Z")));
  EXPECT_EQ(activeUntil(target("groep", R"({"availability": {"activeSession": {"expiresAt": "2026-03-14T09:59:59Z"}}})"), now),
            std::nullopt);
  // Switching off wins over the expiry, although that is still an hour ahead.
  EXPECT_EQ(activeUntil(target("groep", R"({"availability": {"activeSession": {"enabled": false, "expiresAt": "2026-03-14T11:00:00Z"}}})"), now),
            std::nullopt);
  EXPECT_EQ(activeUntil(target("groep", R"({"availability": {"activeSession": {"expiresAt": "morgen"}}})"), now), std::nullopt);
  // The remaining time is 1:05:09.9, and the fraction is dropped, not rounded up to 1:05:10.
  EXPECT_EQ(expiryCountdown(at("2026-03-14T11:05:09.900Z"), now, "verlopen"), "1:05:09");
  // Exactly at the expiry nothing is left, so the caller's own text appears instead of 0:00:00.
  EXPECT_EQ(expiryCountdown(at("2026-03-14T10:00:00Z"), now, "verlopen"), "verlopen");
  EXPECT_EQ(accessTimeText(at("2026-03-14T09:15:00Z")), "2026-03-14T09:15:00.000Z");
}

TEST(AccessTimesTest, PlannedWindowsAreAllOrNothingMaps) {
  // Windows with the same id are both kept, as the list is not deduplicated. In the next check a
  // single entry that is not a map empties the whole list.
  EXPECT_EQ(plannedWindows(target("groep", R"({"availability": {"plannedWindows": [{"id": "a"}, {"id": "a"}]}})")).size(), 2u);
  EXPECT_TRUE(plannedWindows(target("groep", R"({"availability": {"plannedWindows": [{"id": "a"}, 3]}})")).empty());
  // The presence of the key decides, not its value, so a stored null still counts as an own
  // setting, while features alone does not.
  EXPECT_TRUE(hasOwnAccessSetting(target("groep", R"({"enabled": null})")));
  EXPECT_FALSE(hasOwnAccessSetting(target("groep", R"({"features": {}})")));
}

TEST(AccessTimesTest, WhoMayChangeSettingsAndManageAccess) {
  struct Case {
    const char* claims;
    const char* permission;
    std::vector<std::string> roles;
    bool docent;
    bool edit;
    bool manage;
  };
  // Super and admin claims need no permission record. A badmin always manages access, but edits
  // settings only when tenantRecords or alleRecords is true; eigenRecords, or a bare true for
  // update, is not enough. Without claims, medewerker and the docent flag are both needed to
  // manage access, and leerling with the flag gets nothing.
  const std::vector<Case> cases{
      {R"({"super": true})", nullptr, {}, false, true, true},
      {R"({"badmin": true})", nullptr, {}, false, false, true},
      {R"({"badmin": true})", R"({"tenant": {"limieten": {"update": {"tenantRecords": true}}}})", {}, false, true, true},
      {R"({"badmin": true})", R"({"tenant": {"limieten": {"update": {"tenantRecords": "ja", "alleRecords": true}}}})", {}, false, true, true},
      {R"({"badmin": true})", R"({"tenant": {"limieten": {"update": {"tenantRecords": false, "alleRecords": true}}}})", {}, false, true, true},
      {R"({"badmin": true})", R"({"tenant": {"limieten": {"update": {"eigenRecords": true}}}})", {}, false, false, true},
      {R"({"badmin": true})", R"({"tenant": {"limieten": {"update": true}}})", {}, false, false, true},
      {R"({"super": false, "badmin": true})", R"({})", {}, false, false, true},
      {R"({"admin": true})", nullptr, {}, false, true, true},
      {R"({})", nullptr, {"medewerker"}, true, false, true},
      {R"({})", nullptr, {"medewerker"}, false, false, false},
      {R"({"admin": false})", nullptr, {"leerling"}, true, false, false},
  };
  for (const auto& c : cases) {
    AdminAudience audience;
    audience.claims = JSONValue::parse(c.claims);
    if (c.permission) audience.permission = JSONValue::parse(c.permission);
    const auto rights = accessRights(audience, c.roles, c.docent);
    // The permission is printed as well because many rows share the same badmin claims and could
    // not be told apart by those alone.
    EXPECT_EQ(rights.canEditSettings, c.edit) << c.claims << " " << (c.permission ? c.permission : "");
    EXPECT_EQ(rights.canManageAccess, c.manage) << c.claims;
  }
}

TEST(AccessTimesTest, UseAtAMomentFollowsTheNarrowestAnsweringLevelOnTheTenantsClock) {
  // This is a fragment without outer braces, spliced into the limits record below. Sunday is left
  // out on purpose, and the record names no time zone, so Amsterdam applies.
  const char* weekdays = R"("maandag": {"van": 8, "tot": 16}, "dinsdag": {"van": 8, "tot": 16}, "woensdag": {"van": 8, "tot": 16},
      "donderdag": {"van": 8, "tot": 16}, "vrijdag": {"van": 8, "tot": 16}, "zaterdag": {"van": 0, "tot": 0})";
  const auto limits = std::optional<JSONValue>(
      JSONValue::parse((std::string(R"({"heeftToegangsuren": true, "toegangsuren": {)") + weekdays + "}}").c_str()));
  // An empty policy gives no answer at its level, so with only this one the tenant's weekly hours
  // decide.
  const JSONValue none = JSONValue::object();
  // The Sunday of the spring change and the Sunday of the autumn change
  // in Amsterdam, and ordinary weekdays around them.
  const JSONValue night = JSONValue::parse(R"({"enabled": true, "availability": {"mode": "enabled",
      "toegangsuren": {"zondag": {"van": 2, "tot": 3}, "maandag": {"van": 0, "tot": 1}}}})");
  // Moments are in UTC, and levels run from the widest to the narrowest.
  struct Case {
    const char* moment;
    std::vector<JSONValue> levels;
    bool allowed;
  };
  // An hour counts from van up to but not including tot. In spring the local hour 2 is skipped, so
  // Sunday's window of 2 to 3 never opens; in autumn that hour occurs twice and the window is open
  // both times. In the last two rows enabled false takes effect again once the session expires at
  // 20:30.
  const std::vector<Case> cases{
      {"2026-03-16T06:59:00Z", {none}, false},  // Monday 07:59 in Amsterdam (CET)
      {"2026-03-16T07:00:00Z", {none}, true},   // 08:00
      {"2026-03-16T14:59:00Z", {none}, true},   // 15:59
      {"2026-03-16T15:00:00Z", {none}, false},  // 16:00: the end hour is out
      {"2026-03-30T06:30:00Z", {none}, true},   // Monday 08:30 in summer time (CEST)
      {"2026-03-30T05:30:00Z", {none}, false},  // Monday 07:30 in summer time
      {"2026-03-21T10:00:00Z", {none}, false},  // Saturday 0 to 0
      {"2026-03-22T10:00:00Z", {none}, false},  // Sunday without an entry
      // Spring: 00:59Z is 01:59 CET, 01:00Z jumps to 03:00 CEST.
      {"2026-03-29T00:59:00Z", {none, night}, false},
      {"2026-03-29T01:00:00Z", {none, night}, false},
      // Autumn: 00:30Z is 02:30 CEST, 01:30Z is 02:30 CET again.
      {"2026-10-25T00:30:00Z", {none, night}, true},
      {"2026-10-25T01:30:00Z", {none, night}, true},
      {"2026-10-25T02:00:00Z", {none, night}, false},  // 03:00 CET
      {"2026-03-29T22:30:00Z", {none, night}, true},   // Monday 00:30 CEST
      // A narrower level that gives no answer leaves the wider one.
      {"2026-03-16T10:00:00Z", {none, JSONValue::parse(R"({"enabled": false})"), none}, false},
      {"2026-03-16T20:00:00Z", {none, JSONValue::parse(R"({"availability": {"mode": "enabled"}})"), none}, true},
      {"2026-03-16T10:00:00Z", {none, JSONValue::parse(R"({"availability": {"mode": "enabled"}})"), JSONValue::parse(R"({"availability": {"mode": "disabled"}})")}, false},
      // Running temporary access of the level allows use whatever the answer.
      {"2026-03-16T20:00:00Z",
       {none, JSONValue::parse(R"({"enabled": false, "availability": {"activeSession": {"expiresAt": "2026-03-16T20:30:00Z"}}})")}, true},
      {"2026-03-16T20:31:00Z",
       {none, JSONValue::parse(R"({"enabled": false, "availability": {"activeSession": {"expiresAt": "2026-03-16T20:30:00Z"}}})")}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(aiAccessAllowedAt(limits, c.levels, at(c.moment)), c.allowed) << c.moment;
  // Without weekly hours in the limits record the tenant allows use.
  EXPECT_TRUE(aiAccessAllowedAt(std::nullopt, {none}, at("2026-03-22T03:00:00Z")));
  // The tenant's time zone decides the weekday: Tokyo is already Tuesday.
  const auto tokyo = std::optional<JSONValue>(
      JSONValue::parse(R"({"heeftToegangsuren": true, "timeZone": "Asia/Tokyo", "toegangsuren": {"dinsdag": {"van": 8, "tot": 9}}})"));
  // 23:30 UTC on Monday is 08:30 on Tuesday in Tokyo, nine hours ahead, which falls within 8 to 9.
  EXPECT_TRUE(aiAccessAllowedAt(tokyo, {none}, at("2026-03-16T23:30:00Z")));
  // Here it is 17:30 in Tokyo. The UTC clock reads 08:30 on Tuesday, so this would pass if the
  // hour were taken from UTC instead of the tenant's zone.
  EXPECT_FALSE(aiAccessAllowedAt(tokyo, {none}, at("2026-03-17T08:30:00Z")));
}

}  // namespace
}  // namespace corvane::app::admin
