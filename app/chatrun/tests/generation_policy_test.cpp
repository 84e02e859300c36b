/*
 * Covers the decision whether a generation may run, both online and offline. Online, a request is
 * built from the job and its settings, and the reply or the thrown error is judged into an allowed
 * flag, a refusal text and an optional offline flag. Offline, the policy stored in the session is
 * judged instead, and it has to permit offline use explicitly. In both cases unclear input leads
 * to refusal. Tool modes and provider families are worked out by separate helpers.
 */
#include "chatrun/generation_policy.h"

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

using core::JSONValue;

constexpr const char* kDenied = "Geen toegang";
constexpr const char* kNotAllowed = "Offline niet toegestaan";

ChatRunJob sendJob() {
  ChatRunJob job;
  job.chatId = "chat-1";
  job.messageId = "msg-1";
  return job;
}

// Comparing the whole object proves that the interaction id "new-id" is left out for an ordinary
// send. The language "pl" goes out as "nl", the locale key carries the tenant, and an empty
// schoolId is still sent.
TEST(PolicyRequest, OrdinaryPromptSendsNoInteractionOrRegenerationKeys) {
  const auto request = policyRequest(sendJob(), {"school-a", "pl", "", {{"web", "on"}}, "new-id"});
  EXPECT_EQ(request, JSONValue::object({{"chatId", "chat-1"},
                                        {"chatberichtId", "msg-1"},
                                        {"locale", "school-a"},
                                        {"env", "production"},
                                        {"language", "nl"},
                                        {"schoolId", ""},
                                        {"action", "send"},
                                        {"toolSettings", JSONValue::object({{"web", "on"}})}}));
}

// Regenerating adds the interaction id and the message to start from. Without regenerateFrom that
// is the job's own message, "msg-1"; once it is set, "older" takes its place. The language "de"
// passes unchanged, unlike "pl" above.
TEST(PolicyRequest, RepeatedRequestSendsInteractionAndFallsBackToTheMessage) {
  ChatRunJob job = sendJob();
  job.action = "regenerate";
  const auto request = policyRequest(job, {"t", "de", "s1", {}, "interaction-9"});
  EXPECT_EQ(request.string("language"), "de");
  EXPECT_EQ(request.string("policyInteractionId"), "interaction-9");
  EXPECT_EQ(request.string("regenerateFromChatberichtId"), "msg-1");
  job.regenerateFrom = "older";
  EXPECT_EQ(policyRequest(job, {"t", "de", "s1", {}, "i"}).string("regenerateFromChatberichtId"), "older");
}

// Matching ignores case and looks anywhere in the name, so "Microsoft AZURE" falls under openAI
// and an unknown name under other.
TEST(PolicyRequest, ProviderFamiliesBySubstring) {
  EXPECT_EQ(providerFamily("Microsoft AZURE"), ProviderFamily::openAI);
  EXPECT_EQ(providerFamily("claude-via-x"), ProviderFamily::anthropic);
  EXPECT_EQ(providerFamily("Vertex AI"), ProviderFamily::google);
  EXPECT_EQ(providerFamily("Mistral"), ProviderFamily::other);
}

// The family's modes are the starting point, library settings override them and the request's own
// settings override both: "code" goes from on to off, and then to auto. A hidden tool stays hidden
// even if the library says on, and the Boolean "flag", which the family does not have, is not
// taken over.
TEST(PolicyRequest, OwnSettingsOverLibraryAndHiddenStaysHidden) {
  const chatmodel::ToolModes family{{"web", "hidden"}, {"code", "on"}};
  const auto library = JSONValue::object({{"web", "on"}, {"code", "off"}, {"flag", true}});
  EXPECT_EQ(requestToolModes(family, JSONValue::object(), library),
            (chatmodel::ToolModes{{"web", "hidden"}, {"code", "off"}}));
  EXPECT_EQ(requestToolModes(family, JSONValue::object({{"code", "auto"}}), library),
            (chatmodel::ToolModes{{"web", "hidden"}, {"code", "auto"}}));
}

// The answers of the callable and what the run does with each.
struct ResponseCase {
  const char* name;
  const char* response;
  bool allowed;
  const char* refusal;
  // Has three states: true and false come from a Boolean in the reply, and no value means that the
  // reply gave no usable answer about offline use.
  std::optional<bool> offlineFlag;
};

class PolicyResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(PolicyResponse, Judged) {
  const auto& c = GetParam();
  const auto decision = judgePolicyResponse(JSONValue::parse(c.response), kDenied);
  EXPECT_EQ(decision.allowed, c.allowed);
  EXPECT_EQ(decision.refusal, c.refusal);
  EXPECT_EQ(decision.offlineModeAllowed, c.offlineFlag);
}

// Just a Boolean true in success allows the run; the string "true" or a reply that is not a map
// refuses it. A refusal shows the reply's message if that is a string, otherwise the general
// denial text. Once success is true, malformed data does not block the run, it merely leaves the
// offline flag without a value.
INSTANTIATE_TEST_SUITE_P(
    Table, PolicyResponse,
    ::testing::Values(
        ResponseCase{"allowed", R"({"success":true,"data":{"policyLimits":{}}})", true, "", std::nullopt},
        ResponseCase{"allowedOffline", R"({"success":true,"data":{"offlineModeAllowed":true}})", true, "", true},
        ResponseCase{"allowedNoOffline", R"({"success":true,"data":{"offlineModeAllowed":false}})", true, "", false},
        ResponseCase{"offlineNotBool", R"({"success":true,"data":{"offlineModeAllowed":"yes"}})", true, "", std::nullopt},
        ResponseCase{"dataNotMap", R"({"success":true,"data":[1]})", true, "", std::nullopt},
        ResponseCase{"refusedWithText", R"({"success":false,"message":"Limiet bereikt"})", false, "Limiet bereikt", std::nullopt},
        ResponseCase{"refusedNoText", R"({"success":false,"message":3})", false, kDenied, std::nullopt},
        ResponseCase{"successNotBool", R"({"success":"true"})", false, kDenied, std::nullopt},
        ResponseCase{"notAMap", R"([true])", false, kDenied, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

// A failed call refuses the run whatever its text; an empty text is replaced so that the user
// still sees a reason.
TEST(PolicyResponse, ThrownErrorShowsItsTextOrAccessDenied) {
  EXPECT_EQ(judgePolicyFailure("Netwerkfout", kDenied).refusal, "Netwerkfout");
  EXPECT_EQ(judgePolicyFailure("", kDenied).refusal, kDenied);
  EXPECT_FALSE(judgePolicyFailure("x", kDenied).allowed);
}

// The stored offline session and whether an offline job may run under it.
struct OfflineCase {
  const char* name;
  // JSON text of the stored session; no value stands for a device without one.
  std::optional<const char*> session;
  bool allowed;
};

class OfflinePolicy : public ::testing::TestWithParam<OfflineCase> {};

TEST_P(OfflinePolicy, Judged) {
  const auto& c = GetParam();
  std::optional<JSONValue> session;
  if (c.session) session = JSONValue::parse(*c.session);
  const auto decision = judgeOfflinePolicy(session, kNotAllowed);
  EXPECT_EQ(decision.allowed, c.allowed);
  EXPECT_EQ(decision.refusal, c.allowed ? "" : kNotAllowed);
  // The policy is compared on success alone, because several refused cases have no session or
  // policy to look into.
  if (c.allowed) {
    EXPECT_EQ(decision.policy, *session->member("policy"));
  }
}

// Permission needs a policy object with the Boolean true. A missing session, a missing policy, or
// the number 1 as flag all refuse.
INSTANTIATE_TEST_SUITE_P(
    Table, OfflinePolicy,
    ::testing::Values(OfflineCase{"noSession", std::nullopt, false},
                      OfflineCase{"noPolicy", R"({"tenant":"t"})", false},
                      OfflineCase{"policyNotObject", R"({"policy":true})", false},
                      OfflineCase{"flagFalse", R"({"policy":{"offlineModeAllowed":false}})", false},
                      OfflineCase{"flagNotBool", R"({"policy":{"offlineModeAllowed":1}})", false},
                      OfflineCase{"allowed", R"({"policy":{"offlineModeAllowed":true,"policyLimits":{}}})", true}),
    [](const auto& param) { return std::string(param.param.name); });

// The new policy replaces the old one as a whole, so "old" disappears, while the unrelated "user"
// key stays. The tenant is set beside it, and the flag passed as an argument is written into the
// policy itself.
TEST(OfflinePolicy, StoringKeepsOtherKeysAndSetsTheFlag) {
  const auto stored = offlineSessionWithPolicy(JSONValue::parse(R"({"user":"u","policy":{"old":1}})"), false,
                                               JSONValue::object({{"policyLimits", JSONValue::object()}}), "school-a");
  EXPECT_EQ(stored, JSONValue::parse(
                        R"({"user":"u","tenant":"school-a","policy":{"policyLimits":{},"offlineModeAllowed":false}})"));
  // Storing and judging have to agree on where the flag lives: the false just stored must refuse
  // an offline run.
  EXPECT_FALSE(judgeOfflinePolicy(stored, kNotAllowed).allowed);
}

}  // namespace
}  // namespace corvane::chatrun
