// Every callable the app calls is either served by the embedded backend or
// answered by it with "needs the organisation's cloud backend".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "corvane/agent/model/ollama_client.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/function_groups.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/office/local_export_handlers.h"
#include "corvane/office/local_template_handlers.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

using core::JSONValue;
namespace fs = std::filesystem;

// Binary mode hands over the bytes as stored. A file that cannot be opened gives an empty string
// instead of an error, so in the source scan it would add no names.
std::string coverageFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names the app's own code (app/ and foundation/, tests left out)
// passes to the callable gateway, the backend's functions or the admin
// services, besides every name of the routing table.
std::set<std::string> appCallableNames() {
  std::set<std::string> names;
  // The routes come first so that a name no source file spells out as a literal is still checked.
  // The set folds together names found both here and in the scan.
  for (const auto& [name, group] : functionGroupRoutes()) names.emplace(name);
  // BackendCallable(gateway, "name"...), streamCallable(gateway, "name"...),
  // services.call("name"...), client.callFunction("name"...), ...; a name
  // is camelCase (one-word texts are the actions of other interfaces).
  const std::regex call(
      R"re((?:[Cc]all[A-Za-z]*|[Ss]tream[A-Za-z]*|[Cc]allable)\((?:\s*[A-Za-z_:.>*&-]+\s*,)?\s*"([a-z][a-z0-9]*[A-Z][A-Za-z0-9]*)")re");
  // Calls into the web view are script functions, not callables.
  constexpr std::string_view webView = "web_->";
  for (const char* area : {"app", "foundation"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(CORVANE_SOURCE_DIR) / area)) {
      if (!entry.is_regular_file()) continue;
      const auto& path = entry.path();
      if (path.extension() != ".cpp" && path.extension() != ".h") continue;
      // A callable that only a test uses needs no handler in the app, so test sources must not add
      // names.
      if (path.string().find("/tests/") != std::string::npos) continue;
      const std::string text = coverageFileText(path);
      // Group 1 is the quoted name, and the closing quote belongs to the pattern, so the whole
      // literal has to be the name. streamCallable(gateway, "generateAIResponse" yields
      // generateAIResponse, while call("open") yields nothing because an uppercase letter is
      // required.
      for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        const auto at = static_cast<std::size_t>(it->position(0));
        // The match starts at the called function, so a receiver stands just before it in the
        // text. The size check comes first because the offsets are unsigned: a match at offset 3
        // would otherwise give 3 - 6, a huge position on which compare throws.
        if (at >= webView.size() && text.compare(at - webView.size(), webView.size(), webView) == 0) continue;
        names.insert((*it)[1].str());
      }
    }
  }
  return names;
}

// Registers the app's local handlers on a fresh backend for each test. Members are destroyed in
// reverse order, so signIn_ goes before the backend_ it was built on, and ollama_ and dir_ outlive
// both; keep that order when adding members.
class CallableCoverageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    // What the app registers on its embedded backend.
    const LocalHandlerServices services{.ollama = &ollama_, .database = &backend_->database(), .backend = backend_.get()};
    registerLocalHandlers(backend_->localFunctions(), services);
    office::registerLocalExportHandlers(*backend_);
    office::registerLocalTemplateHandlers(*backend_, services);
    signIn_ = std::make_unique<LocalSignIn>(*backend_);
    signIn_->registerHandlers(backend_->localFunctions());
  }

  // The answer to a signed-out call of `name`.
  std::exception_ptr answerTo(const std::string& name) {
    // The exception is kept as a pointer so that each test can rethrow it and sort it by type.
    // Null means that the call returned normally.
    try {
      backend_->localFunctions().call(name, JSONValue::object());
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }

  corvane::testing::TempDir dir_;
  agent::OllamaClient ollama_{"http://127.0.0.1:9"};
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<LocalSignIn> signIn_;
};

TEST_F(CallableCoverageTest, EveryCallableOfTheAppIsServedOrNamedCloudOnly) {
  const auto names = appCallableNames();
  // Strictly more names than routes proves that the scan found something. With a wrong source
  // folder or a pattern that no longer matches, the set would hold the routes alone and the test
  // would stop here.
  ASSERT_GT(names.size(), functionGroupRoutes().size());  // the sources add names of their own
  for (const auto& name : names) {
    const std::exception_ptr answer = answerTo(name);
    bool cloudOnly = false;
    bool unserved = false;
    try {
      if (answer) std::rethrow_exception(answer);
    } catch (const backend::FunctionsError& error) {
      cloudOnly = isCloudOnlyError(error);
      // The cloud-only answer is ruled out before the code is looked at, so unserved means
      // unimplemented without that answer. Any other error, such as unauthenticated, shows that
      // something handled the name and counts as served.
      unserved = !cloudOnly && error.code() == backend::FunctionsErrorCode::unimplemented;
    } catch (...) {
    }
    EXPECT_FALSE(unserved) << name << " is neither served locally nor listed as cloud-only";
    // Equality works in both directions: a listed name that gets a different answer fails, and so
    // does a cloud-only answer for a name the table lacks.
    EXPECT_EQ(cloudOnly, isCloudOnlyCallable(name)) << name;
  }
}

TEST_F(CallableCoverageTest, TheCloudOnlyTableIsSortedAndNamesOnlyCallablesOfTheApp) {
  const auto names = appCallableNames();
  const auto table = cloudOnlyCallables();
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_TRUE(names.contains(std::string(table[i].name))) << table[i].name << " is no callable of the app";
    if (i > 0) {
      // Strictly less than the previous name also rules out duplicates, since two equal neighbours
      // fail.
      EXPECT_LT(table[i - 1].name, table[i].name);
    }
  }
}

TEST_F(CallableCoverageTest, ServedCallablesRefuseASignedOutCaller) {
  // The handlers the embedded backend serves itself, checked for the
  // signed-out caller (redeeming a sign-in code is how one signs in).
  for (const char* name : {"generateAIResponse", "verwerkBestand", "checkClosedModeRestrictions",
                           "prepareLocalGenerationPolicy", "getDesktopOfflinePolicy", "searchAdminDirectoryFn", "registerDesktopUse",
                           "getMijnLesgroepen", "exporteerResponse", "exporteerChatBerichten",
                           "listAiAlerts", "listWeeklyAiReports", "saveLesson",
                           "listPersonalKnowledgeItems", "savePersonalKnowledgeItem", "deletePersonalKnowledgeItem",
                           "groupChat", "translateContent", "adoptDocumentTemplateFiles",
                           "releaseDocumentTemplateFiles", "analyseerWordTemplate", "authorDocumentTemplateWithAi",
                           "listAdminLogbook", "getSchoolBudgetReport", "getSchoolChatReport",
                           "registerPersonalMcpHttpConnector", "disconnectMcpOAuth", "setLocalPersonPassword",
                           "checkRealtimeAccess", "manageAssistant", "editAssistantWithAi", "editLessonWithAi"}) {
    try {
      // All names get the same two arguments, and a normal return is a failure. An exception of
      // another type leaves the loop and fails the test, so the names after it go unchecked.
      backend_->localFunctions().call(name, JSONValue::object({{"fileId", "f-1"}, {"locale", "lokaal"}}));
      ADD_FAILURE() << name;
    } catch (const backend::FunctionsError& error) {
      EXPECT_EQ(error.code(), backend::FunctionsErrorCode::unauthenticated) << name;
    }
  }
}

TEST_F(CallableCoverageTest, TheCloudOnlyAnswerReachesTheUserInTheirLanguage) {
  ASSERT_FALSE(cloudOnlyCallables().empty());
  const std::string name(cloudOnlyCallables().front().name);
  const std::exception_ptr answer = answerTo(name);
  // Rethrowing a null pointer is undefined, so a call that returned normally has to end the test
  // here.
  ASSERT_TRUE(answer);
  try {
    std::rethrow_exception(answer);
  } catch (const std::exception& error) {
    EXPECT_EQ(errorMessageKey(error), kNeedsCloudBackendKey);
  }
  for (const char* language : {"nl", "en", "de", "fr"}) {
    // The catalogues are read straight from the source tree, so the check does not depend on which
    // language is applied.
    const auto catalogue = JSONValue::parse(coverageFileText(fs::path(CORVANE_SOURCE_DIR) / "foundation" /
                                                             "resources" / "i18n" / (std::string(language) + ".json")));
    const auto text = stringAtKeyPath(catalogue, kNeedsCloudBackendKey);
    ASSERT_TRUE(text) << language;
    EXPECT_NE(text->find("loud"), std::string::npos) << language;  // "cloud", "Cloud"
    EXPECT_EQ(text->find("not available in the local backend"), std::string::npos) << language;
  }
}

}  // namespace
}  // namespace corvane::foundation
