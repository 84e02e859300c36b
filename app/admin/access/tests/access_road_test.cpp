// The access times screen in the running application, offscreen, on the
// embedded backend with the access callables scripted: a board
// administrator who may update the limits record opens it from the
// administration overview's tile, sets the environment to its weekly hours
// in another time zone and saves (the limits record first, then the
// environment's policy), finds it so again when the screen is opened
// anew, starts temporary access for a group with a blocked feature and a
// limit and stops it again, and a planned window the backend refuses
// leaves an error and the group's windows as they were. On the AI
// features screen the environment blocks a students' feature and local
// commands (which the command policy then reads from the limits record),
// and a group below it shows that block and saves one of its own. In the
// permission matrix a role's rights are toggled and saved, and a save over
// a change someone else made meanwhile is refused with that change kept.
// The personal-data filter's choice for one category is saved into the
// limits record with all twelve categories.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <mutex>

#include <QQuickItem>
#include <QTest>

#include "admin/access/access_times_model.h"
#include "admin/access/features_model.h"
#include "admin/access/permissions_model.h"
#include "admin/access/pii_model.h"
#include "corvane/agent/environment/command_admin_policy.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "testing/road_app.h"
#include "testing/road_support.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

class AccessRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addLocalModelRoutes(modelServer); }

  backend::DocumentDatabase& tenantDb() { return app.local().database("lokaal"); }
  backend::DocumentDatabase& centralDb() { return app.local().database(); }

  // A board administrator of "lokaal" whose role may update the limits
  // record; the school has a group, the environment one limits record.
  void signInAsBoard() {
    app.chooseWorkFolder(temp.path() / "work");
    app.signIn([&](const std::string& uid) {
      const JSONValue claims = JSONValue::object({{"medewerker", true}, {"badmin", true}});
      fixtures::grantClaims(app.local(), uid, claims);
      const DocumentValue school(DocumentReference{tenantDb().name(), "scholen/lokale-school"});
      backend::WriteBatch batch;
      batch.set(DocumentPath("permissies/standaard"),
                {{"naam", DocumentValue("Standaard")},
                 {"order", DocumentValue(1)},
                 {"tenant", DocumentValue::fromJSON(JSONValue::parse(
                                R"({"scholen": {"view": true}, "limieten": {"update": {"tenantRecords": true}},
                                    "permissies": {"update": {"tenantRecords": true}}})"))}});
      batch.set(DocumentPath("permissies/docent"),
                {{"naam", DocumentValue("Docent")},
                 {"order", DocumentValue(2)},
                 {"kanToegekendWordenDoor", DocumentValue("Schoolbeheer")},
                 {"default", DocumentValue::fromJSON(JSONValue::parse(R"({"tenants": {"view": true}})"))},
                 {"tenant", DocumentValue::fromJSON(JSONValue::parse(R"({"assistenten": {"read": {"tenantRecords": true}}})"))}});
      batch.set(DocumentPath("permissies/super"), {{"naam", DocumentValue("Super")}, {"order", DocumentValue(0)}});
      batch.set(DocumentPath("limieten/lokaal"),
                {{"_fl_meta_", fixtures::recordMeta("limieten")},
                 {"heeftToegangsuren", DocumentValue(false)},
                 {"leerlingMcpToegang", DocumentValue(true)}});
      batch.set(DocumentPath("groepen/g1"),
                {{"_fl_meta_", fixtures::recordMeta("groepen")},
                 {"naam", DocumentValue("Groep 7")},
                 {"school", school},
                 {"aiPolicy", DocumentValue::fromJSON(JSONValue::parse(
                                  R"({"availability": {"plannedWindows": [{"id": "w1", "startAt": "2026-03-14T08:30:00Z",
                                      "endAt": "2026-03-14T10:00:00Z"}]}})"))}});
      tenantDb().commit(batch);
      scriptAccessCalls();
      app.local().auth().signOut();
    }, {1280, 1700});
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    admin = AdminHub::shared().adminWorkspace();
  }

  // The signed-in window's way to the rights screen, through the
  // administration's section; `matrix` is its model once it has loaded.
  void openPermissions(PermissionsModel*& matrix) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    admin = AdminHub::shared().adminWorkspace();
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminSection_permissies", 10000)));
    ASSERT_NE(app.waitShown("permissionsScreen"), nullptr);
    matrix = qobject_cast<PermissionsModel*>(admin->screenModel());
    ASSERT_NE(matrix, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !matrix->loading(); }, 10000));
  }

  // The backend's access calls: a start writes a running session into the
  // group's policy, a stop ends it, a planned window is refused.
  void scriptAccessCalls() {
    auto& functions = app.local().localFunctions();
    functions.registerHandler("manageAiAccess", [this](const JSONValue& data, const backend::CallContext&) {
      {
        std::lock_guard lock(mutex);
        accessRequests.push_back(data);
      }
      const std::string action = data.string("action").value_or("");
      if (action == "schedule")
        throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "Geen planning toegestaan");
      const std::string path = "groepen/" + data.string("targetId").value_or("");
      JSONValue policy = tenantDb().get(DocumentPath(path)).get(FieldPath("aiPolicy"))->toJSON();
      if (action == "start")
        policy["availability"]["activeSession"] = JSONValue::object(
            {{"enabled", true}, {"expiresAt", backend::Timestamp::fromTimePoint(std::chrono::system_clock::now() +
                                                                                std::chrono::minutes(45)).rfc3339()},
             {"restrictions", *data.member("restrictions")}});
      if (action == "stop") policy["availability"]["activeSession"]["enabled"] = false;
      tenantDb().commit(backend::WriteBatch().update(DocumentPath(path), {{FieldPath("aiPolicy"), DocumentValue::fromJSON(policy)}}));
      return JSONValue::object({{"ok", true}});
    });
    functions.registerHandler("listActiveAiAccess", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      listRequests.push_back(data);
      return JSONValue::parse(R"({"targets": [{"label": "Groep 5", "targetType": "groep", "targetId": "g5",
                                               "expiresAt": "2099-01-01T00:00:00Z"}]})");
    });
  }

  AccessTimesModel* screen() const { return qobject_cast<AccessTimesModel*>(admin->screenModel()); }

  void openScreen() {
    QQuickItem* tile = app.waitShown("adminTile_toegangstijden", 10000);
    ASSERT_NE(tile, nullptr);
    ASSERT_NO_FATAL_FAILURE(app.click(tile));
    ASSERT_NE(app.waitShown("accessTimesScreen"), nullptr);
    ASSERT_NE(screen(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->loading() && screen()->hasSelection(); }, 10000))
        << screen()->error().toStdString();
    app.harness->settle(100);
  }

  // Clicks an item and waits until the screen's request or save ended.
  bool clickAndWait(const QString& name) {
    QQuickItem* item = app.waitShown(name, 5000);
    if (item == nullptr || !item->isEnabled()) return false;
    bool ended = false;
    bool succeeded = false;
    const auto connection = QObject::connect(screen(), &AccessTimesModel::finished, [&](bool ok) {
      ended = true;
      succeeded = ok;
    });
    app.click(item);
    const bool waited = QTest::qWaitFor([&] { return ended; }, 10000);
    QObject::disconnect(connection);
    app.harness->settle(100);
    return waited && succeeded;
  }

  void typeInto(const QString& name, const QString& text) {
    QQuickItem* field = app.waitShown(name, 5000);
    ASSERT_NE(field, nullptr) << name.toStdString();
    ASSERT_NO_FATAL_FAILURE(app.click(field));
    QTest::keyClick(app.harness->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(app.harness->window(), Qt::Key_Backspace);
    for (const QChar c : text) QTest::keyClick(app.harness->window(), c.toLatin1());
    app.harness->settle(100);
  }

  JSONValue stored(backend::DocumentDatabase& db, const std::string& path, const char* field) {
    const auto document = db.get(DocumentPath(path));
    const auto* value = document.get(FieldPath(field));
    return value ? value->toJSON() : JSONValue();
  }

  void screenshot(const QString& name) {
    app.harness->settle(300);
    (void)app.harness->screenshot(name);
  }

  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  // What the scripted handlers record, declared before the application: a
  // handler still answering while it closes reaches them.
  std::mutex mutex;
  std::vector<JSONValue> accessRequests;
  std::vector<JSONValue> listRequests;
  testing::RoadApp app{temp.path(), modelServer.baseUrl()};
  AdminWorkspace* admin = nullptr;
};

TEST_F(AccessRoadTest, ABoardAdministratorSetsWeeklyHoursAndManagesAGroupsTemporaryAccess) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  ASSERT_NO_FATAL_FAILURE(openScreen());

  // The environment comes first and is selected: no inheriting, the time
  // zone offered, no temporary access below it.
  EXPECT_EQ(screen()->selectedID(), "tenant:lokaal");
  EXPECT_TRUE(screen()->canEditSettings());
  EXPECT_EQ(app.shown("accessMode_inherit"), nullptr);
  EXPECT_NE(app.shown("accessTimeZone"), nullptr);
  EXPECT_EQ(app.shown("accessTemporary"), nullptr);
  EXPECT_EQ(screen()->mode(), "always");
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(listRequests.empty());
    EXPECT_EQ(listRequests.back(), JSONValue::object({{"tenantId", "lokaal"}}));
  }
  ASSERT_NE(app.waitShown("accessActiveRow_0"), nullptr);
  EXPECT_FALSE(app.shown("accessSave")->isEnabled());

  // Weekly hours in London: Monday from 9, Saturday's end pulled down.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("accessMode_scheduled")));
  ASSERT_NE(app.waitShown("accessDay_maandag"), nullptr);
  QQuickItem* zone = app.shown("accessTimeZone");
  ASSERT_TRUE(QMetaObject::invokeMethod(zone, "activated", Q_ARG(int, 4)));  // Europe/London
  screen()->setDayStart("maandag", 9);
  screen()->setDayEnd("zaterdag", 0);
  app.harness->settle(100);
  EXPECT_TRUE(screen()->dirty());
  screenshot("admin-access-tenant-hours");
  ASSERT_TRUE(clickAndWait("accessSave")) << screen()->error().toStdString();
  EXPECT_EQ(screen()->notice().toStdString(), admin->text("ADMIN.TOEGANGSTIJDEN.SAVED").toStdString());
  EXPECT_FALSE(screen()->dirty());
  EXPECT_EQ(stored(tenantDb(), "limieten/lokaal", "heeftToegangsuren"), JSONValue(true));
  EXPECT_EQ(stored(tenantDb(), "limieten/lokaal", "timeZone"), JSONValue("Europe/London"));
  EXPECT_EQ(stored(tenantDb(), "limieten/lokaal", "toegangsuren.maandag"), JSONValue::parse(R"({"van": 9, "tot": 20})"));
  EXPECT_EQ(stored(tenantDb(), "limieten/lokaal", "leerlingMcpToegang"), JSONValue(true));  // other keys stay
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "aiPolicy.enabled"), JSONValue(true));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "aiPolicy.availability.mode"), JSONValue("enabled"));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "aiPolicy.availability.toegangsuren.maandag"),
            JSONValue::parse(R"({"van": 9, "tot": 20})"));

  // Opened anew, the screen reads what was stored.
  admin->back();
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  ASSERT_EQ(app.shown("accessTimesScreen"), nullptr);
  admin->select("toegangstijden");
  ASSERT_NE(app.waitShown("accessTimesScreen"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen() && !screen()->loading() && screen()->hasSelection(); }, 10000));
  EXPECT_EQ(screen()->mode(), "scheduled");
  EXPECT_EQ(screen()->timeZone(), "Europe/London");
  EXPECT_EQ(screen()->edit().hours.at("maandag"), (DayHours{9, 20}));
  EXPECT_EQ(screen()->edit().hours.at("zaterdag"), (DayHours{0, 0}));

  // The group: internet search blocked, at most 20 interactions, 45 minutes.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("accessTarget_groep:g1")));
  ASSERT_NE(app.waitShown("accessTemporary"), nullptr);
  EXPECT_EQ(screen()->mode(), "inherit");
  ASSERT_NE(app.waitShown("accessWindow_0"), nullptr);
  EXPECT_EQ(app.shown("accessStop"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("accessBlockInternet")));
  ASSERT_NO_FATAL_FAILURE(typeInto("accessSessionLimit", "20"));
  ASSERT_TRUE(clickAndWait("accessDuration_45")) << screen()->error().toStdString();
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(accessRequests.size(), 1u);
    EXPECT_EQ(accessRequests[0], JSONValue::parse(R"({"tenantId": "lokaal", "targetType": "groep", "targetId": "g1",
        "action": "start", "durationMinutes": 45,
        "restrictions": {"features": {"internetSearchAllowed": false}, "sessionLimit": 20}})"));
  }
  EXPECT_EQ(screen()->notice().toStdString(), admin->text("ADMIN.TOEGANGSTIJDEN.SESSION_UPDATED").toStdString());
  ASSERT_NE(app.waitShown("accessStop"), nullptr);
  EXPECT_TRUE(screen()->hasActiveAccess());
  EXPECT_TRUE(screen()->blockInternet());  // read back from the running session
  EXPECT_EQ(screen()->sessionLimit(), "20");
  EXPECT_TRUE(app.shown("accessDuration_30")->property("text").toString().startsWith("+"));
  screenshot("admin-access-temporary");

  ASSERT_TRUE(clickAndWait("accessStop"));
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(accessRequests.size(), 2u);
    EXPECT_EQ(accessRequests[1], JSONValue::parse(R"({"tenantId": "lokaal", "targetType": "groep", "targetId": "g1",
        "action": "stop"})"));
  }
  EXPECT_FALSE(screen()->hasActiveAccess());
  EXPECT_EQ(stored(tenantDb(), "groepen/g1", "aiPolicy.availability.activeSession.enabled"), JSONValue(false));

  // A planned window the backend refuses: its message, the windows kept.
  ASSERT_NO_FATAL_FAILURE(typeInto("accessWindowStart", "2030-05-01 10:15"));
  ASSERT_NO_FATAL_FAILURE(typeInto("accessWindowEnd", "2030-05-01 10:15"));
  EXPECT_FALSE(app.shown("accessAddWindow")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(typeInto("accessWindowEnd", "2030-05-01 11:45"));
  EXPECT_FALSE(clickAndWait("accessAddWindow"));
  EXPECT_EQ(screen()->error(), "Geen planning toegestaan");
  ASSERT_NE(app.waitShown("accessError"), nullptr);
  ASSERT_NE(app.shown("accessWindow_0"), nullptr);
  EXPECT_EQ(stored(tenantDb(), "groepen/g1", "aiPolicy.availability.plannedWindows").arrayValue()->size(), 1u);
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(accessRequests.size(), 3u);
    EXPECT_EQ(accessRequests[2].string("action"), "schedule");
    EXPECT_TRUE(accessRequests[2].string("startAt").value_or("").ends_with(":15:00.000Z"));
    EXPECT_EQ(*accessRequests[2].member("restrictions"), JSONValue::parse(R"({"features": {"internetSearchAllowed": false}, "sessionLimit": 20})"));
  }
  screenshot("admin-access-window-refused");
}

TEST_F(AccessRoadTest, FeaturesAreSavedPerLevelAndTheDesktopSwitchesReachTheCommandPolicy) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  QQuickItem* tile = app.waitShown("adminTile_features", 10000);
  ASSERT_NE(tile, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(tile));
  ASSERT_NE(app.waitShown("featuresScreen"), nullptr);
  auto* features = qobject_cast<FeaturesModel*>(admin->screenModel());
  ASSERT_NE(features, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !features->loading() && features->hasSelection(); }, 10000))
      << features->error().toStdString();
  app.harness->settle(100);
  EXPECT_EQ(features->selectedID(), "tenant:lokaal");
  // The environment is named as such, above and in the picker, under the
  // environment's section; the groups follow under their own.
  EXPECT_EQ(app.waitShown("featuresSubtitle")->property("text").toString(), admin->text("ADMIN.POLICY_COMMON.ENVIRONMENT"));
  QStringList picker;
  for (const auto& row : features->targetRows("")) picker << row.toMap().value("title").toString();
  ASSERT_GE(picker.size(), 4);
  EXPECT_EQ(picker[0], admin->text("ADMIN.POLICY_COMMON.ENVIRONMENT"));
  EXPECT_EQ(picker[1], admin->text("ADMIN.POLICY_COMMON.ENVIRONMENT"));
  EXPECT_TRUE(picker.contains(admin->text("ADMIN.POLICY_COMMON.GROUPS"))) << picker.join(", ").toStdString();
  EXPECT_EQ(app.shown("featuresTargetNoTarget"), nullptr);
  // A search that no group holds leaves the environment and drops the groups.
  ASSERT_NO_FATAL_FAILURE(typeInto("featuresTargetSearch", "zzz"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return app.shown("featuresTarget_groep:g1") == nullptr; }, 3000));
  EXPECT_NE(app.shown("featuresTarget_tenant:lokaal"), nullptr);
  screenshot("admin-features-search");
  ASSERT_NO_FATAL_FAILURE(typeInto("featuresTargetSearch", ""));
  ASSERT_NE(app.waitShown("featuresTarget_groep:g1", 3000), nullptr);
  ASSERT_NE(app.waitShown("featuresDesktop"), nullptr);
  EXPECT_EQ(app.shown("feature_leerling_internetSearchAllowed_inherit"), nullptr);  // no inheriting at the top
  auto saveAndWait = [&](const QString& button) {
    bool ended = false;
    bool ok = false;
    const auto connection = QObject::connect(features, &FeaturesModel::finished, [&](bool succeeded) {
      ended = true;
      ok = succeeded;
    });
    app.click(app.waitShown(button));
    const bool waited = QTest::qWaitFor([&] { return ended; }, 10000);
    QObject::disconnect(connection);
    app.harness->settle(100);
    return waited && ok;
  };

  // The environment: students may not search the internet; no local
  // commands, so no automatic runs either.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("feature_leerling_internetSearchAllowed_block")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("desktopFlag_lokaleCommandosToegestaan")));
  EXPECT_FALSE(app.shown("desktopFlag_lokaleCommandosAutomatischToegestaan")->isEnabled());
  EXPECT_TRUE(features->dirty());
  screenshot("admin-features-tenant");
  ASSERT_TRUE(saveAndWait("featuresSave")) << features->error().toStdString();
  EXPECT_EQ(features->notice().toStdString(), admin->text("ADMIN.FEATURES.SAVED").toStdString());
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "aiPolicy.leerlingFeatures.internetSearchAllowed"), JSONValue(false));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "aiPolicy.medewerkerFeatures"),
            JSONValue::parse(R"({"spraakChatAllowed": true, "htmlDocumentGenerationAllowed": true, "mcpAllowed": true})"));
  EXPECT_EQ(stored(tenantDb(), "limieten/lokaal", "lokaleCommandosToegestaan"), JSONValue(false));
  EXPECT_EQ(stored(tenantDb(), "limieten/lokaal", "lokaleCommandosAutomatischToegestaan"), JSONValue(false));
  // What the command manager enforces, read from that record.
  const auto limits = backend::documentDataToJSON(*tenantDb().get(DocumentPath("limieten/lokaal")).data);
  const agent::CommandAdminPolicy policy(limits);
  EXPECT_FALSE(policy.enabled);
  EXPECT_FALSE(policy.autoRunAllowed);

  // The group below: the environment's block shows, its allow is closed;
  // the group blocks MCP tools of its own and keeps its planned window.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("featuresTarget_groep:g1")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return features->selectedID() == "groep:g1"; }, 5000));
  app.harness->settle(100);
  // Below the environment the subtitle is the level's own title.
  QString groupTitle;
  for (const auto& target : features->targets())
    if (target.toMap().value("id") == "groep:g1") groupTitle = target.toMap().value("title").toString();
  EXPECT_FALSE(groupTitle.isEmpty());
  EXPECT_EQ(app.waitShown("featuresSubtitle")->property("text").toString(), groupTitle);
  EXPECT_EQ(app.shown("featuresDesktop"), nullptr);
  QQuickItem* status = app.waitShown("featureStatus_leerling_internetSearchAllowed");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->property("text").toString(),
            admin->text("ADMIN.FEATURES.NOW_BLOCKED_VIA", {{"source", admin->text("ADMIN.FEATURES.SOURCES.TENANT")}}));
  EXPECT_FALSE(app.shown("feature_leerling_internetSearchAllowed_allow")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("feature_leerling_mcpAllowed_block")));
  screenshot("admin-features-group");
  ASSERT_TRUE(saveAndWait("featuresSave")) << features->error().toStdString();
  EXPECT_EQ(stored(tenantDb(), "groepen/g1", "aiPolicy.leerlingFeatures"), JSONValue::parse(R"({"mcpAllowed": false})"));
  EXPECT_EQ(stored(tenantDb(), "groepen/g1", "aiPolicy.availability.plannedWindows").arrayValue()->size(), 1u);
  EXPECT_EQ(stored(tenantDb(), "groepen/g1", "aiPolicy.medewerkerFeatures"), JSONValue());
  // Reloaded: the group reads its own block and the status follows it.
  EXPECT_EQ(features->edit().student.at("mcpAllowed"), "block");
  EXPECT_FALSE(features->dirty());
}

// A fresh installation's rights list the roles it starts with (stored
// without an order), the board administrator's among them.
TEST_F(AccessRoadTest, AFreshInstallationsRightsListTheRolesItStartsWith) {
  app.chooseWorkFolder(temp.path() / "work");
  app.signIn({}, {1280, 900});
  PermissionsModel* matrix = nullptr;
  ASSERT_NO_FATAL_FAILURE(openPermissions(matrix));
  EXPECT_TRUE(matrix->error().isEmpty()) << matrix->error().toStdString();
  QStringList ids;
  for (const auto& role : matrix->roles()) ids << role.toMap().value("id").toString();
  for (const char* seeded : {"badmin", "medewerker", "leerling"}) EXPECT_TRUE(ids.contains(seeded)) << seeded;
  EXPECT_NE(app.waitShown("permissionsRole_badmin", 5000), nullptr);
  EXPECT_EQ(app.shown("permissionsNoRoles"), nullptr);
}

// An environment without roles: the screen says so instead of an empty
// list beside a bare heading.
TEST_F(AccessRoadTest, AnEnvironmentWithoutRolesSaysThereAreNoRolesYet) {
  app.chooseWorkFolder(temp.path() / "work");
  app.signIn([&](const std::string& uid) {
    // A platform administrator, whose rights come with the role itself.
    fixtures::grantClaims(app.local(), uid,
                          JSONValue::object({{"medewerker", true}, {"admin", true}, {"badmin", true}, {"super", true}}));
    auto& environment = app.local().trustedDatabase("lokaal");
    backend::WriteBatch none;
    for (const auto& role : environment.query(backend::Query(backend::CollectionPath("permissies"))).documents)
      none.remove(role.path);
    environment.commit(none);
  }, {1280, 900});
  PermissionsModel* matrix = nullptr;
  ASSERT_NO_FATAL_FAILURE(openPermissions(matrix));
  ASSERT_TRUE(matrix->roles().isEmpty());
  QQuickItem* none = app.waitShown("permissionsNoRoles", 5000);
  ASSERT_NE(none, nullptr);
  const QString expected = matrix->error().isEmpty() ? admin->text("BEWERK_PERMISSIE.NO_ROLES") : matrix->error();
  EXPECT_EQ(none->property("text").toString(), expected);
  EXPECT_EQ(app.shown("permissionsEmpty"), nullptr);
}

TEST_F(AccessRoadTest, ARolesRightsAreToggledAndSavedAndAConcurrentChangeIsKept) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  admin->select("permissies");
  ASSERT_NE(app.waitShown("permissionsScreen"), nullptr);
  auto* matrix = qobject_cast<PermissionsModel*>(admin->screenModel());
  ASSERT_NE(matrix, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !matrix->loading() && matrix->hasSelection(); }, 10000))
      << matrix->error().toStdString();
  app.harness->settle(100);
  // No platform role for a board administrator; the first role is chosen.
  QStringList ids;
  for (const auto& role : matrix->roles()) ids << role.toMap().value("id").toString();
  // The ordered roles first, then those stored without an order (the ones
  // the installation started with) by id.
  EXPECT_EQ(ids, (QStringList{"standaard", "docent", "badmin", "leerling", "medewerker"}));
  EXPECT_EQ(matrix->selectedID(), "standaard");
  EXPECT_TRUE(matrix->canEdit());

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("permissionsRole_docent")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return matrix->selectedID() == "docent"; }, 5000));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("permissionsInspection_geschiedenisLeerling")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("permissionsCollection_accounts")));
  EXPECT_FALSE(app.waitShown("permissionsRight_accounts_read_alleRecords")->isEnabled());  // only its tile
  EXPECT_TRUE(app.shown("permissionsRight_accounts_view")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("permissionsCollection_accounts")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("permissionsCollection_assistenten")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("permissionsRight_assistenten_read_alleRecords")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("permissionsRight_assistenten_update_eigenRecords")));
  EXPECT_TRUE(matrix->dirty());
  screenshot("admin-permissions-role");

  auto saveAndWait = [&]() {
    bool ended = false;
    bool ok = false;
    const auto connection = QObject::connect(matrix, &PermissionsModel::finished, [&](bool succeeded) {
      ended = true;
      ok = succeeded;
    });
    app.click(app.waitShown("permissionsSave"));
    const bool waited = QTest::qWaitFor([&] { return ended; }, 10000);
    QObject::disconnect(connection);
    (void)QTest::qWaitFor([&] { return !matrix->loading(); }, 5000);
    app.harness->settle(200);
    return waited && ok;
  };
  ASSERT_TRUE(saveAndWait()) << matrix->error().toStdString();
  EXPECT_EQ(matrix->notice().toStdString(), admin->text("ADMIN.CHANGES_SAVED").toStdString());
  EXPECT_EQ(stored(tenantDb(), "permissies/docent", "inzage"),
            JSONValue::parse(R"({"geschiedenisLeerling": true, "geschiedenisMedewerker": false, "bestandenLeerling": false,
                                 "bestandenMedewerker": false, "lessen": false, "assistenten": false})"));
  EXPECT_EQ(stored(tenantDb(), "permissies/docent", "tenant.assistenten.read.alleRecords"), JSONValue(true));
  EXPECT_EQ(stored(tenantDb(), "permissies/docent", "tenant.assistenten.read.tenantRecords"), JSONValue(true));  // no box, kept
  EXPECT_EQ(stored(tenantDb(), "permissies/docent", "tenant.assistenten.update"),
            JSONValue::parse(R"({"eigenRecords": true, "tenantRecords": false, "alleRecords": false})"));
  EXPECT_EQ(stored(tenantDb(), "permissies/docent", "tenant.videos.view"), JSONValue(false));
  EXPECT_EQ(stored(tenantDb(), "permissies/docent", "default.tenants.view"), JSONValue(true));  // not this screen's
  EXPECT_EQ(stored(tenantDb(), "permissies/docent", "_fl_meta_.schema"), JSONValue("permissies"));
  EXPECT_FALSE(matrix->dirty());
  EXPECT_TRUE(matrix->edit().inspection.at("geschiedenisLeerling"));

  // Someone else removes the right meanwhile; a save over it is refused.
  tenantDb().commit(backend::WriteBatch().update(DocumentPath("permissies/docent"),
                                                 {{FieldPath("inzage.geschiedenisLeerling"), DocumentValue(false)}}));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("permissionsInspection_lessen")));
  EXPECT_FALSE(saveAndWait());
  EXPECT_FALSE(matrix->error().isEmpty());
  EXPECT_TRUE(matrix->dirty());
  EXPECT_EQ(stored(tenantDb(), "permissies/docent", "inzage.geschiedenisLeerling"), JSONValue(false));
  EXPECT_EQ(stored(tenantDb(), "permissies/docent", "inzage.lessen"), JSONValue(false));
}

TEST_F(AccessRoadTest, ThePersonalDataFilterIsSavedIntoTheLimitsRecord) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  admin->select("pii");
  ASSERT_NE(app.waitShown("piiScreen"), nullptr);
  auto* pii = qobject_cast<PiiModel*>(admin->screenModel());
  ASSERT_NE(pii, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pii->loading(); }, 10000)) << pii->error().toStdString();
  ASSERT_TRUE(pii->hasRecord());
  EXPECT_TRUE(pii->active());
  EXPECT_EQ(pii->settings().actions.at("bsn"), "maskeren");  // the default without stored settings
  app.harness->settle(100);
  QQuickItem* bsn = app.waitShown("piiAction_bsn");
  ASSERT_NE(bsn, nullptr);
  ASSERT_TRUE(QMetaObject::invokeMethod(bsn, "activated", Q_ARG(int, 3)));  // blokkeren
  app.harness->settle(100);
  EXPECT_TRUE(pii->dirty());
  bool ended = false;
  bool ok = false;
  QObject::connect(pii, &PiiModel::finished, [&](bool succeeded) {
    ended = true;
    ok = succeeded;
  });
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("piiSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended && !pii->loading(); }, 10000));
  ASSERT_TRUE(ok) << pii->error().toStdString();
  ASSERT_NE(app.waitShown("piiSaved"), nullptr);
  const JSONValue stored = this->stored(tenantDb(), "limieten/lokaal", "ppiInstellingen");
  EXPECT_EQ(*stored.member("actief"), JSONValue(true));
  ASSERT_EQ(stored.member("categorieen")->arrayValue()->size(), 12u);
  EXPECT_EQ((*stored.member("categorieen")->arrayValue())[4], JSONValue::parse(R"({"sleutel": "bsn", "actie": "blokkeren"})"));
  EXPECT_EQ(this->stored(tenantDb(), "limieten/lokaal", "leerlingMcpToegang"), JSONValue(true));  // other fields stay
  EXPECT_EQ(pii->settings().actions.at("bsn"), "blokkeren");  // read back
  screenshot("admin-access-pii");
}

TEST_F(AccessRoadTest, SavingTheEnvironmentWithoutALimitsRecordWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  tenantDb().commit(backend::WriteBatch().remove(DocumentPath("limieten/lokaal")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  ASSERT_NO_FATAL_FAILURE(openScreen());
  const JSONValue before = stored(centralDb(), "tenants/lokaal", "aiPolicy");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("accessMode_disabled")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("accessSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->error().isEmpty(); }, 5000));
  EXPECT_EQ(screen()->error().toStdString(), admin->text("ADMIN.TOEGANGSTIJDEN.NO_LIMIET").toStdString());
  EXPECT_TRUE(screen()->dirty());
  app.harness->settle(300);
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "aiPolicy"), before);
}

}  // namespace
}  // namespace corvane::app::admin
