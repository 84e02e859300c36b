// The embedded backend as its installation's administrator meets it:
// document exports, the account list, the monitoring lists; through the
// public backend interface as the app calls them.

#include <gtest/gtest.h>

#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/query.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/office/local_export_handlers.h"
#include "corvane/office/writers/docx_renderer.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

using core::JSONValue;

// Runs each test against a fresh embedded backend in its own temporary folder, with the starting
// records seeded and nobody signed in. Tests that need a caller sign the administrator in
// themselves, so a test can first check what a signed-out caller gets. Most calls go through
// gateway_ as the app's do; what they stored is then read back from backend_.
class LocalExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    // The services hold plain pointers to the backend and its database, so backend_ has to be open
    // before this line and outlive every call. No model client or model name is given, so the
    // calls tested here have to work without one.
    registerLocalHandlers(backend_->localFunctions(), {.database = &backend_->database(), .backend = backend_.get()});
    office::registerLocalExportHandlers(*backend_);
    signIn_ = std::make_unique<LocalSignIn>(*backend_);
    // Seeding signs nobody in; the tests that expect unauthenticated before signInAdministrator()
    // rely on that.
    signIn_->seed();
    gateway_ = std::make_unique<FunctionGateway>(*backend_);
  }
  // Creating the account also leaves it signed in, so calls after this run as the administrator.
  // The uid is dropped here; tests that compare it call createAccount themselves.
  void signInAdministrator() { signIn_->createAccount("Beheerder", "beheer@example.org", "een-lang-wachtwoord"); }

  // The stored document the answer names, as the client fetches it.
  std::string exported(const JSONValue& answer) {
    // The answer carries only an id, so the bytes are reached in two steps: the record under
    // bestanden, then the object it points to. The checks here don't end the test, as a fatal
    // assertion can't be used in a function that returns a value; a failed step returns an empty
    // string instead.
    const auto fileId = answer.string("fileId");
    EXPECT_TRUE(fileId);
    if (!fileId) return {};
    const auto record = backend_->database().get(backend::DocumentPath::fromSegments({"bestanden", *fileId}));
    EXPECT_TRUE(record.exists());
    if (!record.exists()) return {};
    const JSONValue fields = backend::documentDataToJSON(*record.data);
    // The two parts are joined without a separator, so a slash between folder and file name has to
    // be part of the stored values.
    const std::string path = fields.string("storagePath").value_or("") + fields.string("file").value_or("");
    const auto bytes = backend_->storage().getBytes(path, 64 << 20);
    return std::string(bytes.begin(), bytes.end());
  }

  // The tenant travels as locale in this call, not as tenant. The format isn't checked here, which
  // lets a test ask for one that is refused, such as "excel". The text holds a heading, bold words
  // and a list, so a writer has more than plain paragraphs to handle.
  JSONValue exportRequest(std::string_view format, std::string_view tenant = LocalSignIn::kTenantKey) {
    return JSONValue::object({{"response", "# Rapport\n\nEen **antwoord** met een lijst:\n\n- een\n- twee\n"},
                              {"exportNaar", std::string(format)},
                              {"locale", std::string(tenant)},
                              {"schoolId", std::string(LocalSignIn::kSchoolID)},
                              {"logoSize", "small"},
                              {"includeHeaders", true}});
  }

  // Members are destroyed in reverse order, so the order here matters: gateway_ and signIn_ are
  // built on *backend_ and go before it, and the folder with the backend's files goes last.
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<LocalSignIn> signIn_;
  std::unique_ptr<FunctionGateway> gateway_;
};

TEST_F(LocalExportsTest, AnAnswerBecomesAStoredDocumentOfEachFormat) {
  signInAdministrator();
  BackendCallable callable(*gateway_, "exporteerResponse", 200);
  const std::string word = exported(callable.call(exportRequest("word")));
  // The office reader opens the Word document and lays it out.
  EXPECT_FALSE(office::DocxRenderer::open(word).render().pdf.empty());
  // A PowerPoint file is a ZIP package, and those start with "PK"; a PDF starts with "%PDF-". An
  // export that failed to load comes back as an empty string and fails the same comparisons.
  EXPECT_EQ(exported(callable.call(exportRequest("powerpoint"))).substr(0, 2), "PK");
  EXPECT_EQ(exported(callable.call(exportRequest("pdf"))).substr(0, 5), "%PDF-");
}

TEST_F(LocalExportsTest, AChatBecomesOneDocumentWithItsQuestionsAsHeadings) {
  signInAdministrator();
  BackendCallable callable(*gateway_, "exporteerChatBerichten", 200);
  JSONValue request = exportRequest("word");
  // The chat goes in beside the fields of a single-answer export, whose response stays in the
  // request. The first message has empty image lists and the second has none at all, so both forms
  // have to be accepted.
  request["chatberichten"] = JSONValue::array(
      {JSONValue::object({{"prompt", "Eerste vraag"}, {"response", "Eerste antwoord"}, {"beeldUrls", JSONValue::array()},
                          {"beeldenIds", JSONValue::array()}}),
       JSONValue::object({{"prompt", "Tweede vraag"}, {"response", "Tweede antwoord"}})});
  const std::string word = exported(callable.call(request));
  // Stops here when the export could not be fetched, so that the reader isn't handed an empty
  // string.
  ASSERT_FALSE(word.empty());
  EXPECT_FALSE(office::DocxRenderer::open(word).render().pdf.empty());
}

TEST_F(LocalExportsTest, RefusesASignedOutCallerAnotherTenantAndBadRequests) {
  BackendCallable callable(*gateway_, "exporteerResponse", 200);
  // Gives the code a call was refused with. A call that is accepted gives unknown, which no
  // expectation below asks for, so an unexpected success fails the comparison.
  const auto refusal = [&](const JSONValue& request) {
    try {
      callable.call(request);
    } catch (const backend::FunctionsError& error) {
      return error.code();
    }
    return backend::FunctionsErrorCode::unknown;
  };
  // Has to come before the sign-in, as the same request is valid afterwards.
  EXPECT_EQ(refusal(exportRequest("word")), backend::FunctionsErrorCode::unauthenticated);
  signInAdministrator();
  // "ander" is a well-formed tenant that isn't the caller's, so it is a matter of permission.
  // "../x" can't be a tenant key at all and is refused as a bad argument, also for a signed-in
  // caller.
  EXPECT_EQ(refusal(exportRequest("word", "ander")), backend::FunctionsErrorCode::permissionDenied);
  EXPECT_EQ(refusal(exportRequest("word", "../x")), backend::FunctionsErrorCode::invalidArgument);
  EXPECT_EQ(refusal(exportRequest("excel")), backend::FunctionsErrorCode::invalidArgument);
  JSONValue empty = exportRequest("word");
  // Spaces and a line break alone count as no answer to export.
  empty["response"] = "  \n";
  EXPECT_EQ(refusal(empty), backend::FunctionsErrorCode::invalidArgument);
}

TEST_F(LocalExportsTest, TheAdministratorsAccountIsListedWhereTheAccountsScreenReadsIt) {
  const std::string uid = signIn_->createAccount("Beheerder", "beheer@example.org", "een-lang-wachtwoord");
  // The accounts screen's query, through the access rules as the
  // signed-in administrator.
  const auto found = backend_->database().query(
      backend::Query(backend::CollectionPath("accounts"))
          .whereEqualTo("_fl_meta_.locale", backend::DocumentValue(std::string(LocalSignIn::kTenantKey))));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.documents.front().id(), uid);
}

TEST_F(LocalExportsTest, AnOlderAccountGetsItsMetadataAtTheNextStart) {
  const std::string uid = signIn_->createAccount("Beheerder", "beheer@example.org", "een-lang-wachtwoord");
  const auto path = backend::DocumentPath::fromSegments({"accounts", uid});
  // The trusted database is used to put the stored account into an older shape, which is setup and
  // not something the signed-in user does.
  auto& trusted = backend_->trustedDatabase();
  // This is a copy: erasing the field changes nothing stored until the commit. The set then
  // replaces the whole document; if it merged instead, the old _fl_meta_ would survive, which the
  // assertion after it rules out.
  backend::DocumentData older = *trusted.get(path).data;
  older.erase("_fl_meta_");
  trusted.commit(backend::WriteBatch().set(path, older));
  ASSERT_FALSE(trusted.get(path).data->contains("_fl_meta_"));
  // The first seed ran in SetUp, before the account existed. This second one stands for the next
  // start and has to add the metadata while keeping the other fields, as the email check shows.
  signIn_->seed();
  const auto stored = backend::documentDataToJSON(*trusted.get(path).data);
  EXPECT_EQ(stored.member("_fl_meta_")->string("locale"), std::string(LocalSignIn::kTenantKey));
  EXPECT_EQ(stored.string("email"), "beheer@example.org");
}

TEST_F(LocalExportsTest, MonitoringListsAreEmptyForStaffAndRefusedOtherwise) {
  const auto ask = [&](const char* name, std::string_view tenant) {
    return BackendCallable(*gateway_, name).call(JSONValue::object(
        {{"tenant", std::string(tenant)}, {"env", "production"}, {"filters", JSONValue::object()}}));
  };
  // As in the export test, unknown means the call was not refused.
  const auto refusal = [&](const char* name, std::string_view tenant) {
    try {
      ask(name, tenant);
    } catch (const backend::FunctionsError& error) {
      return error.code();
    }
    return backend::FunctionsErrorCode::unknown;
  };
  const std::pair<const char*, const char*> lists[] = {{"listAiAlerts", "alerts"}, {"listWeeklyAiReports", "reports"}};
  // Runs while nobody is signed in; the loop after the sign-in asks for the same lists again and
  // gets answers.
  for (const auto& [name, member] : lists) {
    EXPECT_EQ(refusal(name, LocalSignIn::kTenantKey), backend::FunctionsErrorCode::unauthenticated) << name;
  }
  signInAdministrator();
  for (const auto& [name, member] : lists) {
    // Compares the whole answer, so listAiAlerts must give exactly {"alerts": []}, with no further
    // members.
    EXPECT_EQ(ask(name, LocalSignIn::kTenantKey), JSONValue::object({{member, JSONValue::array()}})) << name;
    EXPECT_EQ(refusal(name, "ander"), backend::FunctionsErrorCode::permissionDenied) << name;
    EXPECT_EQ(refusal(name, "../x"), backend::FunctionsErrorCode::invalidArgument) << name;
  }
}

TEST_F(LocalExportsTest, ALessonIsSavedIntoTheTenantsLessonsWithItsReferences) {
  const std::string uid = signIn_->createAccount("Beheerder", "beheer@example.org", "een-lang-wachtwoord");
  BackendCallable callable(*gateway_, "saveLesson");
  // The record names its school as a {"__ref": path} object, the JSON form of a reference, and
  // claims another creator. Saving has to turn the first into a real reference and replace the
  // second with the caller's uid.
  const JSONValue record = JSONValue::object(
      {{"id", "les-1"},
       {"titel", "Breuken"},
       {"school", JSONValue::object({{"__ref", "scholen/" + std::string(LocalSignIn::kSchoolID)}})},
       {"_fl_meta_", JSONValue::object({{"createdBy", "iemand-anders"}})}});
  const JSONValue request = JSONValue::object({{"record", record},
                                               {"tenant", std::string(LocalSignIn::kTenantKey)},
                                               {"env", "production"},
                                               {"status", "publish"}});
  EXPECT_EQ(callable.call(request), JSONValue::object({{"success", true}, {"id", "les-1"}}));
  // The lessons screen's query finds it at its school.
  auto& tenantDatabase = backend_->database(LocalSignIn::kTenantKey);
  // The school is compared with a reference value, so a lesson whose __ref had been stored as a
  // plain map or text would not match.
  const auto found = tenantDatabase.query(
      backend::Query(backend::CollectionPath("lessen"))
          .whereEqualTo("_fl_meta_.locale", backend::DocumentValue(std::string(LocalSignIn::kTenantKey)))
          .whereEqualTo("school", backend::DocumentValue(backend::DocumentReference{
                                      tenantDatabase.name(), "scholen/" + std::string(LocalSignIn::kSchoolID)})));
  ASSERT_EQ(found.size(), 1u);
  const JSONValue stored = backend::documentDataToJSON(*found.documents.front().data);
  EXPECT_EQ(stored.string("titel"), "Breuken");
  EXPECT_EQ(stored.member("_fl_meta_")->string("createdBy"), uid);

  // The same valid request with only the tenant changed, so the refusal can come from nothing
  // else. The ADD_FAILURE after the call is reached only when nothing was thrown.
  JSONValue foreign = request;
  foreign["tenant"] = "ander";
  try {
    callable.call(foreign);
    ADD_FAILURE();
  } catch (const backend::FunctionsError& error) {
    EXPECT_EQ(error.code(), backend::FunctionsErrorCode::permissionDenied);
  }
}

TEST_F(LocalExportsTest, PersonalNotesAreTheCallersOwn) {
  signInAdministrator();
  // Takes the payload by value, so the tenant can be added without touching the caller's object.
  const auto call = [&](const char* name, JSONValue payload) {
    payload["tenant"] = std::string(LocalSignIn::kTenantKey);
    return BackendCallable(*gateway_, name).call(payload);
  };
  const JSONValue saved = call("savePersonalKnowledgeItem",
                               JSONValue::object({{"item", JSONValue::object({{"title", "Rooster"},
                                                                              {"content", "Maandag les 3"},
                                                                              {"tags", JSONValue::array({"school"})}})}}));
  ASSERT_EQ(saved.flag("success"), true);
  // The request gave no id, so this one was made by the call; the list and the delete below must
  // use the same one.
  const std::string id = saved.string("id").value_or("");
  const JSONValue listed = call("listPersonalKnowledgeItems", JSONValue::object());
  ASSERT_EQ(listed.member("items")->arrayValue()->size(), 1u);
  // Refers into listed, which therefore has to stay a named value for as long as note is used.
  const JSONValue& note = listed.member("items")->arrayValue()->front();
  EXPECT_EQ(note.string("id"), id);
  EXPECT_EQ(note.string("title"), "Rooster");
  EXPECT_EQ(note.string("content"), "Maandag les 3");
  EXPECT_TRUE(note.string("createdAt"));

  // Another user of the installation sees none of them.
  backend_->auth().signInWithCustomToken(backend_->createCustomToken("iemand-anders"));
  // The other user is signed in, so the list is answered and empty, not refused. Only after
  // signOut does the same call give unauthenticated.
  EXPECT_TRUE(call("listPersonalKnowledgeItems", JSONValue::object()).member("items")->arrayValue()->empty());
  backend_->auth().signOut();
  try {
    call("listPersonalKnowledgeItems", JSONValue::object());
    ADD_FAILURE();
  } catch (const backend::FunctionsError& error) {
    EXPECT_EQ(error.code(), backend::FunctionsErrorCode::unauthenticated);
  }
  // Checking the password also signs the administrator in again; without it the delete would still
  // run signed out.
  signIn_->verifyPassword("beheer@example.org", "een-lang-wachtwoord");
  EXPECT_EQ(call("deletePersonalKnowledgeItem", JSONValue::object({{"id", id}})).flag("success"), true);
  EXPECT_TRUE(call("listPersonalKnowledgeItems", JSONValue::object()).member("items")->arrayValue()->empty());
  try {
    // The title is only a space and there is no content, which is refused as an empty note.
    call("savePersonalKnowledgeItem", JSONValue::object({{"item", JSONValue::object({{"title", " "}})}}));
    ADD_FAILURE();
  } catch (const backend::FunctionsError& error) {
    EXPECT_EQ(error.code(), backend::FunctionsErrorCode::invalidArgument);
  }
}

TEST_F(LocalExportsTest, GroupChatsListNoneAndTheirOtherActionsNeedTheCloudBackend) {
  signInAdministrator();
  BackendCallable callable(*gateway_, "groupChat");
  const auto request = [](const char* action, std::string_view tenant) {
    return JSONValue::object({{"action", action}, {"tenantId", std::string(tenant)}, {"language", "nl"},
                              {"env", "production"}});
  };
  EXPECT_EQ(callable.call(request("list", LocalSignIn::kTenantKey)),
            JSONValue::object({{"groups", JSONValue::array()}, {"canCreate", false}, {"availableGroups", JSONValue::array()}}));
  try {
    callable.call(request("create", LocalSignIn::kTenantKey));
    ADD_FAILURE();
  } catch (const backend::FunctionsError& error) {
    // The refusal is recognised as cloud-only and not by a bare error code, so that it can be told
    // apart from a failed call.
    EXPECT_TRUE(isCloudOnlyError(error));
  }
  try {
    // Even the list that is always empty here is refused to another tenant: the tenant check
    // applies before the fixed answer.
    callable.call(request("list", "ander"));
    ADD_FAILURE();
  } catch (const backend::FunctionsError& error) {
    EXPECT_EQ(error.code(), backend::FunctionsErrorCode::permissionDenied);
  }
}

// A user's own MCP server without sign-in gets its connector id here; one
// that signs in keeps its secret in the cloud backend, and another tenant
// is refused. Ending a server's sign-in has nothing to end.
TEST_F(LocalExportsTest, AnOwnServerWithoutSignInGetsAConnectorHere) {
  signInAdministrator();
  // These calls go straight to the local functions, without the gateway the other tests use.
  auto& functions = backend_->localFunctions();
  const auto request = [](std::string_view tenant, std::string_view auth) {
    return JSONValue::object({{"tenantId", std::string(tenant)},
                              {"name", "Eigen"},
                              {"baseUrl", "http://127.0.0.1:8931/mcp"},
                              {"authType", std::string(auth)}});
  };
  const JSONValue answer = functions.call("registerPersonalMcpHttpConnector", request(LocalSignIn::kTenantKey, "none"));
  EXPECT_EQ(answer.string("status"), "active");
  // rfind with position 0 tests for a prefix: "local-abc" gives 0, while a missing id becomes ""
  // and gives npos.
  EXPECT_EQ(answer.string("connectorId").value_or("").rfind("local-", 0), 0u);
  // The same request sent twice gets two different ids, so an id isn't derived from the name or
  // address, and registering again doesn't return the earlier connector.
  EXPECT_NE(functions.call("registerPersonalMcpHttpConnector", request(LocalSignIn::kTenantKey, "none")).string("connectorId"),
            answer.string("connectorId"));
  // The flag tells whether the refusal must be the cloud-only one. A bearer sign-in is; another
  // tenant, or a request with nothing but its tenant, must be refused for a reason of its own.
  const std::pair<JSONValue, bool> refused[] = {{request(LocalSignIn::kTenantKey, "bearer"), true},
                                                {request("ander", "none"), false},
                                                {JSONValue::object({{"tenantId", "lokaal"}}), false}};
  for (const auto& [body, cloudOnly] : refused) {
    try {
      functions.call("registerPersonalMcpHttpConnector", body);
      ADD_FAILURE() << body.jsonString();
    } catch (const backend::FunctionsError& error) {
      EXPECT_EQ(isCloudOnlyError(error), cloudOnly) << body.jsonString();
    }
  }
  EXPECT_EQ(functions.call("disconnectMcpOAuth", JSONValue::object({{"connectorId", *answer.string("connectorId")}}))
                .flag("success"),
            true);
}

}  // namespace
}  // namespace corvane::foundation
