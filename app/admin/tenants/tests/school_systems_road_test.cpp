// A school's link to Somtoday and a tenant's OpenAI key on the window's
// road, offscreen, on the embedded backend with scripted callables. A
// platform administrator opens the schools from the administration, opens
// a school's Somtoday link, finds its location through the discovery
// (the first one failing with its message), saves the settings after the
// question, starts a synchronisation, reads the run's changes and stops it. In the tenant editor the API-key record
// shows its stored key only as a mask, and the key is replaced after the
// question, the request naming the old key only by its digest.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>

#include <QJsonDocument>
#include <QQuickItem>
#include <QTest>

#include "admin/model/native_tenant_model.h"
#include "admin/shell/tests/admin_test_support.h"
#include "admin/shell/admin_workspace.h"
#include "admin/tenants/school_integration_model.h"
#include "admin/tenants/tenants_screen_model.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/app_folders.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

constexpr const char* kOrganization = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kLocation = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

DocumentData meta(const char* schema) {
  return {{"env", DocumentValue("production")}, {"locale", DocumentValue("lokaal")},
          {"schema", DocumentValue(schema)}, {"status", DocumentValue("publish")}};
}

class SchoolSystemsRoadTest : public ::testing::Test {
 protected:
  SchoolSystemsRoadTest() {
    testing::addLocalModelRoutes(modelServer);
    app.chooseWorkFolder(temp.path() / "work");
  }

  backend::LocalBackend& local() { return app.local(); }
  backend::DocumentDatabase& tenant() { return local().database("lokaal"); }

  void signInAsPlatformAdministrator() {
    app.signIn([&](const std::string& uid) {
      fixtures::grantClaims(local(), uid, JSONValue::object({{"medewerker", true}, {"super", true}}));
      local().auth().signOut();
    });
    ASSERT_NE(shown("nav-admin"), nullptr);
    click("nav-admin");
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    workspace = AdminHub::shared().adminWorkspace();
  }

  QQuickItem* shown(const QString& name, int timeout = 15000) { return app.waitShown(name, timeout); }
  void click(const QString& name) {
    QQuickItem* target = shown(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    app.click(target);
    app.harness->settle(150);
  }
  void typeInto(const QString& name, const QString& text) {
    ASSERT_NO_FATAL_FAILURE(click(name));
    QTest::keyClick(app.harness->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(app.harness->window(), Qt::Key_Backspace);
    for (const QChar c : text) QTest::keyClick(app.harness->window(), c.toLatin1());
    app.harness->settle(100);
  }
  // The embedded backend's database file and its log, as bytes.
  static std::string backendFileBytes() {
    const auto folder = RuntimeHost::appDataDirectory(foundation::dataFolderName(foundation::currentDesktopBrand())) /
                        "backend" / "backend";
    std::string bytes;
    for (const char* name : {"backend.sqlite", "backend.sqlite-wal"}) {
      std::ifstream in(folder / name, std::ios::binary);
      bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_FALSE(bytes.empty()) << folder;
    return bytes;
  }
  void commit(backend::DocumentDatabase& database, const std::string& path, DocumentData data, bool merge = false) {
    backend::WriteBatch batch;
    if (merge)
      batch.setMerge(DocumentPath(path), std::move(data));
    else
      batch.set(DocumentPath(path), std::move(data));
    database.commit(batch);
  }

  // The scripted backend of the link: every request, and what a run does.
  // Written by the backend's handler thread; read under the lock.
  std::mutex mutex;
  std::vector<std::pair<std::string, JSONValue>> calls;
  JSONValue eduVLink;  // the eduV link the backend keeps; null until saved
  std::vector<JSONValue> requests(const std::string& name) {
    std::lock_guard lock(mutex);
    std::vector<JSONValue> out;
    for (const auto& [called, payload] : calls)
      if (called == name) out.push_back(payload);
    return out;
  }
  void script(const std::string& name, std::function<JSONValue(const JSONValue&)> answer) {
    local().localFunctions().registerHandler(name, [this, name, answer](const JSONValue& data, const backend::CallContext&) {
      {
        std::lock_guard lock(mutex);
        calls.emplace_back(name, data);
      }
      return answer(data);
    });
  }
  void scriptSomtoday() {
    // The first discovery fails; the next one finds the location.
    script("fetchSomtodayVestigingen", [this](const JSONValue&) {
      if (requests("fetchSomtodayVestigingen").size() == 1)
        throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "Somtoday did not answer");
      return JSONValue::object({{"vestigingen", JSONValue::array({JSONValue::object({{"uuid", kLocation}, {"naam", "Noord havo"}})})}});
    });
    // A run starts: its log, and the school marked as synchronising.
    script("manualSomtodaySync", [this](const JSONValue&) {
      commit(tenant(), "scholen/s1/somtodaySyncLogs/run1",
             {{"startTime", DocumentValue(backend::Timestamp{1767000000, 0})},
              {"status", DocumentValue("running")},
              {"progress", DocumentValue(DocumentData{{"phase", DocumentValue("students")}})},
              {"stats", DocumentValue(DocumentData{{"leerlingen", DocumentValue(std::int64_t{12})}})}});
      commit(tenant(), "scholen/s1",
             {{"somtodayConfig", DocumentValue(DocumentData{{"syncInProgressBy", DocumentValue("sync-worker")}})}}, true);
      return JSONValue::object({{"started", true}});
    });
    script("cancelSomtodaySync", [this](const JSONValue&) {
      commit(tenant(), "scholen/s1/somtodaySyncLogs/run1", {{"status", DocumentValue("cancelled")}}, true);
      backend::WriteBatch clear;
      clear.update(DocumentPath("scholen/s1"),
                   {{backend::FieldPath("somtodayConfig.syncInProgressBy"), DocumentValue()}});
      tenant().commit(clear);
      return JSONValue::object();
    });
    script("getSomtodaySyncChanges", [](const JSONValue&) {
      return JSONValue::parse(R"({"changes": [{"displayName": "Ann de Vries", "action": "update",
          "changedFields": [{"field": "klas", "before": "1a", "after": "2a"}]}]})");
    });
  }

  UiThreadPoster poster;
  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  testing::RoadApp app{temp.path(), modelServer.baseUrl()};
  AdminWorkspace* workspace = nullptr;
};

TEST_F(SchoolSystemsRoadTest, APlatformAdministratorLinksASchoolToSomtodayAndFollowsItsRun) {
  scriptSomtoday();
  ASSERT_NO_FATAL_FAILURE(signInAsPlatformAdministrator());
  commit(tenant(), "scholen/s1", {{"naam", DocumentValue("Noord")}, {"brinNummer", DocumentValue("01AB")},
                                  {"_fl_meta_", DocumentValue(meta("scholen"))}});
  click("adminTile_scholen");
  ASSERT_NE(shown("adminRecord_s1"), nullptr);
  ASSERT_NE(shown("adminEduV_s1"), nullptr);
  click("adminSomtoday_s1");
  ASSERT_NE(shown("schoolSystem"), nullptr);
  auto* screen = qobject_cast<SchoolIntegrationModel*>(workspace->organization()->property("schoolSystem").value<QObject*>());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->busy(); }, 10000));
  EXPECT_EQ(screen->error(), "");
  EXPECT_NE(shown("schoolSystemNoRuns"), nullptr);
  EXPECT_FALSE(shown("schoolSystemSave")->isEnabled());
  EXPECT_FALSE(shown("schoolSystemSync")->isEnabled());
  EXPECT_FALSE(shown("schoolSystemDiscover")->isEnabled());

  // Switched on, the organisation typed, its location found and chosen.
  click("schoolSystemEnabled");
  ASSERT_NO_FATAL_FAILURE(typeInto("schoolSystemOrganization", kOrganization));
  EXPECT_FALSE(shown("schoolSystemSave")->isEnabled());  // no location yet
  // The first discovery fails: its message on the screen, the form usable
  // again, nothing to choose.
  click("schoolSystemDiscover");
  ASSERT_NE(shown("schoolSystemError"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->busy(); }, 10000));
  EXPECT_FALSE(screen->error().isEmpty());
  EXPECT_EQ(shown("schoolSystemError")->property("text").toString(), screen->error());
  EXPECT_EQ(app.shown("schoolSystemChoice"), nullptr);
  EXPECT_TRUE(shown("schoolSystemDiscover")->isEnabled());
  // Asked again, it finds the location and the message goes.
  click("schoolSystemDiscover");
  ASSERT_NE(shown("schoolSystemChoice"), nullptr) << screen->error().toStdString();
  EXPECT_EQ(screen->error(), "");
  ASSERT_EQ(requests("fetchSomtodayVestigingen").size(), 2u);
  EXPECT_EQ(requests("fetchSomtodayVestigingen")[1].string("organizationUuid"), std::optional<std::string>(kOrganization));
  EXPECT_EQ(requests("fetchSomtodayVestigingen")[1].string("schoolId"), std::optional<std::string>("s1"));
  screen->choose(kLocation);
  app.harness->settle(100);
  EXPECT_EQ(shown("schoolSystemLocation")->property("text").toString(), kLocation);
  app.harness->screenshot("admin-school-systems-somtoday");

  // Saved after the question; the record holds the settings.
  click("schoolSystemSave");
  ASSERT_NE(shown("schoolSystemConfirm"), nullptr);
  EXPECT_EQ(shown("schoolSystemQuestion")->property("text").toString(), workspace->text("SOMTODAY.CONFIG.SAVE"));
  click("schoolSystemQuestionYes");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->busy() && !screen->dirty(); }, 10000));
  const auto stored = tenant().get(DocumentPath("scholen/s1"));
  const auto* config = stored.data->at("somtodayConfig").mapValue();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->at("enabled"), DocumentValue(true));
  EXPECT_EQ(config->at("vestigingUuid"), DocumentValue(kLocation));
  EXPECT_EQ(stored.data->at("naam"), DocumentValue("Noord"));
  EXPECT_EQ(workspace->modelNotice(), workspace->text("SOMTODAY.SETTINGS_SAVED"));

  // A synchronisation, after the question: the run shows with its phase
  // and statistics, and the stop button while it runs.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("schoolSystemSync")->isEnabled(); }, 5000));
  click("schoolSystemSync");
  click("schoolSystemQuestionYes");
  ASSERT_NE(shown("schoolSystemRun_run1"), nullptr) << screen->error().toStdString();
  ASSERT_NE(shown("schoolSystemStop"), nullptr);
  EXPECT_EQ(requests("manualSomtodaySync").size(), 1u);
  const auto lines = screen->runs().at(0).toMap().value("lines").toList();
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0].toMap().value("text").toString(), workspace->text("SOMTODAY.STATUS.RUNNING"));
  EXPECT_EQ(lines[2].toMap().value("text").toString(), workspace->text("SOMTODAY.PHASES.STUDENTS"));
  EXPECT_EQ(lines[3].toMap().value("text").toString(), "leerlingen: 12");

  // The run's changes.
  click("schoolSystemRun_run1");
  ASSERT_NE(shown("schoolSystemChange_0"), nullptr) << screen->error().toStdString();
  EXPECT_EQ(requests("getSomtodaySyncChanges")[0].string("syncLogId"), std::optional<std::string>("run1"));
  EXPECT_EQ(screen->changes().at(0).toMap().value("fields").toStringList(), QStringList{"klas: 1a \u2192 2a"});
  app.harness->screenshot("admin-school-systems-run");

  // Stopped after the question; the stop button goes with the run.
  click("schoolSystemStop");
  click("schoolSystemQuestionYes");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("schoolSystemStop") == nullptr && !screen->busy(); }, 15000));
  EXPECT_EQ(requests("cancelSomtodaySync").size(), 1u);
  EXPECT_EQ(screen->runs().at(0).toMap().value("lines").toList().at(0).toMap().value("text").toString(),
            workspace->text("SOMTODAY.STATUS.CANCELLED"));

  // Edits left unsaved: closing asks first.
  ASSERT_NO_FATAL_FAILURE(typeInto("schoolSystemOrganization", "x"));
  click("schoolSystemClose");
  ASSERT_NE(shown("schoolSystemLeave"), nullptr);
  click("schoolSystemQuestionYes");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("schoolSystem") == nullptr; }, 5000));
  ASSERT_NE(shown("adminRecord_s1"), nullptr);
}

TEST_F(SchoolSystemsRoadTest, AnEduVLinkIsFoundSavedAndThenFixed) {
  script("getEduVState", [this](const JSONValue&) {
    std::lock_guard lock(mutex);
    JSONValue state = JSONValue::parse(R"({"partners": [{"id": "p1", "name": "Magister", "environment": "production"}],
        "runs": [{"id": "e1", "status": "completed", "startedAt": "2026-01-05T08:00:00Z",
                  "counts": {"created": 3, "updated": 1}}, {"status": "lost"}]})");
    if (!eduVLink.isNull()) state["connection"] = JSONValue::object({{"config", eduVLink}});
    return state;
  });
  script("discoverEduVSchools", [](const JSONValue&) {
    return JSONValue::parse(R"({"schools": [{"name": "Lyceum Noord", "organizationalUnits": [
        {"name": "Havo", "identifiers": {"digideliveryid": "dd-1", "branchcode": "b-1"}}]}]})");
  });
  script("saveEduVConfig", [this](const JSONValue& data) {
    std::lock_guard lock(mutex);
    if (const auto* config = data.member("config")) eduVLink = *config;
    return JSONValue::object();
  });
  script("getEduVChanges", [](const JSONValue&) {
    return JSONValue::parse(R"({"changes": [{"recordId": "leerling-7", "action": "created",
        "fields": [{"field": "klas", "after": {"jaar": 2, "niveau": 4}}]}]})");
  });
  ASSERT_NO_FATAL_FAILURE(signInAsPlatformAdministrator());
  commit(tenant(), "scholen/s1", {{"naam", DocumentValue("Noord")}, {"brinNummer", DocumentValue("01AB")},
                                  {"_fl_meta_", DocumentValue(meta("scholen"))}});
  click("adminTile_scholen");
  click("adminEduV_s1");
  ASSERT_NE(shown("schoolSystem"), nullptr);
  auto* screen = qobject_cast<SchoolIntegrationModel*>(workspace->organization()->property("schoolSystem").value<QObject*>());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->busy(); }, 10000));
  EXPECT_EQ(screen->error(), "");
  // The first partner and its environment; the run without an id is left out.
  EXPECT_EQ(screen->config().value("partner").toString(), "p1");
  EXPECT_EQ(screen->config().value("environment").toString(), "production");
  ASSERT_EQ(screen->runs().size(), 1);
  ASSERT_NE(shown("schoolSystemRun_e1"), nullptr);

  // The unit found, chosen: its id and id type; switched on; saved after
  // the question, naming no stored link.
  click("schoolSystemDiscover");
  ASSERT_NE(shown("schoolSystemChoice"), nullptr) << screen->error().toStdString();
  EXPECT_EQ(requests("discoverEduVSchools")[0].string("partner"), std::optional<std::string>("p1"));
  screen->choose("dd-1");
  click("schoolSystemEnabled");
  EXPECT_EQ(shown("schoolSystemOrgId")->property("text").toString(), "dd-1");
  EXPECT_TRUE(shown("schoolSystemSave")->isEnabled());
  EXPECT_FALSE(shown("schoolSystemSync")->isEnabled());  // unsaved edits first
  app.harness->screenshot("admin-school-systems-eduv");
  click("schoolSystemSave");
  EXPECT_EQ(shown("schoolSystemQuestion")->property("text").toString(), workspace->text("EDUV.SAVE"));
  click("schoolSystemQuestionYes");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->busy() && !screen->dirty(); }, 10000));
  const auto saved = requests("saveEduVConfig");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(saved[0].member("expectedConfig")->isNull());
  EXPECT_EQ(saved[0].member("config")->string("orgIdType"), std::optional<std::string>("DD_ID"));
  EXPECT_EQ(saved[0].member("config")->member("enabled")->boolValue(), true);
  // The stored link now fixes partner and organisation; the switch stays.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->locked(); }, 5000));
  app.harness->settle(100);
  EXPECT_FALSE(shown("schoolSystemOrgId")->isEnabled());
  EXPECT_FALSE(shown("schoolSystemDiscover")->isEnabled());
  EXPECT_TRUE(shown("schoolSystemEnabled")->isEnabled());
  EXPECT_TRUE(shown("schoolSystemSync")->isEnabled());

  // The run's changes: named by the record id, the value as JSON.
  click("schoolSystemRun_e1");
  ASSERT_NE(shown("schoolSystemChange_0"), nullptr) << screen->error().toStdString();
  EXPECT_EQ(requests("getEduVChanges")[0].string("runId"), std::optional<std::string>("e1"));
  const auto change = screen->changes().at(0).toMap();
  EXPECT_EQ(change.value("name").toString(), "leerling-7");
  EXPECT_EQ(change.value("fields").toStringList(), QStringList{"klas: \u2014 \u2192 {\"jaar\":2,\"niveau\":4}"});
  app.harness->screenshot("admin-school-systems-eduv-run");
}

TEST_F(SchoolSystemsRoadTest, ATenantsOpenAIKeyIsReplacedAfterTheQuestion) {
  const std::string oldKey = "sk-old-secret-abcd1234";
  // The first request is not carried out (nothing persisted); the second is.
  script("rotateOpenAIApiKey", [this](const JSONValue&) {
    if (requests("rotateOpenAIApiKey").size() == 1) return JSONValue::object({{"persisted", false}});
    commit(local().database(), "apiSleutels/k1", {{"openAi", DocumentValue("sk-new-secret-wxyz9876")}}, true);
    return JSONValue::object({{"persisted", true}});
  });
  ASSERT_NO_FATAL_FAILURE(signInAsPlatformAdministrator());
  DocumentData metaMap = meta("apiSleutels");
  commit(local().database(), "apiSleutels/k1",
         {{"openAiProjectId", DocumentValue("proj_noord")}, {"openAi", DocumentValue(oldKey)},
          {"_fl_meta_", DocumentValue(metaMap)}});
  workspace->select("omgeving");
  ASSERT_NE(shown("adminTenant_lokaal"), nullptr);
  auto* screen = qobject_cast<TenantsScreenModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  app.harness->settle(200);
  click("adminTenantEdit_lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editing() && !screen->editorLoading(); }, 10000));
  // The tenant record asked for again and, before it answers, the API-key
  // record: only the later answer fills the editor.
  ASSERT_NE(shown("tenantForm_tenants"), nullptr);
  app.click(shown("tenantForm_tenants"));
  click("tenantForm_apiSleutels");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editorFormID() == "apiSleutels" && !screen->editorLoading(); }, 10000));
  app.harness->settle(200);
  EXPECT_EQ(screen->editorFormID(), "apiSleutels");
  EXPECT_EQ(screen->editorError(), "");

  // The stored key shows only as its mask; it is nowhere in the screen.
  QQuickItem* keyField = shown("tenantField_openAi");
  ASSERT_NE(keyField, nullptr);
  EXPECT_EQ(keyField->property("text").toString(), "");
  EXPECT_EQ(keyField->property("placeholderText").toString(), "\u2022\u2022\u2022\u20221234");
  EXPECT_EQ(QJsonDocument::fromVariant(screen->fields()).toJson().indexOf("sk-old"), -1);

  // Unsaved edits first block the rotation.
  ASSERT_TRUE(shown("tenantRotateKey")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(typeInto("tenantField_openAiProjectId", "proj_x"));
  EXPECT_FALSE(shown("tenantRotateKey")->isEnabled());
  click("tenantForm_apiSleutels");  // read again, without the edit
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->editorLoading() && screen->canRotate(); }, 10000));

  click("tenantRotateKey");
  ASSERT_NE(shown("tenantRotation"), nullptr);
  EXPECT_TRUE(shown("tenantRotationMessage")->property("text").toString().endsWith("\nproj_noord"));
  app.harness->screenshot("admin-tenants-key-rotation");
  EXPECT_TRUE(requests("rotateOpenAIApiKey").empty());
  click("tenantRotationConfirm");
  // Not carried out: the message, the old key's mask, no saved notice.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->saving() && !screen->editorError().isEmpty(); }, 10000));
  EXPECT_EQ(app.shown("tenantEditorSaved"), nullptr);
  EXPECT_EQ(shown("tenantField_openAi")->property("placeholderText").toString(), "\u2022\u2022\u2022\u20221234");
  // Asked again, it works.
  click("tenantRotateKey");
  click("tenantRotationConfirm");
  ASSERT_NE(shown("tenantEditorSaved"), nullptr) << screen->editorError().toStdString();
  const auto sent = requests("rotateOpenAIApiKey");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].string("apiConfigId"), std::optional<std::string>("k1"));
  EXPECT_EQ(sent[0].string("projectId"), std::optional<std::string>("proj_noord"));
  EXPECT_EQ(sent[0].string("tenant"), std::optional<std::string>("lokaal"));
  EXPECT_EQ(sent[0].string("expectedKeyDigest"), std::optional<std::string>(lowerHexDigest(oldKey)));
  EXPECT_EQ(sent[0].jsonString().find("sk-"), std::string::npos);
  // Read again: the new key's mask.
  EXPECT_EQ(shown("tenantField_openAi")->property("placeholderText").toString(), "\u2022\u2022\u2022\u20229876");
  app.harness->screenshot("admin-tenants-key-rotated");
  // Neither key lies in the clear in the backend's file.
  const std::string file = backendFileBytes();
  EXPECT_EQ(file.find("sk-old-secret"), std::string::npos);
  EXPECT_EQ(file.find("sk-new-secret"), std::string::npos);
}

// A key the administrator types into the API-key form: stored sealed (the
// file never holds it), shown again only as its mask, and read in the
// clear by the backend's own handler that proves it to the provider.
TEST_F(SchoolSystemsRoadTest, ATenantsOpenAIKeyTypedInTheFormIsKeptSealed) {
  const std::string typed = "sk-typed-secret-5678";
  std::string seenByHandler;
  script("rotateOpenAIApiKey", [&](const JSONValue& request) {
    // What a handler that calls the provider reads: the key itself.
    const auto stored = local().trustedDatabase().get(DocumentPath("apiSleutels/" + *request.string("apiConfigId")));
    seenByHandler = stored.exists() && stored.get("openAi") && stored.get("openAi")->stringValue()
                        ? *stored.get("openAi")->stringValue()
                        : std::string();
    return JSONValue::object({{"persisted", true}});
  });
  ASSERT_NO_FATAL_FAILURE(signInAsPlatformAdministrator());
  workspace->select("omgeving");
  ASSERT_NE(shown("adminTenant_lokaal"), nullptr);
  auto* screen = qobject_cast<TenantsScreenModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  app.harness->settle(200);
  click("adminTenantEdit_lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editing() && !screen->editorLoading(); }, 10000));
  click("tenantForm_apiSleutels");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editorFormID() == "apiSleutels" && !screen->editorLoading(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(typeInto("tenantField_openAiProjectId", "proj_noord"));
  ASSERT_NO_FATAL_FAILURE(typeInto("tenantField_openAi", QString::fromStdString(typed)));
  ASSERT_TRUE(screen->canSave()) << screen->saveValues().jsonString();
  click("tenantEditorSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->savedNotice() && !screen->editorLoading(); }, 10000))
      << screen->editorError().toStdString();
  // Read again: only the mask.
  EXPECT_EQ(shown("tenantField_openAi")->property("text").toString(), "");
  EXPECT_EQ(shown("tenantField_openAi")->property("placeholderText").toString(), "\u2022\u2022\u2022\u20225678");
  EXPECT_EQ(backendFileBytes().find(typed), std::string::npos) << "the typed key lies in the clear in the file";

  click("tenantRotateKey");
  click("tenantRotationConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !requests("rotateOpenAIApiKey").empty() && !screen->saving(); }, 10000))
      << screen->editorError().toStdString();
  EXPECT_EQ(screen->editorError(), "");
  const auto sent = requests("rotateOpenAIApiKey");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].string("expectedKeyDigest"), std::optional<std::string>(lowerHexDigest(typed)));
  EXPECT_EQ(seenByHandler, typed);
  EXPECT_EQ(backendFileBytes().find(typed), std::string::npos);
}

}  // namespace
}  // namespace corvane::app::admin
