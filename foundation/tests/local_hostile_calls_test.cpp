// The embedded backend's callables, called by a signed-in member of one
// tenant with hostile data: huge texts and lists, values of the wrong JSON
// type, ids with path characters, negative and huge numbers, missing
// fields. Each call gives a clear error (never "internal") and changes no
// stored document, object or user.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "corvane/agent/model/ollama_client.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/sqlite_database.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/office/local_export_handlers.h"
#include "corvane/office/local_template_handlers.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

using backend::FunctionsErrorCode;
using core::JSONValue;

// Every callable the embedded backend serves itself.
constexpr const char* kHostileCallables[] = {
    "redeemDesktopLoginCode",      "registerDesktopUse",          "setLocalPersonPassword",
    "getMijnLesgroepen",           "checkClosedModeRestrictions", "groupChat",
    "listAiAlerts",                "listWeeklyAiReports",         "listPersonalKnowledgeItems",
    "savePersonalKnowledgeItem",   "deletePersonalKnowledgeItem", "saveLesson",
    "generateAIResponse",          "translateContent",            "verwerkBestand",
    "prepareLocalGenerationPolicy", "getDesktopOfflinePolicy",    "listAdminLogbook",
    "getSchoolBudgetReport",       "getSchoolChatReport",         "searchAdminDirectoryFn",
    "registerPersonalMcpHttpConnector", "disconnectMcpOAuth",     "exporteerResponse",
    "exporteerChatBerichten",      "adoptDocumentTemplateFiles",  "releaseDocumentTemplateFiles",
    "analyseerWordTemplate",       "authorDocumentTemplateWithAi", "manageAssistant", "editAssistantWithAi", "editLessonWithAi"};

// The fields the callables read, with a plausible value each.
JSONValue plausibleFields() {
  const JSONValue message = JSONValue::object({{"role", "user"}, {"content", "hallo"}});
  return JSONValue::object({{"action", "list"},      {"authType", "none"},
                            {"baseUrl", "http://127.0.0.1:9/mcp"}, {"callOptions", JSONValue::object()},
                            {"chatberichten", JSONValue::array({message})}, {"code", "abc"},
                            {"cursor", "0"},         {"documentData", JSONValue::object({{"titel", "t"}})},
                            {"draft", false},        {"exportNaar", "docx"},
                            {"from", "2026-01-01"},  {"includeHeaders", false},
                            {"input", "hallo"},      {"item", JSONValue::object({{"title", "t"}, {"content", "c"}})},
                            {"kind", "text"},        {"messages", JSONValue::array({message})},
                            {"mode", "text"},        {"model", "m1"},
                            {"modelIdentifier", "m1"}, {"month", "2026-12"},
                            {"name", "naam"},        {"part", 0},
                            {"password", "een-lang-wachtwoord"}, {"policyPreviewOnly", true},
                            {"prompt", "hallo"},     {"quizResultaat", JSONValue::object()},
                            {"record", JSONValue::object({{"titel", "t"}})}, {"response", "antwoord"},
                            {"search", "a"},         {"sources", JSONValue::array()},
                            {"status", "publish"},   {"streamToFirestore", false},
                            {"systeemPrompt", "s"},  {"tools", JSONValue::array()},
                            {"type", "all"},         {"until", "2026-12-31"},
                            {"verifier", "v"}});
}

// The fields that name a stored thing: an id, a path, a collection.
constexpr const char* kNamingFields[] = {"chatberichtId", "collection", "connectorId", "docId", "fileId",
                                         "fileIds",       "id",         "personId",    "schoolId", "templateId"};
// The fields that name the caller's tenant.
constexpr const char* kTenantFields[] = {"tenant", "tenantId", "locale"};

// The hostile values, each put in every field.
std::vector<std::pair<std::string, JSONValue>> hostileValues() {
  JSONValue longList = JSONValue::array();
  for (int i = 0; i < 20000; ++i) longList.push_back(JSONValue("x"));
  JSONValue deep = JSONValue::object();
  for (int i = 0; i < 40; ++i) deep = JSONValue::object({{"a", deep}});
  return {{"huge text", JSONValue(std::string(2 << 20, 'a'))},
          {"parent path", JSONValue("../../backend/secret.key")},
          {"slashes", JSONValue("a/b/c")},
          {"other tenant's files", JSONValue("tenantDocs/andere/userDocs/x")},
          {"dot", JSONValue(".")},
          {"another tenant", JSONValue("andere")},
          {"empty text", JSONValue("")},
          {"control characters", JSONValue(std::string("a\0b\n\x7f", 5))},
          {"negative number", JSONValue(-1)},
          {"huge number", JSONValue(1e308)},
          {"largest integer", JSONValue(std::int64_t{9223372036854775807})},
          {"smallest integer", JSONValue(std::int64_t{-9223372036854775807 - 1})},
          {"true", JSONValue(true)},
          {"null", JSONValue()},
          {"long list", longList},
          {"deep object", deep}};
}

// What the file holds, but for the call log (which notes every call).
std::vector<std::string> storedState(const std::filesystem::path& folder) {
  core::SQLiteDatabase sqlite(folder / "backend" / "backend.sqlite");
  std::vector<std::string> out;
  for (const auto& row : sqlite.query("SELECT database, path, data FROM backend_documents "
                                      "WHERE collection <> 'logboeken' ORDER BY database, path"))
    out.push_back(row.string("database").value_or("") + " " + row.string("path").value_or("") + " " +
                  row.string("data").value_or(""));
  for (const auto& row : sqlite.query("SELECT uid, email, claims, password_hash FROM backend_users ORDER BY uid"))
    out.push_back("user " + row.string("uid").value_or("") + " " + row.string("email").value_or("") + " " +
                  row.string("claims").value_or("") + " " + std::to_string(row.data("password_hash").value_or(core::Bytes{}).size()));
  for (const auto& row : sqlite.query("SELECT key, value FROM backend_session ORDER BY key"))
    out.push_back("session " + row.string("key").value_or("") + " " + row.string("value").value_or(""));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "backend" / "objects"))
    out.push_back("object " + entry.path().string());
  return out;
}

class LocalHostileCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    ollama_ = std::make_unique<agent::OllamaClient>(server_.baseUrl());
    const LocalHandlerServices services{.ollama = ollama_.get(), .defaultModel = "m1",
                                        .database = &backend_->database(), .backend = backend_.get()};
    registerLocalHandlers(backend_->localFunctions(), services);
    office::registerLocalExportHandlers(*backend_);
    office::registerLocalTemplateHandlers(*backend_, services);
    signIn_ = std::make_unique<LocalSignIn>(*backend_);
    signIn_->registerHandlers(backend_->localFunctions());
    signIn_->createAccount("Beheerder", "beheer@example.org", "een-lang-wachtwoord");
    // A member of the tenant, as the administrator lets them sign in.
    const JSONValue claims = JSONValue::object({{"medewerker", true}});
    backend_->trustedDatabase().commit(
        backend::WriteBatch()
            .set(backend::DocumentPath("localUsers/lid"),
                 {{"naam", backend::DocumentValue("Lid")},
                  {"claims", backend::DocumentValue::fromJSON(claims)},
                  {"tenant", backend::DocumentValue(std::string(LocalSignIn::kTenantKey))}})
            .set(backend::DocumentPath("accounts/lid"),
                 {{"tenant", backend::DocumentValue(std::string(LocalSignIn::kTenantKey))}}));
    backend_->auth().signInWithCustomToken(backend_->createCustomToken("lid", claims));
  }

  corvane::testing::TempDir dir_;
  corvane::testing::LoopbackServer server_;
  std::unique_ptr<agent::OllamaClient> ollama_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<LocalSignIn> signIn_;
};

TEST_F(LocalHostileCallsTest, HostileDataGetsAClearErrorAndChangesNothing) {
  // The data of a call: a value that is no object, an object without
  // fields, and every field holding one hostile value, with and without
  // the caller's own tenant (which lets the call go further).
  std::vector<std::pair<std::string, JSONValue>> requests = {
      {"null data", JSONValue()}, {"a number", JSONValue(7)}, {"a text", JSONValue("x")},
      {"a list", JSONValue::array({JSONValue("x")})}, {"no fields", JSONValue::object()}};
  const JSONValue ownTenant(std::string(LocalSignIn::kTenantKey));
  for (const auto& [what, value] : hostileValues()) {
    // Every field hostile; the same in the caller's own tenant (which lets
    // a call go further); plausible fields with hostile names of things.
    JSONValue everyField = plausibleFields();
    if (auto* members = everyField.mutableObject())
      for (auto& [field, member] : *members) member = value;
    for (const char* field : kNamingFields) everyField[field] = value;
    for (const char* field : kTenantFields) everyField[field] = value;
    requests.emplace_back(what + " everywhere", everyField);
    for (const char* field : kTenantFields) everyField[field] = ownTenant;
    requests.emplace_back(what + " but the tenant", std::move(everyField));
    JSONValue names = plausibleFields();
    for (const char* field : kNamingFields) names[field] = value;
    for (const char* field : kTenantFields) names[field] = ownTenant;
    requests.emplace_back(what + " as every name", std::move(names));
  }
  auto before = storedState(dir_.path());
  for (const char* name : kHostileCallables) {
    for (const auto& [what, data] : requests) {
      SCOPED_TRACE(std::string(name) + ": " + what);
      bool answered = false;
      try {
        (void)backend_->localFunctions().call(name, data, backend::CallOptions{}, {});
        answered = true;
      } catch (const backend::FunctionsError& error) {
        EXPECT_NE(error.code(), FunctionsErrorCode::internal) << error.what();
        EXPECT_NE(error.code(), FunctionsErrorCode::unknown) << error.what();
        EXPECT_NE(error.code(), FunctionsErrorCode::deadlineExceeded) << error.what();
        // A call only the cloud serves says so; every name here is served.
        EXPECT_EQ(std::string(error.what()).find("is not available in the local backend"), std::string::npos);
        EXPECT_FALSE(std::string(error.what()).empty());
      }
      auto after = storedState(dir_.path());
      if (!answered) {
        EXPECT_TRUE(after == before) << "a refused call changed what is stored";
        if (after != before) return;
        continue;
      }
      // What a call took as valid (the fields it reads were) stays within
      // the caller's tenant and names nothing by a path of its own.
      for (const auto& entry : after) {
        if (std::find(before.begin(), before.end(), entry) != before.end()) continue;
        const bool inReach = entry.rfind("(default) ", 0) == 0 || entry.rfind("lokaal ", 0) == 0 ||
                             entry.rfind("session ", 0) == 0;
        EXPECT_TRUE(inReach) << entry.substr(0, 200);
        EXPECT_EQ(entry.substr(0, entry.find(' ', entry.find(' ') + 1)).find(".."), std::string::npos)
            << entry.substr(0, 200);
      }
      before = std::move(after);
    }
  }
}

// A value of the wrong type where a call names the record it changes is
// refused, not taken as missing: that would make a new record instead.
TEST_F(LocalHostileCallsTest, AWronglyTypedNameOfARecordIsRefusedNotTakenAsNew) {
  const JSONValue note = JSONValue::object({{"title", "t"}, {"content", "c"}});
  const JSONValue lesson = JSONValue::object({{"titel", "t"}});
  const auto with = [](JSONValue base, const char* field, JSONValue value) {
    base[field] = std::move(value);
    return base;
  };
  struct Case {
    const char* name;
    JSONValue data;
  };
  const Case cases[] = {
      {"savePersonalKnowledgeItem", JSONValue::object({{"tenant", "lokaal"}, {"item", note}, {"id", 7}})},
      {"savePersonalKnowledgeItem", JSONValue::object({{"tenant", "lokaal"}, {"item", note}, {"id", true}})},
      {"savePersonalKnowledgeItem",
       JSONValue::object({{"tenant", "lokaal"}, {"item", note}, {"id", JSONValue::array({JSONValue("n1")})}})},
      {"savePersonalKnowledgeItem", JSONValue::object({{"tenant", "lokaal"}, {"item", with(note, "content", 7)}})},
      {"saveLesson", JSONValue::object({{"tenant", "lokaal"}, {"record", with(lesson, "id", -1)}})},
      {"saveLesson", JSONValue::object({{"tenant", "lokaal"}, {"record", with(lesson, "id", JSONValue::object())}})},
      {"saveLesson", JSONValue::object({{"tenant", "lokaal"}, {"record", lesson}, {"status", 1}})},
  };
  const auto before = storedState(dir_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.data.jsonString());
    try {
      (void)backend_->localFunctions().call(c.name, c.data, backend::CallOptions{}, {});
      ADD_FAILURE() << "taken";
    } catch (const backend::FunctionsError& error) {
      EXPECT_EQ(error.code(), FunctionsErrorCode::invalidArgument) << error.what();
    }
    EXPECT_TRUE(storedState(dir_.path()) == before);
  }
  // The same calls with their names as texts are taken.
  EXPECT_NO_THROW(backend_->localFunctions().call(
      "savePersonalKnowledgeItem", JSONValue::object({{"tenant", "lokaal"}, {"item", note}, {"id", "n1"}}),
      backend::CallOptions{}, {}));
  EXPECT_NO_THROW(backend_->localFunctions().call(
      "saveLesson", JSONValue::object({{"tenant", "lokaal"}, {"record", with(lesson, "id", "l1")}}),
      backend::CallOptions{}, {}));
}

}  // namespace
}  // namespace corvane::foundation
