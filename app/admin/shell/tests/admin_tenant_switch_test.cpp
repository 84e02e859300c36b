// A platform administrator signed in to the central tenant: the workspace
// lists the tenants, starts on the central catalogue, and switching to a
// tenant changes the scope (its catalogue, its counts, its directory); a
// directory hit in another tenant switches there first. The real view is
// drawn over the real workspace (one view per process: the views share the
// AdminHub singleton).
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "admin/shell/admin_duo_import_model.h"
#include "admin/shell/admin_organization_model.h"
#include "admin/shell/admin_screens.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/qml_registration.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/app_info.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/temp_dir.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/l10n_bridge.h"
#include "ui/ui_thread_poster.h"

void qml_register_types_Corvane_Ui();

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

std::vector<std::string> areaIDs(const QVariantList& sections) {
  std::vector<std::string> out;
  for (const auto& section : sections) out.push_back(section.toMap().value("id").toString().toStdString());
  return out;
}

class AdminTenantSwitchTest : public ::testing::Test {
 protected:
  AdminTenantSwitchTest() {
    backend::BackendConfig config;
    config.dataFolder = dir.path() / "backend";
    local = backend::LocalBackend::open(config);
    registerLocalAdminHandlers(*local);
    foundation::LocalSignIn(*local).seed();
    backend::WriteBatch central;
    central.set(DocumentPath("tenants/default"),
                {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                                                 {"schema", DocumentValue("tenant")},
                                                                 {"status", DocumentValue("publish")},
                                                                 {"locale", DocumentValue("default")}})},
                 {"tenant", DocumentValue("default")},
                 {"tenantId", DocumentValue("default")},
                 {"titel", DocumentValue("Centraal")}});
    local->database().commit(central);
    backend::WriteBatch people;
    people.set(DocumentPath("leerlingen/piet"),
               {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                                                {"schema", DocumentValue("leerlingen")},
                                                                {"status", DocumentValue("publish")},
                                                                {"locale", DocumentValue("lokaal")}})},
                {"naam", DocumentValue("Piet Jansen")}});
    local->database("lokaal").commit(people);
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
    workspace = std::make_unique<AdminWorkspace>(
        fixtures::centralAdministratorSetup(*local, *gateway, JSONValue::object({{"super", true}})));
  }

  // A switch installs the tenant once its models are made and its data is in.
  void switchAndWait(const QString& key) {
    workspace->switchTenant(key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->switchingTenant(); }, 10000));
    ASSERT_EQ(workspace->tenantKey(), key) << workspace->tenantError().toStdString() << " tenants " << workspace->tenants().size();
  }

  // Lets queued deliveries and started jobs end.
  void harnessIdle() {
    QTest::qWait(200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->switchingTenant(); }, 10000));
  }

  UiThreadPoster poster;
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  std::unique_ptr<AdminWorkspace> workspace;
};

TEST_F(AdminTenantSwitchTest, SwitchingTheTenantChangesTheScope) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->tenants().size() == 2; }, 10000));
  EXPECT_TRUE(workspace->canSwitchTenant());
  EXPECT_EQ(workspace->tenantKey(), "default");
  // "super" alone: the log book, the use, the advances and the newsletters.
  EXPECT_EQ(areaIDs(workspace->sections()), (std::vector<std::string>{"centralCustomers", "centralFinance", "centralContent"}));

  workspace->select("logboek");
  EXPECT_EQ(workspace->selection(), "logboek");
  EXPECT_EQ(workspace->knowledge().tenantKey(), "default");
  EXPECT_EQ(workspace->inspiration().tenantKey(), "default");
  const auto* centralKnowledge = &workspace->knowledge();
  workspace->inspiration().media().store("https://media/a.png", "png");
  workspace->switchTenant("lokaal");
  EXPECT_TRUE(workspace->switchingTenant());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->switchingTenant(); }, 10000));
  EXPECT_EQ(workspace->tenantKey(), "lokaal");
  // The knowledge and published content of the new tenant come with it;
  // the central tenant's media stay behind.
  EXPECT_NE(&workspace->knowledge(), centralKnowledge);
  EXPECT_EQ(workspace->knowledge().tenantKey(), "lokaal");
  EXPECT_EQ(workspace->inspiration().tenantKey(), "lokaal");
  EXPECT_EQ(&workspace->inspiration().database(), &workspace->model().db());
  EXPECT_FALSE(workspace->inspiration().media().find("https://media/a.png").has_value());
  EXPECT_EQ(workspace->selection(), "");  // the overview of the new scope
  EXPECT_EQ(areaIDs(workspace->sections()).front(), "registratie");
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->model().loaded(); }, 10000));
  // Record counts are a board administrator's; a platform administrator's
  // sections show none, also in a tenant.
  EXPECT_TRUE(workspace->counts().empty());
  EXPECT_EQ(workspace->model().tenantKey(), "lokaal");
  EXPECT_EQ(workspace->model().schools().size(), 1u);
  EXPECT_EQ(workspace->subtitle(), "Lokale omgeving");  // another tenant than the signed-in one
  EXPECT_EQ(workspace->selectionTitle(), workspace->text("ADMIN.TITLE"));

  // An unknown tenant changes nothing and says so.
  workspace->switchTenant("onbekend");
  EXPECT_EQ(workspace->tenantKey(), "lokaal");
  EXPECT_EQ(workspace->tenantError(), workspace->text("ADMIN.TENANT_UNKNOWN"));
  EXPECT_EQ(workspace->knowledge().tenantKey(), "lokaal");
}

// The environments screen of a platform administrator lists every tenant
// with its state and switches one off and on again; the stored record
// follows and the list shows the stored state.
// The window's workspace is made when the administration is first looked
// at, once, as the window's child; a window that goes takes it along, or
// takes the maker along when it was never looked at.
TEST_F(AdminTenantSwitchTest, TheWindowsWorkspaceIsMadeOnItsFirstReadAndGoesWithTheWindow) {
  AdminHub& hub = AdminHub::shared();
  int told = 0;
  QObject listener;
  QObject::connect(&hub, &AdminHub::workspaceChanged, &listener, [&] { ++told; });
  const AdminWorkspace::Setup setup = workspace->setup();
  for (const bool lookedAt : {true, false}) {
    auto window = std::make_unique<QObject>();
    int made = 0;
    hub.setWorkspaceMaker(window.get(), [&](QObject* parent) {
      ++made;
      return new AdminWorkspace(setup, parent);
    });
    EXPECT_EQ(made, 0);
    if (lookedAt) {
      AdminWorkspace* first = hub.adminWorkspace();
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first->parent(), window.get());
      EXPECT_EQ(hub.workspace(), first);
      EXPECT_EQ(made, 1);
    }
    const int before = told;
    window.reset();
    EXPECT_GT(told, before) << lookedAt;
    EXPECT_EQ(hub.adminWorkspace(), nullptr) << lookedAt;
    EXPECT_EQ(made, lookedAt ? 1 : 0);
  }
}

TEST_F(AdminTenantSwitchTest, TheEnvironmentsScreenSwitchesATenantOffAndOn) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->tenants().size() == 2; }, 10000));
  workspace->select("omgevingen");
  ASSERT_EQ(workspace->screen(), "tenants");
  QObject* list = workspace->tenantList();
  ASSERT_NE(list, nullptr);
  const auto rows = [&] { return list->property("rows").toList(); };
  const auto row = [&](const QString& id) {
    for (const auto& r : rows())
      if (r.toMap().value("id") == id) return r.toMap();
    return QVariantMap();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !list->property("loading").toBool(); }, 10000));
  ASSERT_EQ(rows().size(), 2) << list->property("error").toString().toStdString();
  EXPECT_EQ(row("default").value("title").toString(), "Centraal");
  // Piet is the one student of the local tenant (the counts follow the list).
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const auto& r : rows())
      if (r.toMap().value("id") != "default" && r.toMap().value("counts").toString().isEmpty()) return false;
    return true;
  }, 10000));
  EXPECT_TRUE(row(rows().at(0).toMap().value("id") == "default" ? rows().at(1).toMap().value("id").toString()
                                                                 : rows().at(0).toMap().value("id").toString())
                  .value("counts")
                  .toString()
                  .endsWith(workspace->text("ADMIN.STUDENTS_COUNT") + " 1"));
  EXPECT_EQ(list->property("title").toString(), workspace->text("PANELS.OMGEVINGEN"));
  EXPECT_TRUE(list->property("canSwitchActive").toBool());
  const QString lokaal = rows().at(0).toMap().value("id") == "default" ? rows().at(1).toMap().value("id").toString()
                                                                      : rows().at(0).toMap().value("id").toString();
  EXPECT_TRUE(row(lokaal).value("active").toBool());

  QMetaObject::invokeMethod(list, "setActive", Q_ARG(QString, lokaal), Q_ARG(bool, false));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !row(lokaal).value("active").toBool() && !list->property("busy").toBool(); },
                              10000))
      << list->property("error").toString().toStdString();
  EXPECT_EQ(row(lokaal).value("state").toString(), workspace->text("GROUPS.INACTIVE"));
  const auto stored = local->database().get(DocumentPath("tenants/" + lokaal.toStdString()));
  EXPECT_EQ(*stored.get(backend::FieldPath("_fl_meta_.status"))->stringValue(), "review");

  QMetaObject::invokeMethod(list, "setActive", Q_ARG(QString, lokaal), Q_ARG(bool, true));
  ASSERT_TRUE(QTest::qWaitFor([&] { return row(lokaal).value("active").toBool(); }, 10000));
  EXPECT_TRUE(list->property("error").toString().isEmpty());
}

TEST_F(AdminTenantSwitchTest, AHitInAnotherTenantSwitchesThereAndHandsOverItsSearch) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->tenants().size() == 2; }, 10000));
  AdminSearchHit hit;
  hit.type = "school";
  hit.id = "lokale-school";
  hit.searchValue = "Lokale school";
  hit.targetTenant = "lokaal";
  workspace->open(hit);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->selection() == "scholen"; }, 10000));
  EXPECT_EQ(workspace->tenantKey(), "lokaal");
  ASSERT_NE(workspace->organization(), nullptr);
  EXPECT_EQ(workspace->organization()->property("query").toString(), "Lokale school");

  // Without a target tenant a person hit opens nothing.
  workspace->showOverview();
  AdminSearchHit stray;
  stray.type = "person";
  stray.id = "x";
  workspace->open(stray);
  EXPECT_EQ(workspace->selection(), "");
}

// A route both catalogues have stays selected over a switch, with its
// panel made anew; a switch asked for while one runs is dropped; a switch
// while an operation runs on the model is refused and changes nothing.
TEST_F(AdminTenantSwitchTest, ASwitchKeepsASharedRouteDropsASecondSwitchAndWaitsForTheRunningOperation) {
  backend::WriteBatch second;
  second.set(DocumentPath("tenants/later"),
             {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                                              {"schema", DocumentValue("tenant")},
                                                              {"status", DocumentValue("publish")},
                                                              {"locale", DocumentValue("later")}})},
              {"tenant", DocumentValue("later")},
              {"tenantId", DocumentValue("later")},
              {"titel", DocumentValue("Later")}});
  local->database().commit(second);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->tenants().size() >= 2; }, 10000));
  ASSERT_NO_FATAL_FAILURE(switchAndWait("lokaal"));
  ASSERT_EQ(workspace->tenants().size(), 3);  // read again by the switch
  workspace->select("scholen");
  const QPointer<QObject> before = workspace->organization();
  ASSERT_FALSE(before.isNull());
  ASSERT_NO_FATAL_FAILURE(switchAndWait("later"));
  EXPECT_EQ(workspace->selection(), "scholen");
  EXPECT_TRUE(workspace->path().empty());
  ASSERT_NE(workspace->organization(), nullptr);
  EXPECT_NE(workspace->organization(), before.data());  // made over the new tenant's model
  // The central catalogue has no schools: the overview.
  ASSERT_NO_FATAL_FAILURE(switchAndWait("default"));
  EXPECT_EQ(workspace->selection(), "");

  // A second switch while the first runs is dropped, not queued.
  workspace->switchTenant("lokaal");
  ASSERT_TRUE(workspace->switchingTenant());
  workspace->switchTenant("later");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->switchingTenant(); }, 10000));
  EXPECT_EQ(workspace->tenantKey(), "lokaal");
  harnessIdle();
  EXPECT_EQ(workspace->tenantKey(), "lokaal");

  // Busy with an operation: refused with the unavailable text, nothing changes.
  workspace->select("scholen");
  workspace->model().setBusy(true);
  workspace->switchTenant("later");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->switchingTenant(); }, 10000));
  EXPECT_EQ(workspace->tenantKey(), "lokaal");
  EXPECT_EQ(workspace->selection(), "scholen");
  EXPECT_EQ(workspace->tenantError(), workspace->text("FILE.UNAVAILABLE"));
  workspace->model().setBusy(false);
  // The next switch that succeeds clears the message.
  ASSERT_NO_FATAL_FAILURE(switchAndWait("later"));
  EXPECT_TRUE(workspace->tenantError().isEmpty());
}

// A hit in a tenant published after the list was read: the list is read
// again once and the switch follows; a tenant that is nowhere opens nothing.
TEST_F(AdminTenantSwitchTest, AHitInATenantMissingFromTheListReadsTheListAgainOnce) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->tenants().size() == 2; }, 10000));
  backend::WriteBatch later;
  later.set(DocumentPath("tenants/later"),
            {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                                             {"schema", DocumentValue("tenant")},
                                                             {"status", DocumentValue("publish")},
                                                             {"locale", DocumentValue("later")}})},
             {"tenant", DocumentValue("later")},
             {"tenantId", DocumentValue("later")},
             {"titel", DocumentValue("Later")}});
  // Neither a test record nor a draft is a tenant to switch to.
  later.set(DocumentPath("tenants/proef"),
            {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"env", DocumentValue("test")},
                                                             {"schema", DocumentValue("tenant")},
                                                             {"status", DocumentValue("publish")},
                                                             {"locale", DocumentValue("proef")}})},
             {"tenant", DocumentValue("proef")},
             {"tenantId", DocumentValue("proef")},
             {"titel", DocumentValue("Proef")}});
  local->database().commit(later);
  EXPECT_EQ(workspace->tenants().size(), 2);

  AdminSearchHit nowhere;
  nowhere.type = "employee";
  nowhere.id = "x";
  nowhere.targetTenant = "proef";
  workspace->open(nowhere);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->tenants().size() == 3; }, 10000));
  harnessIdle();
  EXPECT_EQ(workspace->tenantKey(), "default");
  EXPECT_EQ(workspace->selection(), "");

  AdminSearchHit hit;
  hit.type = "employee";
  hit.id = "karin";
  hit.searchValue = "Karin";
  hit.targetTenant = "later";
  workspace->open(hit);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->selection() == "medewerkers"; }, 10000));
  EXPECT_EQ(workspace->tenantKey(), "later");
  EXPECT_EQ(workspace->takePendingSearch(AdminRoute::medewerkers), "Karin");
}

// The school picker of a central super administrator: all schools (the
// empty id) first, then the tenant's schools; a stranger's id is not taken;
// all schools stays chosen when the data is read again.
TEST_F(AdminTenantSwitchTest, TheSchoolPickerOffersAllSchoolsToACentralSuperAdministrator) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->tenants().size() == 2; }, 10000));
  ASSERT_NO_FATAL_FAILURE(switchAndWait("lokaal"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->model().loaded(); }, 10000));
  EXPECT_TRUE(workspace->showsSchoolPicker());  // one school, but may switch tenants
  // Before any choice the tenant's school is the selected one.
  EXPECT_FALSE(workspace->schoolID().isEmpty());
  const auto choices = workspace->schoolChoices();
  ASSERT_EQ(choices.size(), 2);
  EXPECT_EQ(choices.at(0).toMap().value("id").toString(), "");
  EXPECT_EQ(choices.at(0).toMap().value("name").toString(), workspace->text("ADMIN.ALL_SCHOOLS"));
  const QString school = choices.at(1).toMap().value("id").toString();
  EXPECT_FALSE(school.isEmpty());
  workspace->setSchoolID(school);
  EXPECT_EQ(workspace->schoolID(), school);
  workspace->setSchoolID("someone-elses");
  EXPECT_EQ(workspace->schoolID(), school);
  workspace->setSchoolID("");
  EXPECT_EQ(workspace->schoolID(), "");
  EXPECT_EQ(workspace->model().schoolID(), "");
  // Read again (as after a save), the choice of all schools stays.
  workspace->select("scholen");
  auto* records = qobject_cast<AdminOrganizationModel*>(workspace->organization());
  ASSERT_NE(records, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !records->loading(); }, 10000));
  QSignalSpy read(workspace.get(), &AdminWorkspace::sectionsChanged);
  Q_EMIT records->saved();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !read.isEmpty(); }, 10000));
  EXPECT_EQ(workspace->schoolID(), "");
}

TEST_F(AdminTenantSwitchTest, TheSearchWaitsForTwoCharactersAndFindsAcrossTheScope) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->tenants().size() == 2; }, 10000));
  ASSERT_NO_FATAL_FAILURE(switchAndWait("lokaal"));
  workspace->setQuery(" j ");
  EXPECT_FALSE(workspace->showsResults());
  EXPECT_FALSE(workspace->searching());
  workspace->setQuery("  JAnsen ");
  EXPECT_TRUE(workspace->showsResults());
  EXPECT_TRUE(workspace->searching());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->searching(); }, 10000));
  ASSERT_FALSE(workspace->searchFailed());
  ASSERT_EQ(workspace->hits().size(), 1);
  EXPECT_EQ(workspace->hits().front().toMap().value("identity").toString(), "person:piet");
  // The same text in another case starts no new run.
  const std::string key = workspace->searchKey();
  workspace->setQuery("jansen");
  EXPECT_EQ(workspace->searchKey(), key);
  EXPECT_FALSE(workspace->searching());
}

TEST_F(AdminTenantSwitchTest, EveryRouteShowsItsPanelOrTheUnavailableStateAndTheSchoolsOfferTheRegistry) {
  testing::ViewFaultWatch faults;
  local->localFunctions().registerHandler("getDuoImportContext", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"bestuur", JSONValue::object({{"nummer", 41234}, {"naam", "Stichting Ede"}})}});
  });
  local->localFunctions().registerHandler("duoCkanDatastoreSearch", [](const JSONValue& data, const backend::CallContext&) {
    JSONValue records = JSONValue::array();
    if (data.string("resourceKey") == std::optional<std::string>("adressen_bo:vestigingen"))
      records = JSONValue::array(
          {JSONValue::object({{"VESTIGINGSCODE", "11AA01"}, {"VESTIGINGSNAAM", "De Wilg"}, {"PLAATSNAAM", "Ede"}}),
           JSONValue::object({{"VESTIGINGSCODE", "11AA02"}, {"VESTIGINGSNAAM", "De Es"}, {"PLAATSNAAM", "Bennekom"}})});
    const auto total = static_cast<double>(records.arrayValue()->size());
    return JSONValue::object({{"success", true}, {"result", JSONValue::object({{"records", records}, {"total", total}})}});
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->tenants().size() == 2; }, 10000));
  ASSERT_NO_FATAL_FAILURE(switchAndWait("lokaal"));
  AdminHub::shared().setWorkspace(workspace.get());
  {
    testing::ViewHarness harness;
    qml_register_types_Corvane_Ui();
    registerAdminQml(harness.engine());
    ASSERT_NE(harness.load(QUrl("qrc:/Corvane/Admin/AdminView.qml"), {}, {1300, 760}), nullptr)
        << harness.errors().join("\n").toStdString();
    harness.settle(300);
    // Wide enough: the sidebar shows by itself.
    EXPECT_TRUE(qobject_cast<QQuickItem*>(harness.find("adminSectionList"))->isVisible());
    // The switch in the heading names the administered tenant.
    QObject* tenantSwitch = harness.find("adminTenantSwitch");
    ASSERT_NE(tenantSwitch, nullptr);
    EXPECT_TRUE(tenantSwitch->property("visible").toBool());
    EXPECT_EQ(tenantSwitch->property("currentText").toString(), "Lokale omgeving");
    // The school picker of a central super administrator starts with all schools.
    QObject* picker = harness.find("adminSchoolPicker");
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker->property("visible").toBool(); }, 5000));
    EXPECT_EQ(picker->property("count").toInt(), 2);
    QString firstSchool;
    QMetaObject::invokeMethod(picker, "textAt", Q_RETURN_ARG(QString, firstSchool), Q_ARG(int, 0));
    EXPECT_EQ(firstSchool, workspace->text("ADMIN.ALL_SCHOOLS"));
    harness.screenshot("admin-tenant-switch");
    const auto shown = [&](const QString& name) {
      return testing::findItemBelow(harness.window()->contentItem(), [&](QQuickItem* item) {
               return item->objectName() == name && item->isVisible();
             }) != nullptr;
    };
    for (const AdminRoute route : allAdminRoutes()) {
      if (route == AdminRoute::overview) continue;
      const QString raw = QString::fromUtf8(rawValue(route).data(), static_cast<qsizetype>(rawValue(route).size()));
      workspace->select(raw);
      harness.settle(30);
      const bool organisation = route == AdminRoute::scholen || route == AdminRoute::vakken;
      const bool environments = route == AdminRoute::omgeving || route == AdminRoute::omgevingen;
      const bool knowledge = route == AdminRoute::documentatie;
      const QString screen = organisation   ? "organization"
                             : environments ? "tenants"
                             : knowledge    ? "centralKnowledge"
                                            : "unavailable";
      const QString item = organisation   ? "adminOrganization"
                           : environments ? "adminTenants"
                           : knowledge    ? "adminCentralKnowledge"
                                          : "adminUnavailable";
      EXPECT_EQ(workspace->screen(), screen) << raw.toStdString();
      EXPECT_TRUE(QTest::qWaitFor([&] { return shown(item); }, 3000)) << raw.toStdString();
      if (route == AdminRoute::omgevingen) {
        // A platform administrator's environments, each with its switch.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown("adminTenantToggle_default"); }, 5000));
        harness.settle(50);
        harness.screenshot("admin-environments-platform");
      }
      EXPECT_TRUE(shown("adminBack")) << raw.toStdString();
      EXPECT_FALSE(workspace->selectionTitle().isEmpty());
      workspace->showOverview();
      harness.settle(10);
      EXPECT_TRUE(QTest::qWaitFor([&] { return shown("adminOverview"); }, 3000));
    }

    // A route whose screen an area registered shows that area's view over
    // the model its maker made; another route drops the model, and coming
    // back makes a fresh one.
    {
      const auto qmlPath = dir.path() / "RegisteredScreen.qml";
      {
        std::ofstream out(qmlPath);
        out << "import QtQuick\nItem { objectName: \"registeredScreen\"; property var admin; property var model;\n"
               "  Text { objectName: \"registeredScreenText\"; text: model ? model.objectName : \"\" } }\n";
      }
      int made = 0;
      registerAdminScreen(AdminRoute::medewerkers,
                          {QUrl::fromLocalFile(QString::fromStdString(qmlPath.string())).toString(),
                           [&made](AdminWorkspace& owner, QObject* parent) -> QObject* {
                             ++made;
                             auto* model = new QObject(parent);
                             model->setObjectName(QString::fromStdString("people of " + owner.model().tenantKey()));
                             return model;
                           }});
      workspace->select("medewerkers");
      EXPECT_EQ(workspace->screen(), "registered");
      ASSERT_NE(workspace->screenModel(), nullptr);
      QPointer<QObject> first = workspace->screenModel();
      EXPECT_TRUE(QTest::qWaitFor([&] { return shown("registeredScreen"); }, 3000));
      QObject* label = harness.find("registeredScreenText");
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->property("text").toString(), "people of lokaal");
      EXPECT_TRUE(shown("adminBack"));
      workspace->select("accounts");  // not registered: the unavailable state
      EXPECT_EQ(workspace->screen(), "unavailable");
      EXPECT_EQ(workspace->screenModel(), nullptr);
      EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 3000)) << "the screen's model outlived it";
      workspace->select("medewerkers");
      EXPECT_EQ(made, 2);
      // Another route with the same view: the view shows the new route's
      // model, not the one it was made with.
      registerAdminScreen(AdminRoute::leerlingen,
                          {QUrl::fromLocalFile(QString::fromStdString(qmlPath.string())).toString(),
                           [](AdminWorkspace&, QObject* parent) -> QObject* {
                             auto* model = new QObject(parent);
                             model->setObjectName("students");
                             return model;
                           }});
      EXPECT_TRUE(QTest::qWaitFor([&] { return shown("registeredScreen"); }, 3000));
      workspace->select("leerlingen");
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            QObject* text = harness.find("registeredScreenText");
            return text != nullptr && text->property("text").toString() == "students";
          },
          3000))
          << "the view kept the model of the route before";
      // The central catalogue has no students: the switch shows the overview.
      // While it runs the sections and the panel wait under the progress.
      workspace->switchTenant("default");
      ASSERT_TRUE(workspace->switchingTenant());
      ASSERT_TRUE(QTest::qWaitFor([&] { return shown("adminSwitching"); }, 3000));
      EXPECT_FALSE(harness.find("adminSectionList")->property("enabled").toBool());
      ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->switchingTenant(); }, 10000));
      ASSERT_EQ(workspace->tenantKey(), "default");
      EXPECT_TRUE(QTest::qWaitFor([&] { return !shown("adminSwitching"); }, 3000));
      EXPECT_TRUE(harness.find("adminSectionList")->property("enabled").toBool());
      EXPECT_EQ(workspace->screen(), "overview");
      EXPECT_EQ(workspace->screenModel(), nullptr);
      clearAdminScreens();
      ASSERT_NO_FATAL_FAILURE(switchAndWait("lokaal"));
      ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->model().loaded(); }, 10000));
    }

    // The schools offer the platform administrator the school registry:
    // the locations of the tenant's board it lacks are listed, the chosen
    // one is added after a confirmation, and the list no longer offers it.
    workspace->select("scholen");
    auto* records = qobject_cast<AdminOrganizationModel*>(workspace->organization());
    ASSERT_NE(records, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !records->loading(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.find("adminRegistryImport") != nullptr; }, 5000))
        << workspace->screen().toStdString();
    QObject* button = harness.find("adminRegistryImport");
    EXPECT_TRUE(button->property("visible").toBool());
    records->openRegistryImport();
    auto* registry = records->registryScreen();
    ASSERT_NE(registry, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !registry->loading(); }, 10000)) ;
    ASSERT_TRUE(registry->error().isEmpty()) << registry->error().toStdString();
    ASSERT_EQ(registry->rows().size(), 2);
    EXPECT_EQ(registry->rows().front().toMap().value("name").toString(), "De Es");  // by name
    EXPECT_TRUE(registry->description().contains("Stichting Ede"));
    registry->askAdd();  // nothing chosen yet
    EXPECT_FALSE(registry->confirmAsked());
    const QString wilg = registry->rows().at(1).toMap().value("id").toString();
    registry->toggle(wilg);
    harness.settle(100);
    EXPECT_NE(harness.find("adminDuoRow_" + wilg), nullptr);
    harness.screenshot("admin-registry-import");
    registry->askAdd();
    EXPECT_EQ(registry->confirmText(), "Lokale omgeving\n1");
    registry->runImport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->model().busy() && !registry->loading() && registry->rows().size() == 1; }, 10000))
        << workspace->modelError().toStdString();
    const auto stored = local->database("lokaal").get(DocumentPath("scholen/" + wilg.toStdString()));
    ASSERT_TRUE(stored.exists());
    EXPECT_EQ(*stored.get(backend::FieldPath("naam"))->stringValue(), "De Wilg");
    EXPECT_EQ(workspace->modelNotice().toStdString(), workspace->model().adminText("ADMIN.DUO_IMPORT.IMPORTED", {{"aantal", "1"}}));
    EXPECT_NE(workspace->modelNotice().toStdString(), "ADMIN.DUO_IMPORT.IMPORTED");
    harness.settle(100);
    harness.screenshot("admin-registry-import-done");
    records->closeRegistryImport();
    EXPECT_EQ(records->registryImporter(), nullptr);
  }
  AdminHub::shared().setWorkspace(nullptr);
  for (const QString& fault : testing::ViewFaultWatch::seen()) ADD_FAILURE() << "view fault: " << fault.toStdString();
}

// The shared pieces of the administration's forms: the labelled field
// (caption above, no placeholder, the accessory to the input's right,
// each edit told) and the message bar (an error before a notice, the extra
// line, the close).
TEST_F(AdminTenantSwitchTest, TheLabelledFieldAndTheMessageBarShowWhatTheyAreGiven) {
  testing::ViewFaultWatch faults;
  const auto qmlPath = dir.path() / "Pieces.qml";
  {
    std::ofstream out(qmlPath);
    out << "import QtQuick\nimport QtQuick.Layouts\nimport Corvane.Admin\n"
           "ColumnLayout { width: 400\n"
           "  property string edited: \"\"\n"
           "  property int closes: 0\n"
           "  AdminField { objectName: \"field\"; inputName: \"fieldInput\"; label: \"Naam\"; text: \"\"\n"
           "    onEdited: value => parent.edited = value\n"
           "    Rectangle { objectName: \"fieldAccessory\"; implicitWidth: 12; implicitHeight: 12 } }\n"
           "  AdminMessageBar { objectName: \"bar\"; Layout.fillWidth: true; error: \"Mislukt\"; notice: \"Bewaard\";\n"
           "    extra: \"Probeer het later opnieuw.\"; onClosed: parent.closes += 1 } }\n";
  }
  testing::ViewHarness harness;
  qml_register_types_Corvane_Ui();
  registerAdminQml(harness.engine());
  QObject* root = harness.load(QUrl::fromLocalFile(QString::fromStdString(qmlPath.string())), {}, {420, 300});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  harness.settle(100);
  auto* input = qobject_cast<QQuickItem*>(harness.find("fieldInput"));
  auto* caption = qobject_cast<QQuickItem*>(harness.find("fieldInput_caption"));
  auto* accessory = qobject_cast<QQuickItem*>(harness.find("fieldAccessory"));
  ASSERT_NE(input, nullptr);
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(accessory, nullptr);
  EXPECT_EQ(input->property("text").toString(), "");
  EXPECT_EQ(input->property("placeholderText").toString(), "");
  EXPECT_EQ(caption->property("text").toString(), "Naam");
  EXPECT_LT(caption->mapToScene({0, 0}).y(), input->mapToScene({0, 0}).y());
  EXPECT_GE(accessory->mapToScene({0, 0}).x(), input->mapToScene({input->width(), 0}).x());
  input->forceActiveFocus();
  QTest::keyClick(harness.window(), Qt::Key_A);
  EXPECT_EQ(root->property("edited").toString(), "a");

  auto* error = qobject_cast<QQuickItem*>(harness.find("adminError"));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->property("text").toString(), "Mislukt");
  EXPECT_EQ(harness.find("adminNotice"), nullptr);
  auto* extra = qobject_cast<QQuickItem*>(harness.find("adminMessageExtra"));
  ASSERT_NE(extra, nullptr);
  EXPECT_TRUE(extra->isVisible());
  EXPECT_EQ(extra->property("text").toString(), "Probeer het later opnieuw.");
  auto* close = qobject_cast<QQuickItem*>(harness.find("adminMessageClose"));
  ASSERT_NE(close, nullptr);
  const QPointF middle = close->mapToScene({close->width() / 2, close->height() / 2});
  QTest::mouseClick(harness.window(), Qt::LeftButton, {}, middle.toPoint());
  EXPECT_EQ(root->property("closes").toInt(), 1);
  for (const QString& fault : testing::ViewFaultWatch::seen()) ADD_FAILURE() << "view fault: " << fault.toStdString();
}

// Who may not administer (the window made no administration for them)
// sees the lock message and nothing of the area.
TEST_F(AdminTenantSwitchTest, WithoutAnAdministrationTheViewShowsTheLockMessage) {
  testing::ViewFaultWatch faults;
  foundation::SettingsStore settings(dir.path() / "language.json");
  foundation::TranslationCatalogs catalogs(foundation::resourcesFolder(), "Velmora");
  foundation::L10n l10n(settings, catalogs, [] { return foundation::SystemLanguages{}; });
  L10nBridge bridge(l10n);
  L10nBridge* const before = L10nBridge::instance();
  L10nBridge::setInstance(&bridge);
  AdminHub::shared().setWorkspace(nullptr);
  {
    testing::ViewHarness harness;
    qml_register_types_Corvane_Ui();
    registerAdminQml(harness.engine());
    ASSERT_NE(harness.load(QUrl("qrc:/Corvane/Admin/AdminView.qml"), {}, {900, 600}), nullptr)
        << harness.errors().join("\n").toStdString();
    harness.settle(100);
    const auto shown = [&](const QString& name) {
      return testing::findItemBelow(harness.window()->contentItem(), [&](QQuickItem* item) {
        return item->objectName() == name && item->isVisible();
      });
    };
    QQuickItem* message = shown("adminNoAccess");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString().toStdString(), l10n.text("NATIVE.ADMIN.NO_ACCESS"));
    EXPECT_NE(message->property("text").toString(), "NATIVE.ADMIN.NO_ACCESS");
    EXPECT_EQ(shown("adminSectionList"), nullptr);
    EXPECT_EQ(shown("adminSchoolPicker"), nullptr);
    harness.screenshot("admin-no-access");
  }
  L10nBridge::setInstance(before);
  for (const QString& fault : testing::ViewFaultWatch::seen()) ADD_FAILURE() << "view fault: " << fault.toStdString();
}

}  // namespace
}  // namespace corvane::app::admin
