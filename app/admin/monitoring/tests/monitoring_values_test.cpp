/*
 * These tests pin the rules that shape monitoring requests and turn alert records into text and
 * decisions: access by edition and role, the payload's fixed fields, the strict reading of alert
 * lists, translation keys, allowed status moves, and the check on chat ids. Each test feeds small
 * JSON literals or plain values straight into free functions and compares the results. No service
 * or model is involved and the tests share no state, so they can run in any order.
 */
#include "admin/monitoring/monitoring_values.h"

#include <gtest/gtest.h>

#include "admin/monitoring/alert_conversation.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::monitoring {
namespace {

using core::JSONValue;
using foundation::DesktopBrand;

// Three things decide access together. On the school edition "super", "admin" and "badmin" pass
// without the docent flag, while "medewerker" needs it. The flag alone is not enough, as
// "leerling" with docent set is still refused. The other two editions refuse even "super".
TEST(MonitoringValuesTest, WhoMayMonitor) {
  struct Case {
    DesktopBrand edition;
    std::vector<std::string> roles;
    bool docent;
    bool allowed;
  };
  const Case cases[] = {
      {DesktopBrand::school, {"super"}, false, true},
      {DesktopBrand::school, {"admin"}, false, true},
      {DesktopBrand::school, {"badmin"}, false, true},
      {DesktopBrand::school, {"medewerker", "leerling"}, false, false},
      {DesktopBrand::school, {"medewerker", "leerling"}, true, true},
      {DesktopBrand::school, {"leerling"}, true, false},
      {DesktopBrand::corporate, {"admin", "super"}, true, false},
      {DesktopBrand::public_, {"super"}, false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(canViewMonitoring(c.edition, c.roles, c.docent), c.allowed);
}

TEST(MonitoringValuesTest, EveryRequestCarriesTheTenantAndProduction) {
  // A tenant or env that the caller put in the data is overwritten, while other fields such as
  // alertId survive.
  EXPECT_EQ(monitoringPayload(JSONValue::parse(R"({"alertId": "a", "tenant": "other", "env": "test"})"), "lokaal"),
            JSONValue::parse(R"({"alertId": "a", "tenant": "lokaal", "env": "production"})"));
  // Data that is no object is dropped, and the payload is then just the two fixed fields.
  EXPECT_EQ(monitoringPayload(JSONValue::array(), "lokaal"), JSONValue::parse(R"({"tenant": "lokaal", "env": "production"})"));
}

TEST(MonitoringValuesTest, ListReplies) {
  const std::vector<std::string> ids = [] {
    std::vector<std::string> out;
    // The ids come out as b, a, which is the order of the reply. Sorting by id inside the reader
    // would break this.
    for (const auto& alert : alertRecords(JSONValue::parse(R"({"alerts": [{"id": "b", "v": 1}, {"id": "a"}]})")))
      out.push_back(alert.id);
    return out;
  }();
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(alertRecords(JSONValue::parse(R"({"alerts": []})")).empty());
  // The whole record stays in data, including fields such as v that the reader does not interpret.
  EXPECT_EQ(alertRecords(JSONValue::parse(R"({"alerts": [{"id": "a", "v": 1}]})")).front().data,
            JSONValue::parse(R"({"id": "a", "v": 1})"));
}

// A malformed list fails as a whole: no partial list reaches the screen.
TEST(MonitoringValuesTest, MalformedListRepliesFailWhole) {
  // The later cases start with a good record "a" and break on the second, so a reader that returns
  // what it had so far is caught. The last one repeats an id: two records named "a" are refused
  // even though each is valid alone.
  const char* const replies[] = {
      R"({})",
      R"([])",
      R"({"alerts": 3})",
      R"({"alerts": [{"id": "a"}, 4]})",
      R"({"alerts": [{"id": "a"}, {"id": ""}]})",
      R"({"alerts": [{"id": "a"}, {"id": 5}]})",
      R"({"alerts": [{"id": "a"}, {"name": "x"}]})",
      R"({"alerts": [{"id": "a", "v": 1}, {"id": "a", "v": 2}]})",
  };
  for (const char* reply : replies) {
    try {
      alertRecords(JSONValue::parse(reply));
      // Reached when the call returns instead of throwing. The reply is printed because one loop
      // runs all the cases.
      ADD_FAILURE() << reply;
    } catch (const foundation::FileFailure& failure) {
      EXPECT_EQ(failure.code(), foundation::FileFailureCode::unavailable) << reply;
    }
  }
}

// The words match by exact case, so "Urgent" is unknown. An unknown, non-text or absent severity
// gets rank -1, below "laag" at 0, yet shares the LOW label with it. Rank and label therefore
// can't be derived from each other.
TEST(MonitoringValuesTest, SeverityAndStatusNames) {
  struct Case {
    const char* record;
    std::int64_t rank;
    const char* key;
  };
  const Case cases[] = {
      {R"({"severity": "laag"})", 0, "ADMIN.AI_POLICY.SEVERITY_LOW"},
      {R"({"severity": "middel"})", 1, "ADMIN.AI_POLICY.SEVERITY_MEDIUM"},
      {R"({"severity": "hoog"})", 2, "ADMIN.AI_POLICY.SEVERITY_HIGH"},
      {R"({"severity": "urgent"})", 3, "ADMIN.AI_POLICY.SEVERITY_URGENT"},
      {R"({"severity": "Urgent"})", -1, "ADMIN.AI_POLICY.SEVERITY_LOW"},
      {R"({"severity": 3})", -1, "ADMIN.AI_POLICY.SEVERITY_LOW"},
      {R"({})", -1, "ADMIN.AI_POLICY.SEVERITY_LOW"},
  };
  for (const auto& c : cases) {
    const JSONValue record = JSONValue::parse(c.record);
    EXPECT_EQ(alertSeverityRank(record), c.rank) << c.record;
    // The pointer is null when the record has no severity, so it is tested before the type and the
    // value.
    const JSONValue* severity = record.member("severity");
    EXPECT_EQ(alertSeverityKey(severity && severity->isString() ? *severity->stringValue() : ""), c.key) << c.record;
  }
  EXPECT_EQ(alertStatusKey(""), "");
  // The status word is put in capitals behind a fixed prefix, while an empty status gives an empty
  // key instead of a bare prefix.
  EXPECT_EQ(alertStatusKey("gezien"), "ADMIN.AI_ALERTS.STATUS.GEZIEN");
  EXPECT_EQ(alertStatusKey("in_behandeling"), "ADMIN.AI_ALERTS.STATUS.IN_BEHANDELING");
}

TEST(MonitoringValuesTest, BulkMovesHoldForEverySelectedAlert) {
  // One alert is open and the other already handled, so a target must suit both starting points to
  // pass.
  const std::vector<AlertRecord> mixed{{"a", JSONValue::parse(R"({"status": "open"})")}, {"b", JSONValue::parse(R"({"status": "afgehandeld"})")}};
  struct Case {
    const char* status;
    bool allowed;
  };
  // "afgehandeld" passes although b already has that status, so staying put counts as allowed.
  // "open" fails because of b: a is open already, and the last check below shows that open to open
  // is accepted.
  const Case cases[] = {{"in_behandeling", true}, {"afgehandeld", true}, {"open", false}, {"gezien", false},
                        {"vals_positief", false}};
  for (const auto& c : cases) EXPECT_EQ(alertsTransitionAllowed(mixed, c.status), c.allowed) << c.status;
  // With no alerts selected there is nothing to object, so the answer is true. A caller that needs
  // a selection has to check for one itself.
  EXPECT_TRUE(alertsTransitionAllowed({}, "open"));
  // An alert without a status blocks the move.
  EXPECT_FALSE(alertsTransitionAllowed({{"c", JSONValue::parse("{}")}}, "gezien"));
  EXPECT_TRUE(alertsTransitionAllowed({{"a", JSONValue::parse(R"({"status": "open"})")}}, "open"));
}

TEST(MonitoringValuesTest, DetailFacts) {
  // The cell leaves out a missing half together with the slash, while the detail text puts a dash
  // for each missing half and so keeps its shape. In the detail text a name wins over an id, and
  // the id stands in when there is no name.
  EXPECT_EQ(alertScopeCell(JSONValue::parse(R"({"schoolName": "De Es", "groepName": "3B"})")), "De Es / 3B");
  EXPECT_EQ(alertScopeCell(JSONValue::parse(R"({"groepName": "3B"})")), "3B");
  EXPECT_EQ(alertScopeDetail(JSONValue::parse(R"({})")), "\u2014 / \u2014");
  EXPECT_EQ(alertScopeDetail(JSONValue::parse(R"({"schoolId": "s1", "groepName": "3B", "groepId": "g"})")), "s1 / 3B");
  EXPECT_EQ(alertUser(JSONValue::parse(R"({"userEmail": "", "uid": "u1"})")), "u1");
  EXPECT_EQ(alertUser(JSONValue::parse(R"({"userEmail": "a@b.nl", "uid": "u1"})")), "a@b.nl");
  EXPECT_EQ(alertMatches(JSONValue::parse(R"({"matchedKeywords": ["pesten", "bang"]})")), "pesten, bang");
  EXPECT_EQ(alertMatches(JSONValue::parse(R"({"matchedKeywords": [1, 2]})")), "");
  // The caller passes the percentage already formatted. The text is added when the record has a
  // confidence and ignored otherwise, which is why "x" never shows up in the results below.
  EXPECT_EQ(alertAnalysis(JSONValue::parse(R"({"analysis": {"reason": "Dreiging", "confidence": 0.87}})"), "87 %"), "Dreiging (87 %)");
  // Without a reason the space before the bracket stays.
  EXPECT_EQ(alertAnalysis(JSONValue::parse(R"({"analysis": {"confidence": 0.5}})"), "50 %"), " (50 %)");
  EXPECT_EQ(alertAnalysis(JSONValue::parse(R"({"analysis": {"reason": "Dreiging"}})"), "x"), "Dreiging");
  EXPECT_EQ(alertAnalysis(JSONValue::parse(R"({"analysis": "Dreiging"})"), "x"), "");
}

TEST(MonitoringValuesTest, ChatIDs) {
  // 128 characters is the longest accepted id, and 129 is refused below. The characters that
  // separate path parts or words, such as slash, dot and space, are refused too.
  EXPECT_TRUE(isAlertChatID(std::string(128, 'a')));
  EXPECT_TRUE(isAlertChatID("chat_1-B"));
  for (const std::string& bad : {std::string(129, 'a'), std::string(), std::string("a/b"), std::string("a.b"),
                                std::string("a b"), std::string("..")})
    EXPECT_FALSE(isAlertChatID(bad)) << bad;
}

}  // namespace
}  // namespace corvane::app::monitoring
