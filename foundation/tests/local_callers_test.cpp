// Every local callable checks its caller and the tenant it acts on, as the
// backend's access rules do for documents: an installation with its
// administrator, a student, and a second tenant "andere" with a secret
// policy and a file of its own.

#include <gtest/gtest.h>

#include "corvane/agent/model/ollama_client.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

// Calls the local callables through a FunctionGateway on a LocalBackend kept in a temporary
// folder, then checks both the error code and what the call left in the database. SetUp writes
// users, files and a policy for two tenants and ends signed out, so a test has no caller until it
// signs one in. refusal turns a call into its error code, or nullopt when the call succeeds. The
// Ollama client points at a loopback server, whose list of requests shows whether a call got as
// far as the model.
class LocalCallersTest : public ::testing::Test {
 protected:
  // The order matters: the handlers take the backend, the administrator's uid goes into the file
  // record below, and the policy is saved under a sign-in that has to end before a test starts.
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    gateway_ = std::make_unique<FunctionGateway>(*backend_);
    signIn_ = std::make_unique<LocalSignIn>(*backend_);
    signIn_->registerHandlers(backend_->localFunctions());
    registerLocalHandlers(backend_->localFunctions(),
                          {.ollama = &ollama_, .database = &backend_->database(), .backend = backend_.get()});
    adminUid_ = signIn_->createAccount("Beheerder", "beheer@example.org", "geheim123");
    // A student of the installation, and a user of the tenant "andere",
    // recorded as the installation records its users.
    auto& central = backend_->trustedDatabase();
    backend::WriteBatch users;
    // Each pair gives two records under the same uid. For "student" these are accounts/student
    // with tenant "lokaal" and localUsers/student with the claim leerling set to true.
    for (const auto& [uid, tenant] : {std::pair{"student", "lokaal"}, std::pair{"other", "andere"}}) {
      users.set(DocumentPath(std::string("accounts/") + uid), {{"tenant", DocumentValue(tenant)}});
      users.set(DocumentPath(std::string("localUsers/") + uid),
                {{"claims", DocumentValue::fromJSON(JSONValue::object({{"leerling", true}}))}});
    }
    // Owner and tenant of a file are kept in its _fl_meta_ map. This file differs from the student
    // in both, while f-admin below shares the student's tenant and differs only in its maker.
    users.set(DocumentPath("bestanden/f-other"),
              {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdBy", DocumentValue("other")},
                                                              {"locale", DocumentValue("andere")}})}});
    users.set(DocumentPath("bestanden/f-admin"),
              {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdBy", DocumentValue(adminUid_)},
                                                              {"locale", DocumentValue("lokaal")}})}});
    // Committed through the trusted database, since nobody has the rights of these users yet; the
    // last test shows that the student's own write to localUsers is refused.
    central.commit(users);
    // The other tenant's policy, as its own administrator saved it.
    backend_->auth().signInWithCustomToken(backend_->createCustomToken("other-admin", JSONValue::object({{"super", true}})));
    FlamelinkStore(*backend_, "other-admin", "andere")
        .create("limieten", "limits-1",
                RecordFields{{"extraSysteemPrompt", DocumentValue("Geheime instructies")},
                             {"toolSettings", DocumentValue(DocumentValue::Map{{"web_search", DocumentValue("on")}})}});
    // Without this the signed-out test would run as other-admin, whose token carries the super
    // claim.
    backend_->auth().signOut();
  }

  void signInStudent() {
    backend_->auth().signInWithCustomToken(
        backend_->createCustomToken("student", JSONValue::object({{"leerling", true}})));
  }
  // Only a FunctionsError counts as a refusal. Another exception passes through and fails the
  // test, so a broken call is not mistaken for a refused one.
  std::optional<backend::FunctionsErrorCode> refusal(const std::string& name, const JSONValue& data) {
    try {
      BackendCallable(*gateway_, name).call(data);
      return std::nullopt;
    } catch (const backend::FunctionsError& error) {
      return error.code();
    }
  }

  // Members are destroyed in reverse order, so the folder outlasts the backend that keeps its data
  // there, and the backend outlasts the gateway and sign-in built on it.
  corvane::testing::TempDir dir_;
  corvane::testing::LoopbackServer server_;
  // Reads the server's address while the fixture is being constructed, so server_ has to be
  // declared before it.
  agent::OllamaClient ollama_{server_.baseUrl()};
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<FunctionGateway> gateway_;
  std::unique_ptr<LocalSignIn> signIn_;
  std::string adminUid_;
};

struct CallCase {
  const char* name;
  JSONValue data;
};

// Each local callable, once acting on the other tenant.
std::vector<CallCase> foreignTenantCalls() {
  // The first verwerkBestand call names no tenant, so only the stored record ties f-other to
  // "andere"; the second also states that tenant in the request. The policy is likewise asked for
  // both as a normal call and as a preview.
  return {
      {"prepareLocalGenerationPolicy", JSONValue::object({{"locale", "andere"}, {"chatId", "c"}, {"chatberichtId", "m"}})},
      {"prepareLocalGenerationPolicy",
       JSONValue::object({{"locale", "andere"}, {"chatId", "c"}, {"chatberichtId", "m"}, {"policyPreviewOnly", true}})},
      {"verwerkBestand", JSONValue::object({{"fileId", "f-other"}})},
      {"verwerkBestand", JSONValue::object({{"fileId", "f-other"}, {"locale", "andere"}})},
      {"registerDesktopUse", JSONValue::object({{"tenant", "andere"}})},
      {"getMijnLesgroepen", JSONValue::object({{"tenantId", "andere"}, {"env", "production"}})},
      {"generateAIResponse", JSONValue::object({{"locale", "andere"}, {"chatberichtId", "m-1"}, {"streamToFirestore", true}})},
  };
}

TEST_F(LocalCallersTest, EveryLocalCallableRefusesACallerWhoIsNotSignedIn) {
  std::vector<CallCase> calls = foreignTenantCalls();
  // The calls added from here on name no foreign tenant, so their refusal has to come from the
  // missing sign-in.
  calls.push_back({"checkClosedModeRestrictions", JSONValue::object()});
  calls.push_back({"generateAIResponse", JSONValue::object({{"mode", "chat-title"}, {"prompt", "Hoi"}})});
  calls.push_back({"generateAIResponse", JSONValue::object({{"mode", "model"}, {"messages", JSONValue::array()}})});
  calls.push_back({"verwerkBestand", JSONValue::object({{"fileId", "f-admin"}})});
  for (const auto& call : calls) {
    SCOPED_TRACE(std::string(call.name) + " " + call.data.jsonString());
    EXPECT_EQ(refusal(call.name, call.data), backend::FunctionsErrorCode::unauthenticated);
  }
  EXPECT_TRUE(server_.requests().empty()) << "no model was asked";
  // A null pointer means the record has no such field: the refused call did not mark the file as
  // processed.
  EXPECT_EQ(backend_->trustedDatabase().get(DocumentPath("bestanden/f-admin")).get(backend::FieldPath("verwerkt")),
            nullptr);
}

TEST_F(LocalCallersTest, EveryLocalCallableRefusesAnotherTenant) {
  signInStudent();
  for (const auto& call : foreignTenantCalls()) {
    SCOPED_TRACE(std::string(call.name) + " " + call.data.jsonString());
    // The student is signed in, so the code changes from unauthenticated to permissionDenied for
    // the same calls.
    EXPECT_EQ(refusal(call.name, call.data), backend::FunctionsErrorCode::permissionDenied);
  }
  EXPECT_TRUE(server_.requests().empty());
  auto& central = backend_->trustedDatabase();
  EXPECT_EQ(central.get(DocumentPath("bestanden/f-other")).get(backend::FieldPath("verwerkt")), nullptr);
  // TheOwnTenantIsServed finds this very record after a permitted call, so its absence here shows
  // that the refused registration wrote nothing.
  EXPECT_FALSE(central.get(DocumentPath("desktopGebruik/student")).exists());
}

TEST_F(LocalCallersTest, AFileIsProcessedOnlyForTheUserWhoMadeIt) {
  signInStudent();
  // f-admin belongs to "lokaal", the student's own tenant, so a check on the tenant alone would
  // let this call through; createdBy makes the difference.
  EXPECT_EQ(refusal("verwerkBestand", JSONValue::object({{"fileId", "f-admin"}})),
            backend::FunctionsErrorCode::permissionDenied);
  EXPECT_EQ(backend_->trustedDatabase().get(DocumentPath("bestanden/f-admin")).get(backend::FieldPath("verwerkt")),
            nullptr);
  // Its maker processes it.
  ASSERT_TRUE(backend_->auth().signInWithEmailAndPassword("beheer@example.org", "geheim123").uid == adminUid_);
  EXPECT_EQ(refusal("verwerkBestand", JSONValue::object({{"fileId", "f-admin"}})), std::nullopt);
  // The field that was null after the student's attempt is now present and true.
  EXPECT_EQ(backend_->trustedDatabase().get(DocumentPath("bestanden/f-admin")).get(backend::FieldPath("verwerkt"))->boolValue(),
            true);
}

TEST_F(LocalCallersTest, TheOwnTenantIsServed) {
  signInStudent();
  EXPECT_EQ(refusal("registerDesktopUse", JSONValue::object({{"tenant", "lokaal"}})), std::nullopt);
  EXPECT_EQ(refusal("getMijnLesgroepen", JSONValue::object({{"tenantId", "lokaal"}})), std::nullopt);
  EXPECT_EQ(refusal("checkClosedModeRestrictions", JSONValue::object()), std::nullopt);
  // Live voice needs the cloud's relays: an answer that it is not allowed,
  // not an error.
  EXPECT_EQ(BackendCallable(*gateway_, "checkRealtimeAccess")
                .call(JSONValue::object({{"locale", "lokaal"}, {"supportLanguage", "nl"}})),
            JSONValue::object({{"allowed", false}}));
  const JSONValue policy = BackendCallable(*gateway_, "prepareLocalGenerationPolicy")
                               .call(JSONValue::object({{"locale", "lokaal"}, {"chatId", "c"}, {"chatberichtId", "m"}}));
  // SetUp saved "Geheime instructies" as the extra prompt of "andere" only, so an empty prompt
  // here shows that nothing crossed over to "lokaal".
  EXPECT_EQ(policy.member("data")->string("additionalSystemPrompt"), "");
  // Written by the registerDesktopUse call above, under the caller's uid.
  EXPECT_TRUE(backend_->trustedDatabase().get(DocumentPath("desktopGebruik/student")).exists());
}

TEST_F(LocalCallersTest, ClaimsWrittenIntoTheUsersRecordAreNotHonouredBySignIn) {
  signInStudent();
  try {
    // Goes through database(), which applies the signed-in student's rights, and not through the
    // trusted database that SetUp used.
    backend_->database().commit(backend::WriteBatch().setMerge(
        DocumentPath("localUsers/student"), {{"claims", DocumentValue::fromJSON(JSONValue::object({{"super", true}}))}}));
    ADD_FAILURE() << "the claims were written";
  } catch (const backend::BackendError& error) {
    EXPECT_EQ(error.code(), backend::BackendErrorCode::permissionDenied);
  }
  // The next sign-in code carries the claims the installation gave.
  const std::string verifier(43, 'v');
  // The code is issued against the challenge derived from the verifier and redeemed with the
  // verifier itself, as in PKCE, where 43 characters is the shortest verifier allowed.
  const auto code = signIn_->issueCode("student", pkceChallenge(verifier));
  const auto redeemed = signIn_->redeem(code, verifier);
  const auto user = backend_->auth().signInWithCustomToken(*redeemed.string("customToken"));
  // An absent claim reads as nullopt, not false, so this shows that super never reached the token,
  // while leerling comes from the record SetUp wrote.
  EXPECT_EQ(backend_->auth().idToken().claims.flag("super"), std::nullopt);
  EXPECT_EQ(backend_->auth().idToken().claims.flag("leerling"), true);
  EXPECT_EQ(user.uid, "student");
}

}  // namespace
}  // namespace corvane::foundation
