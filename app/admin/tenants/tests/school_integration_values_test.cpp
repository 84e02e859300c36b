// The rules of a school's link to Somtoday or eduV: which callables exist
// and how long they may take, the form's starting values, the discovered
// choices, how runs and changes read, and what the tenant editor shows of
// a stored key.
#include <gtest/gtest.h>

#include "admin/tenants/school_integration_values.h"
#include "admin/tenants/tenant_editor_values.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// runSummary takes document data, not JSON, so the literals in ARunsSummary are parsed and
// converted here. JSON has no timestamp type: the case that needs a real one builds its
// DocumentData by hand.
DocumentData run(const char* json) { return backend::documentDataFromJSON(JSONValue::parse(json)); }

TEST(SchoolIntegrationValuesTest, TheCallablesAndTheirTimeOuts) {
  // Pins the size of the list, so a callable added or dropped fails here until the number follows.
  // The cases below name only five of the ten.
  ASSERT_EQ(schoolSyncFunctions().size(), 10u);
  struct Case { const char* name; bool known; double timeout; };
  // The last two names are outside the list and still get a time-out, so schoolSyncTimeout is no
  // check of the name; isSchoolSyncFunction is. Of those two, manualSomtodaySyncAll gets the 600
  // of the manual runs and deleteSchool the 120 of the other calls.
  const Case cases[] = {
      {"manualEduVSync", true, 600}, {"manualSomtodaySync", true, 600}, {"getEduVState", true, 120},
      {"getSomtodaySyncChanges", true, 120}, {"fetchSomtodayVestigingen", true, 120},
      {"deleteSchool", false, 120}, {"manualSomtodaySyncAll", false, 600},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isSchoolSyncFunction(c.name), c.known) << c.name;
    EXPECT_EQ(schoolSyncTimeout(c.name), c.timeout) << c.name;
  }
}

TEST(SchoolIntegrationValuesTest, TheFormStartsFromWhatIsStored) {
  // eduV without a partner, and with one that has no environment.
  EXPECT_EQ(eduVDefaultConfig(JSONValue::array()).jsonString(),
            R"({"enabled":false,"environment":"test","filterByOrgId":true,"orgId":"","orgIdType":"DD_ID","partner":"magister"})");
  // A partner's own environment replaces the "test" that the form starts from when there is no
  // partner.
  EXPECT_EQ(eduVDefaultConfig(JSONValue::parse(R"([{"id": "p1", "environment": "production"}])")).string("environment"),
            std::optional<std::string>("production"));
  // The stored link keeps its six keys only; it locks the form.
  const JSONValue state = JSONValue::parse(
      R"({"connection": {"config": {"enabled": true, "partner": "p1", "secret": "x", "orgId": "o"}, "currentRunId": "r1"}})");
  ASSERT_TRUE(storedEduVConfig(state));
  // Besides dropping "secret", this adds nothing: environment, filterByOrgId and orgIdType are
  // absent from the stored link and stay absent, where eduVDefaultConfig would fill them in.
  EXPECT_EQ(eduVConfigKeys(*storedEduVConfig(state)).jsonString(), R"({"enabled":true,"orgId":"o","partner":"p1"})");
  EXPECT_TRUE(isEduVConnectionLocked(state));
  EXPECT_TRUE(isEduVRunActive(state));
  EXPECT_FALSE(storedEduVConfig(JSONValue::parse(R"({"connection": {"config": null}})")));
  // The lock follows the presence of the "config" key, not its value. A null config gives no
  // stored link to show, yet it locks the form; only a connection without the key leaves it open.
  EXPECT_TRUE(isEduVConnectionLocked(JSONValue::parse(R"({"connection": {"config": null}})")));
  EXPECT_FALSE(isEduVConnectionLocked(JSONValue::parse(R"({"connection": {}})")));
  // A run id counts only as text, so the number 4 does not make a run active.
  EXPECT_FALSE(isEduVRunActive(JSONValue::parse(R"({"connection": {"currentRunId": 4}})")));
  // Somtoday from the school record.
  EXPECT_EQ(somtodayFormConfig(JSONValue::object()).jsonString(),
            R"({"enabled":false,"environment":"acceptatie","organizationUuid":"","vestigingUuid":""})");
  // The backend's syncInProgressBy stays out of the form, and the identifiers missing from the
  // record come back as empty text, so the form has its four keys whatever is stored.
  EXPECT_EQ(somtodayFormConfig(JSONValue::parse(R"({"somtodayConfig": {"enabled": true, "environment": "test",
                                                 "syncInProgressBy": "u"}})")).jsonString(),
            R"({"enabled":true,"environment":"test","organizationUuid":"","vestigingUuid":""})");
  // eduV runs need a text id.
  const auto runs = eduVRuns(JSONValue::parse(R"({"runs": [{"id": "a"}, {"id": 3}, {"status": "x"}, {"id": "b"}]})"));
  // Four entries go in; the numeric id and the missing one fall out. The others keep their order,
  // so "b" moves from fourth to second place.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].id, "b");
}

TEST(SchoolIntegrationValuesTest, DiscoveredSchoolsBecomeChoices) {
  const auto somtoday = somtodayChoices(JSONValue::parse(R"({"vestigingen": [
      {"uuid": "u1", "naam": "Noord"}, {"uuid": "u1", "naam": "Dubbel"}, {"uuid": "u2"}, {"uuid": 7, "naam": "Getal"}]})"));
  // The second u1 is dropped and the first name kept, u2 has no name and shows its uuid instead,
  // and the numeric uuid 7 is skipped: four entries become two choices.
  ASSERT_EQ(somtoday.size(), 2u);
  EXPECT_EQ(somtoday[0], (AdminSchool{"u1", "Noord"}));
  EXPECT_EQ(somtoday[1], (AdminSchool{"u2", "u2"}));
  // A text where the list should be gives no choices instead of an exception.
  EXPECT_TRUE(somtodayChoices(JSONValue::parse(R"({"vestigingen": "none"})")).empty());

  // The map goes in with a leftover from an earlier discovery, to show that eduVChoices replaces
  // its content and does not add to it.
  std::map<std::string, std::string> types{{"old", "V_ID"}};
  const auto eduV = eduVChoices(JSONValue::parse(R"({"schools": [
      {"name": "Lyceum", "organizationalUnits": [
        {"name": "Havo", "identifiers": {"digideliveryid": "d1", "branchcode": "b1"}},
        {"name": "Vwo", "identifiers": {"branchcode": "b2"}},
        {"name": "Leeg", "identifiers": {"digideliveryid": "", "branchcode": "b3"}},
        {"name": "Geen"}]},
      {"name": "Tweede", "organizationalUnits": [{"name": "Zelfde", "identifiers": {"digideliveryid": "d1"}}]}]})"),
                                types);
  // Havo has both identifiers and takes digideliveryid d1; Vwo has only a branch code and takes
  // b2. Leeg's digideliveryid is present but empty, and it is dropped without falling back to b3.
  // Geen has no identifiers, and Zelfde repeats d1 under another school, so the first label stays.
  ASSERT_EQ(eduV.size(), 2u);
  EXPECT_EQ(eduV[0], (AdminSchool{"d1", "Lyceum \u00B7 Havo"}));
  EXPECT_EQ(eduV[1], (AdminSchool{"b2", "Lyceum \u00B7 Vwo"}));
  // The type records which identifier supplied the id: DD_ID for a digideliveryid, V_ID for a
  // branchcode. The entry "old" is gone.
  EXPECT_EQ(types, (std::map<std::string, std::string>{{"b2", "V_ID"}, {"d1", "DD_ID"}}));
}

TEST(SchoolIntegrationValuesTest, ConfirmedActionsAndTheirCallables) {
  struct Case { const char* pending; std::optional<std::string> callable; };
  // Saving the Somtoday settings is the one action here without a callable: saveSomtodaySettings
  // writes them to the school record itself. A caller must therefore handle nullopt and not take
  // it for an unknown action.
  const Case cases[] = {
      {"EDUV.SAVE", "saveEduVConfig"}, {"SOMTODAY.CONFIG.SAVE", std::nullopt}, {"EDUV.SYNC", "manualEduVSync"},
      {"EDUV.STOP", "cancelEduVSync"}, {"SOMTODAY.SYNC_NOW", "manualSomtodaySync"},
      {"SOMTODAY.STATUS.CANCEL_SYNC", "cancelSomtodaySync"},
  };
  for (const auto& c : cases) EXPECT_EQ(callableForAction(c.pending), c.callable) << c.pending;
}

TEST(SchoolIntegrationValuesTest, StoredValuesAsText) {
  const JSONValue map = JSONValue::parse(R"({"b": 2, "a": 1})");
  const JSONValue list = JSONValue::parse(R"(["x", null])");
  const JSONValue text("tekst");
  const JSONValue number(2.5);
  const JSONValue flag(true);
  const JSONValue null;
  // A missing member (null pointer) and a stored JSON null read the same, as a dash.
  EXPECT_EQ(displayValue(nullptr), "\u2014");
  EXPECT_EQ(displayValue(&null), "\u2014");
  // Maps are written with sorted keys, so the text does not depend on the order in which they were
  // stored: b before a goes in, a before b comes out.
  EXPECT_EQ(displayValue(&map), R"({"a":1,"b":2})");
  EXPECT_EQ(displayValue(&list), R"(["x",null])");
  // Text is shown bare, without the quotes it would have as JSON.
  EXPECT_EQ(displayValue(&text), "tekst");
  EXPECT_EQ(displayValue(&number), "2.5");
  EXPECT_EQ(displayValue(&flag), "true");
}

TEST(SchoolIntegrationValuesTest, ARunsSummary) {
  // Somtoday: status upper-cased, "never" without one; the phase of the
  // progress first; statistics by key, counts not shown.
  auto somtoday = runSummary(run(R"({"status": "running", "phase": "top", "progress": {"phase": "students"},
                                     "counts": {"created": 1}, "stats": {"z": 1, "a": {"k": 2}}, "error": "kapot"})"),
                             false);
  EXPECT_EQ(somtoday.statusKey, "SOMTODAY.STATUS.RUNNING");
  EXPECT_EQ(somtoday.phaseKey, std::optional<std::string>("SOMTODAY.PHASES.STUDENTS"));
  EXPECT_EQ(somtoday.error, std::optional<std::string>("kapot"));
  EXPECT_TRUE(somtoday.counts.empty());
  ASSERT_EQ(somtoday.stats.size(), 2u);
  // A statistic that is itself a map is shown as JSON text; the entries are ordered by key, so "a"
  // comes before "z" although it was given second.
  EXPECT_EQ(somtoday.stats[0], (std::pair<std::string, std::string>{"a", R"({"k":2})"}));
  // A status that is no text counts as no status at all.
  EXPECT_EQ(runSummary(run(R"({"status": 3})"), false).statusKey, "SOMTODAY.STATUS.NEVER");
  // eduV: status unchanged, "queued" without one; five counts, missing as
  // a dash, and then no statistics.
  auto eduV = runSummary(run(R"({"status": "running", "phase": "groups", "counts": {"created": 4, "extra": 1},
                                 "stats": {"a": 1}, "startedAt": "2026-05-01T10:00:00.123Z"})"),
                         true);
  EXPECT_EQ(eduV.statusKey, "EDUV.STATUS.running");
  EXPECT_EQ(eduV.phaseKey, std::optional<std::string>("EDUV.PHASE.groups"));
  // The rows are fixed and not taken from the input: "created" fills the first, "extra" gets no
  // row, and the four counts not given are dashes.
  ASSERT_EQ(eduV.counts.size(), 5u);
  EXPECT_EQ(eduV.counts[0], (std::pair<std::string, std::string>{"EDUV.CREATED", "4"}));
  EXPECT_EQ(eduV.counts[4], (std::pair<std::string, std::string>{"EDUV.SKIPPED", "\u2014"}));
  EXPECT_TRUE(eduV.stats.empty());
  ASSERT_TRUE(eduV.startedAt);
  EXPECT_EQ(runSummary(run(R"({})"), true).statusKey, "EDUV.STATUS.queued");
  // Start times are accepted with or without a fraction of a second, but a bare date is not a time
  // and leaves startedAt empty.
  EXPECT_TRUE(runSummary(run(R"({"startedAt": "2026-05-01T10:00:00Z"})"), true).startedAt);
  EXPECT_FALSE(runSummary(run(R"({"startedAt": "2026-05-01"})"), true).startedAt);
  DocumentData stamped{{"startTime", DocumentValue(backend::Timestamp{1700000000, 0})}};
  // Somtoday's start is a real timestamp under startTime, where eduV sends ISO text under
  // startedAt.
  EXPECT_EQ(runSummary(stamped, false).startTime->seconds, 1700000000);
}

TEST(SchoolIntegrationValuesTest, AChangesRow) {
  const JSONValue change = JSONValue::parse(R"({"recordId": "r1", "velmoraId": "v", "action": "update",
      "changedFields": [{"field": "naam", "before": null, "after": {"y": 2, "x": 1}}, {"after": "b"}],
      "fields": [{"field": "eduV"}]})");
  const auto somtoday = changeRow(change, false);
  // The recordId names the row here, although a velmoraId is present too.
  EXPECT_EQ(somtoday.name, "r1");
  EXPECT_EQ(somtoday.action, "update");
  ASSERT_EQ(somtoday.fields.size(), 2u);
  EXPECT_EQ(somtoday.fields[0], "naam: \u2014 \u2192 {\"x\":1,\"y\":2}");
  // An entry without a field name or an old value is kept: nothing stands before the colon, and
  // the missing "before" reads as a dash, just like the null one above.
  EXPECT_EQ(somtoday.fields[1], ": \u2014 \u2192 b");
  const auto eduV = changeRow(change, true);
  // The flag picks the list: eduV reads "fields" with its one entry, Somtoday "changedFields" with
  // its two.
  ASSERT_EQ(eduV.fields.size(), 1u);
  EXPECT_EQ(changeRow(JSONValue::object(), true).name, "");
}

TEST(SchoolIntegrationValuesTest, AStoredKeyShowsOnlyAsItsMask) {
  EXPECT_EQ(maskedSecret(""), "");
  // A short key shows dots only, since four of its five characters would give nearly all of it
  // away. A longer one shows its last four after the same four dots, so the mask does not tell the
  // key's length.
  EXPECT_EQ(maskedSecret("short"), "\u2022\u2022\u2022\u2022");
  EXPECT_EQ(maskedSecret("sk-proj-abcdef123456"), "\u2022\u2022\u2022\u20223456");
  EXPECT_TRUE(canRotateOpenAIKey(JSONValue::parse(R"({"openAiProjectId": "proj_1"})")));
  // Rotation needs a project id that is text and not empty; an empty one, a number and a missing
  // one all rule it out.
  EXPECT_FALSE(canRotateOpenAIKey(JSONValue::parse(R"({"openAiProjectId": ""})")));
  EXPECT_FALSE(canRotateOpenAIKey(JSONValue::parse(R"({"openAiProjectId": 5})")));
  EXPECT_FALSE(canRotateOpenAIKey(JSONValue::object()));
}

}  // namespace
}  // namespace corvane::app::admin
