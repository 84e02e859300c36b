// The backend calls of the AI policy administration, on both backends:
// the access actions of a policy level and the monitoring functions, each
// stamped with the tenant over what the caller sent and refused before any
// call for a name outside its list; and a policy save that leaves the
// backend's own times inside the policy as times.

#include <gtest/gtest.h>

#include <mutex>

#include "admin/policy/ai_policy_operations.h"
#include "admin/monitoring/monitoring_calls.h"
#include "admin_fixture.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// Scripted functions take the place of the backend's. Each handler adds the request it received to
// one shared list, and the tests read that list to see what was sent and, from its unchanged size,
// that a refused call never left.
class PolicyCallablesTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
  }

  // Records each call of `name` and answers `answer`.
  void script(const std::string& name, JSONValue answer = JSONValue::object()) {
    // The name and the answer are captured by value, because the handler is called after script()
    // has returned. The lock guards the list in case the handler runs on another thread than the
    // test.
    registerCallable(name, [this, name, answer](const JSONValue& data) {
      std::lock_guard guard(lock);
      calls.emplace_back(name, data);
      return answer;
    });
  }
  // Returns a copy made under the lock, so a test can inspect it while handlers may still add
  // calls.
  std::vector<std::pair<std::string, JSONValue>> sent() {
    std::lock_guard guard(lock);
    return calls;
  }

  // The type "groep" and the id "g9" must come back in the request as targetType and targetId.
  static NativeAiPolicyTarget group() { return {"groep", "g9", "Groep 9", JSONValue::object()}; }

  std::mutex lock;
  std::vector<std::pair<std::string, JSONValue>> calls;
};

TEST_P(PolicyCallablesTest, AnAccessActionGoesWithTheLevelAndTheTenantOverThePayload) {
  script("manageAiAccess");
  auto model = makeModel({"admin"});
  // The payload carries an action and a target id of its own that contradict the arguments. Both
  // must lose, while durationMinutes, which the call does not set itself, passes through.
  ASSERT_TRUE(manageAiAccess(*model, group(), "start",
                             JSONValue::parse(R"({"durationMinutes": 45, "action": "pause", "targetId": "other"})")));
  EXPECT_FALSE(model->busy());
  EXPECT_EQ(model->notice(), model->adminText("ADMIN.AI_POLICY.SAVED"));
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].second, JSONValue::parse(R"({"durationMinutes": 45, "action": "start", "targetId": "g9",
                                                   "targetType": "groep", "tenantId": "schoola"})"));

  // Another action, or a busy model: false, nothing sent, no message.
  EXPECT_FALSE(manageAiAccess(*model, group(), "pause", JSONValue::object()));
  // "stop" is an accepted action, as the call further down shows, so here only the claimed busy
  // flag can be the reason for the refusal.
  ASSERT_TRUE(model->claimBusy());
  EXPECT_FALSE(manageAiAccess(*model, group(), "stop", JSONValue::object()));
  // Released again, or the next call would be refused for being busy and never reach the backend.
  model->setBusy(false);
  EXPECT_EQ(sent().size(), 1u);

  // A refusal of the backend becomes the model's error.
  registerCallable("manageAiAccess", [](const JSONValue&) -> JSONValue {
    throw backend::BackendError(backend::BackendErrorCode::permissionDenied, "Geen toegang tot deze groep");
  });
  EXPECT_FALSE(manageAiAccess(*model, group(), "stop", JSONValue::object()));
  EXPECT_TRUE(model->error().has_value());
  // The notice of the earlier successful start must be gone, so that success and error do not show
  // together.
  EXPECT_EQ(model->notice(), std::nullopt);
  EXPECT_FALSE(model->busy());
}

TEST_P(PolicyCallablesTest, AMonitoringFunctionIsStampedWithTheTenantAndMustAnswerAMap) {
  script("listAiAlerts", JSONValue::parse(R"({"alerts": []})"));
  script("listWeeklyAiReports", JSONValue::parse(R"([{"id": "r1"}])"));
  auto model = makeModel({"admin"});
  // The caller's tenant "other" and environment "test" are overwritten with "schoola" and
  // "production"; only the limit is the caller's.
  EXPECT_EQ(callMonitoringFunction(*model, "listAiAlerts", JSONValue::parse(R"({"tenant": "other", "env": "test", "limit": 5})")),
            JSONValue::parse(R"({"alerts": []})"));
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].second, JSONValue::parse(R"({"tenant": "schoola", "env": "production", "limit": 5})"));

  // A name one letter short is refused before anything is sent.
  EXPECT_THROW(callMonitoringFunction(*model, "listAiAlert", JSONValue::object()), foundation::FileFailure);
  EXPECT_EQ(sent().size(), 1u);
  // A list is no answer.
  EXPECT_THROW(callMonitoringFunction(*model, "listWeeklyAiReports", JSONValue::object()), foundation::FileFailure);
  // The count went from 1 to 2: this function was called and its answer refused afterwards, unlike
  // the misspelt name, which was never sent.
  EXPECT_EQ(sent().size(), 2u);
}

TEST_P(PolicyCallablesTest, ATeacherReachesTheMonitoringFunctionsOutsideTheCentralTenantOnly) {
  script("getAiAlert", JSONValue::parse(R"({"alert": {"id": "a1"}})"));
  session::SchoolSession teacher;
  teacher.profile = DocumentData{{"id", DocumentValue("m-ann")}, {"isDocent", DocumentValue(true)}};
  auto model = makeModel({"medewerker"}, kTenant, kAuthTenant, teacher);
  // Confirms that this model may not open the administration, so the call below succeeds on the
  // teacher's profile and not on an administrator's role.
  ASSERT_FALSE(model->canOpen());
  EXPECT_NO_THROW(callMonitoringFunction(*model, "getAiAlert", JSONValue::parse(R"({"alertId": "a1"})")));
  auto central = makeModel({"medewerker"}, "default", kAuthTenant, teacher);
  // The same teacher in the central tenant is refused with another exception type than an unknown
  // name gives, and before sending: the count stays at the one call made above.
  EXPECT_THROW(callMonitoringFunction(*central, "getAiAlert", JSONValue::object()), AccountLoadFailure);
  EXPECT_EQ(sent().size(), 1u);
}

TEST_P(PolicyCallablesTest, APolicySaveKeepsTheBackendsAccessTimesAsTimes) {
  const backend::Timestamp ends{1893456000, 0};
  // The group already holds a running session whose end is a real timestamp, not a text. It
  // belongs to school s1, the one selected in the model below.
  put(tenantDb(), "groepen/g9",
      {{"naam", DocumentValue("Groep 9")}, {"school", ref(kTenant, "scholen/s1")},
       {"aiPolicy", DocumentValue(DocumentData{
                        {"availability", DocumentValue(DocumentData{{"activeSession",
                                                                     DocumentValue(DocumentData{
                                                                         {"enabled", DocumentValue(true)},
                                                                         {"expiresAt", DocumentValue(ends)}})}})}})},
       {"_fl_meta_", DocumentValue(cmsMeta("groepen"))}});
  auto model = makeModel({"super"});
  model->setSchools({{"s1", "Noord"}});
  model->setSchoolID("s1");
  model->setLoaded(true);
  NativeAiPolicyTarget target;
  for (const auto& candidate : loadAiPolicyTargets(*model))
    if (candidate.id() == "groep:g9") target = candidate;
  // Stops the test if the loop found no such group; the target would then still be the empty one
  // it started as.
  ASSERT_EQ(target.sourceID, "g9");
  // Only outputLimit is edited. The session's end travels along inside the policy, where a save
  // could easily turn it into a text.
  AiPolicy policy = target.normalizedPolicy();
  policy["outputLimit"] = 300;
  ASSERT_TRUE(saveAiPolicy(*model, target, policy)) << model->error().value_or("");
  const auto stored = read(tenantDb(), "groepen/g9");
  ASSERT_TRUE(stored.has_value());
  const auto* expires = backend::storedField(*stored, backend::FieldPath("aiPolicy.availability.activeSession.expiresAt"));
  // storedField gives a pointer, checked here before it is followed: a save that dropped the
  // session should fail the test, not crash it.
  ASSERT_NE(expires, nullptr);
  EXPECT_EQ(expires->timestampValue(), std::optional<backend::Timestamp>(ends));
  // The edit itself must have arrived too; otherwise a save that wrote nothing would also leave
  // the time intact.
  EXPECT_EQ(backend::storedField(*stored, backend::FieldPath("aiPolicy.outputLimit"))->toJSON(), JSONValue(300));
}

INSTANTIATE_TEST_SUITE_P(Backends, PolicyCallablesTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
