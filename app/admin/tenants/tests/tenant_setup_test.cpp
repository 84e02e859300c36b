// The setup run's state as the wizard reads it: decoding, the state of each
// step, what may run, the inputs a step needs and sends, and when an
// uncertain operation may be recovered or released.

#include <gtest/gtest.h>

#include "admin/tenants/tenant_setup.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Parses and decodes one state for the tests below. A failed decode is recorded with its JSON but
// does not stop the test: the caller then goes on with a default-constructed setup, so
// expectations that fail after it may only be consequences of that first failure.
NativeTenantSetup setupOf(const std::string& json) {
  auto setup = decodeTenantSetup(JSONValue::parse(json));
  EXPECT_TRUE(setup) << json;
  return setup.value_or(NativeTenantSetup{});
}

// Each bad record breaks one condition: no id, an empty revision, no steps, a step that is not a
// map, no operations, and an operation that is not a map. One bad entry rejects the whole state
// instead of being dropped, unlike the schools further down.
TEST(TenantSetup, OnlyAWholeStateDecodes) {
  for (const char* bad : {R"({"revision": "1", "steps": [], "operations": {}})",
                          R"({"id": "k1", "revision": "", "steps": [], "operations": {}})",
                          R"({"id": "k1", "revision": "1", "operations": {}})",
                          R"({"id": "k1", "revision": "1", "steps": [1], "operations": {}})",
                          R"({"id": "k1", "revision": "1", "steps": []})",
                          R"({"id": "k1", "revision": "1", "steps": [], "operations": {"a": 1}})"})
    EXPECT_FALSE(decodeTenantSetup(JSONValue::parse(bad))) << bad;
  // An absent school list and an empty one must stay distinguishable: both hold no schools, but
  // only the second counts as a loaded catalogue.
  const auto none = setupOf(R"({"id": "k1", "revision": "1", "steps": [], "operations": {}})");
  EXPECT_FALSE(none.catalogueLoaded);
  const auto empty = setupOf(R"({"id": "k1", "revision": "1", "steps": [], "operations": {}, "schools": []})");
  EXPECT_TRUE(empty.catalogueLoaded);
  const auto schools = setupOf(R"({"id": "k1", "revision": "1", "steps": [], "operations": {}, "schools": [
      {"duoSchoolKey": "11AA01", "vestigingsNaam": "De Wilg"},
      {"duoSchoolKey": "11AA02", "vestigingsNaam": ""},
      {"duoSchoolKey": "11AA03", "vestigingsNaam": "De Es", "plaats": "Ede"}]})");
  // The entry with an empty name is left out, so three stored schools become two and "De Es" moves
  // up to index 1. ASSERT is needed here because the next lines index into the list.
  ASSERT_EQ(schools.schools.size(), 2u);
  // The first record has no "plaats", which decodes to an empty text and does not cost the school
  // its place in the list.
  EXPECT_EQ(schools.schools[0], (NativeSetupSchool{"11AA01", "De Wilg", ""}));
  EXPECT_EQ(schools.schools[1].place, "Ede");
}

TEST(TenantSetup, StepStatesAndWhatMayRun) {
  // Nothing done yet: only the first step runs.
  const auto fresh = setupOf(R"({"id": "k1", "revision": "1", "steps": [], "operations": {}})");
  // Comparing every step with the one expected name also catches a later step that opens too
  // early, not just a first step that stays shut.
  for (const auto& step : tenantSetupSteps()) EXPECT_EQ(canRunStep(fresh, step), step == "create-auth") << step;

  // The server's log completes a step without an operation record; an
  // operation that runs stops every other step; a failed operation is
  // never run again from here.
  const auto state = setupOf(R"({"id": "k1", "revision": "4", "steps": [
      {"stepId": "create-auth-tenant", "status": "complete", "data": {"authTenantId": "T-1", "projectId": 5}},
      {"stepId": "add-login-providers", "status": "complete"}],
    "operations": {"database": {"status": "failed", "input": {"databaseId": "noord"}}}})");
  // The log and the wizard name steps differently: "create-auth-tenant" in the log completes
  // "create-auth" here, as "add-database" completes "database" below. A step id that loses this
  // mapping would look as if it had never run.
  EXPECT_TRUE(isStepComplete(state, "create-auth"));
  EXPECT_EQ(stepResultValues(state, "create-auth"), std::vector<std::string>{"T-1"});  // a number is skipped
  EXPECT_FALSE(canRunStep(state, "database"));
  // A failed operation counts as uncertain just as a running one does, so the way on is through
  // recovery or release, not through a new run.
  EXPECT_TRUE(isStepUncertain(state, "database"));
  EXPECT_FALSE(canRunStep(state, "config-confirmed"));  // needs the database

  const auto running = setupOf(R"({"id": "k1", "revision": "5", "steps": [
      {"stepId": "copy-demo-data", "status": "complete"}, {"stepId": "create-tenant", "status": "complete"}],
    "operations": {"openai": {"status": "running"}, "anthropic": {"status": "complete", "keyConfigured": false,
                   "result": {"projectId": "p-1", "tenantId": "t-1"}}}})");
  EXPECT_FALSE(canRunStep(running, "register-api"));
  EXPECT_TRUE(isStepUncertain(running, "openai"));
  // The tenant id comes before the project id, which is neither the order written in the record
  // nor alphabetical order by key; the function sets the order itself.
  EXPECT_EQ(stepResultValues(running, "anthropic"), (std::vector<std::string>{"t-1", "p-1"}));
  // Once nothing runs, the steps after the tenant open up together, the
  // board only after its link.
  const auto opened = setupOf(R"({"id": "k1", "revision": "6", "steps": [
      {"stepId": "copy-demo-data", "status": "complete"}, {"stepId": "create-tenant", "status": "complete"}],
    "operations": {}})");
  for (const char* step : {"board-link", "openai", "anthropic", "register-api"}) EXPECT_TRUE(canRunStep(opened, step)) << step;
  EXPECT_FALSE(canRunStep(opened, "board"));
  // An operation that says running while the log says complete is complete.
  const auto both = setupOf(R"({"id": "k1", "revision": "7", "steps": [{"stepId": "add-database", "status": "complete"}],
    "operations": {"database": {"status": "running"}}})");
  // The log wins over the operation record, and it clears the uncertainty too; otherwise a
  // finished step would still ask to be recovered.
  EXPECT_TRUE(isStepComplete(both, "database"));
  EXPECT_FALSE(isStepUncertain(both, "database"));
  EXPECT_EQ(setupStepTitleKey("register-api"), "BEWERK_OMGEVING.API_SLEUTELS.TITLE");
  EXPECT_EQ(setupStepTitleKey("config-confirmed"), "NATIVE_SETUP.CONFIG");
}

TEST(TenantSetup, EachStepsInputsAreCheckedBeforeTheyAreSent) {
  // A row fills only the fields it is about, and the rest keep their defaults. That is why a row
  // with an empty fill tests the untouched form.
  struct Case {
    const char* step;
    std::function<void(TenantSetupInputs&)> fill;
    bool valid;
  };
  // Must be declared before the table and outlive it, since two of the rows capture it by
  // reference.
  const std::string hundred(100, 'a');
  // Most rows sit on either side of a limit. A display name is measured without its outer spaces:
  // "  ab  " counts as 2 and fails, " abc " counts as 3 and passes, and 100 letters pass where 101
  // fail. A database id gets no such trimming, so " abcd" fails; 4 and 63 characters pass, 3 and
  // 64 do not. A board number may have ten digits but not eleven.
  const Case cases[] = {
      {"create-auth", [](TenantSetupInputs& i) { i.displayName = "  ab  "; }, false},
      {"create-auth", [](TenantSetupInputs& i) { i.displayName = " abc "; }, true},
      {"create-auth", [&](TenantSetupInputs& i) { i.displayName = hundred; }, true},
      {"create-auth", [&](TenantSetupInputs& i) { i.displayName = hundred + "a"; }, false},
      {"providers", [](TenantSetupInputs&) {}, false},
      {"providers", [](TenantSetupInputs& i) { i.anonymous = true; }, true},
      {"database", [](TenantSetupInputs& i) { i.databaseID = "abc"; }, false},
      {"database", [](TenantSetupInputs& i) { i.databaseID = "abcd"; }, true},
      {"database", [](TenantSetupInputs& i) { i.databaseID = "a" + std::string(62, 'b'); }, true},
      {"database", [](TenantSetupInputs& i) { i.databaseID = "a" + std::string(63, 'b'); }, false},
      {"database", [](TenantSetupInputs& i) { i.databaseID = "Abcd"; }, false},
      {"database", [](TenantSetupInputs& i) { i.databaseID = "1bcd"; }, false},
      {"database", [](TenantSetupInputs& i) { i.databaseID = "abc-"; }, false},
      {"database", [](TenantSetupInputs& i) { i.databaseID = " abcd"; }, false},
      {"database", [](TenantSetupInputs& i) { i.databaseID = "demo"; }, false},
      {"database", [](TenantSetupInputs& i) { i.databaseID = "default"; }, false},
      {"config-confirmed", [](TenantSetupInputs&) {}, false},
      {"create-tenant", [](TenantSetupInputs& i) { i.title = std::string(200, 'x'); i.termsAccepted = true; }, true},
      {"create-tenant", [](TenantSetupInputs& i) { i.title = "Stichting"; }, false},
      {"board-link", [](TenantSetupInputs& i) { i.boardNumber = "0000041234"; }, true},
      {"board-link", [](TenantSetupInputs& i) { i.boardNumber = "00000412345"; }, false},
      {"board-link", [](TenantSetupInputs& i) { i.boardNumber = "41 234"; }, false},
      {"board-link", [](TenantSetupInputs&) {}, false},
      {"copy-demo", [](TenantSetupInputs&) {}, true},
  };
  for (const auto& c : cases) {
    // Fresh inputs for each row, so that a value set by one case cannot make a later one valid.
    TenantSetupInputs inputs;
    c.fill(inputs);
    EXPECT_EQ(isSetupInputValid(inputs, c.step, false), c.valid) << c.step << " " << inputs.displayName << inputs.databaseID
                                                                 << inputs.boardNumber;
  }
  // With the same empty inputs, the last argument alone turns the board step from invalid to
  // valid.
  EXPECT_FALSE(isSetupInputValid({}, "board", false));
  EXPECT_TRUE(isSetupInputValid({}, "board", true));  // also with no school chosen

  TenantSetupInputs inputs;
  inputs.displayName = " Noord ";
  inputs.anonymous = true;
  inputs.boardNumber = "0041";
  // Values are sent as typed: the name keeps the outer spaces that the length check ignores, and
  // the board number stays a text, so "0041" does not lose its zeros. Each map holds only its own
  // step's fields, although all three were filled in.
  EXPECT_EQ(setupInput(inputs, "create-auth"), JSONValue::parse(R"({"displayName": " Noord "})"));
  EXPECT_EQ(setupInput(inputs, "providers"), JSONValue::parse(R"({"providers": ["anonymous"]})"));
  EXPECT_EQ(setupInput(inputs, "board-link"), JSONValue::parse(R"({"number": "0041"})"));
  // Neither value was set above, so this also pins the defaults: no school selected, the office
  // included.
  EXPECT_EQ(setupInput(inputs, "board"), JSONValue::parse(R"({"selected": [], "includeOffice": true})"));
  EXPECT_EQ(setupInput(inputs, "openai"), JSONValue::object());
}

TEST(TenantSetup, AnUncertainOperationIsRecoveredOrReleasedOnlyAsFarAsTheBackendAllows) {
  // Three records that differ in what they permit: one recoverable without a receipt, one whose
  // "recoverable" is not a boolean, and one recoverable with a receipt.
  const auto state = setupOf(R"({"id": "k1", "revision": "2", "steps": [], "operations": {
      "openai": {"status": "running", "recoverable": true, "hasReceipt": false, "result": {"projectId": "proj_1"}},
      "providers": {"status": "failed", "recoverable": "yes"},
      "create-auth": {"status": "running", "recoverable": true, "hasReceipt": true}}})");
  EXPECT_EQ(recordedResourceID(state, "openai"), "proj_1");
  struct Case {
    const char* step;
    bool confirmed;
    const char* resource;
    bool recover;
  };
  // Named outside the loop because a case keeps only a pointer to the characters; a temporary
  // string would be gone before the check reads it.
  const std::string long129(129, 'a');
  for (const Case& c : {Case{"openai", true, "proj_1-A", true}, Case{"openai", false, "proj_1", false},
                        Case{"openai", true, " proj_1", false}, Case{"openai", true, "", false},
                        Case{"openai", true, long129.c_str(), false},
                        Case{"providers", true, "", false},  // "recoverable" as a text counts as false
                        Case{"database", true, "", false},   // no record at all
                        Case{"create-auth", true, "T-9", true}})
    EXPECT_EQ(canRecover(state, c.step, c.confirmed, c.resource), c.recover) << c.step << " '" << c.resource << "'";

  // 24 characters long, but only 19 remain without the trailing spaces. Its refusal, next to the
  // 20 letters that pass, shows that padding does not count towards the minimum.
  const std::string nineteen = std::string(19, 'r') + "     ";
  const std::string twenty(20, 'r');
  EXPECT_FALSE(canReleaseForRetry(state, "openai", true, true, nineteen));
  EXPECT_TRUE(canReleaseForRetry(state, "openai", true, true, twenty));
  EXPECT_FALSE(canReleaseForRetry(state, "openai", true, true, std::string(2001, 'r')));
  // Either confirmation missing is enough to refuse, even with a reason that is long enough.
  EXPECT_FALSE(canReleaseForRetry(state, "openai", false, true, twenty));
  EXPECT_FALSE(canReleaseForRetry(state, "openai", true, false, twenty));
  EXPECT_FALSE(canReleaseForRetry(state, "create-auth", true, true, twenty));  // a receipt: recover only

  // Only packs its arguments: the reason " why " goes through untrimmed and far below the length a
  // release needs. Callers therefore have to ask canRecover or canReleaseForRetry first.
  EXPECT_EQ(recoveryInput("openai", "proj_1", JSONValue::object(), true, false, " why "),
            JSONValue::parse(R"({"operation": "openai", "resourceId": "proj_1", "originalInput": {},
                                 "confirmed": true, "checkedAbsent": false, "reason": " why "})"));
}

}  // namespace
}  // namespace corvane::app::admin
