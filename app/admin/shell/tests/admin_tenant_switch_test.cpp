// A platform administrator signed in to the central tenant: the workspace
// lists the tenants, starts on the central catalogue, and switching to a
// tenant changes the scope (its catalogue, its counts, its directory); a
// directory hit in another tenant switches there first. The real view is
// drawn over the real workspace (one view per process: the views share the
// AdminHub singleton).
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "admin/shell/admin_duo_import_model.h"
#include "admin/shell/admin_organization_model.h"
#include "admin/shell/admin_screens.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/qml_registration.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/temp_dir.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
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
  EXPECT_EQ(workspace->tenantKey(), "lokaal");
  EXPECT_EQ(workspace->selection(), "scholen");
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

TEST_F(AdminTenantSwitchTest, TheSearchWaitsForTwoCharactersAndFindsAcrossTheScope) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->tenants().size() == 2; }, 10000));
  workspace->switchTenant("lokaal");
  ASSERT_EQ(workspace->tenantKey(), "lokaal");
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
  workspace->switchTenant("lokaal");
  AdminHub::shared().setWorkspace(workspace.get());
  {
    testing::ViewHarness harness;
    qml_register_types_Corvane_Ui();
    registerAdminQml(harness.engine());
    ASSERT_NE(harness.load(QUrl("qrc:/Corvane/Admin/AdminView.qml"), {}, {1100, 760}), nullptr)
        << harness.errors().join("\n").toStdString();
    harness.settle(300);
    // The switch in the heading names the administered tenant.
    QObject* tenantSwitch = harness.find("adminTenantSwitch");
    ASSERT_NE(tenantSwitch, nullptr);
    EXPECT_TRUE(tenantSwitch->property("visible").toBool());
    EXPECT_EQ(tenantSwitch->property("currentText").toString(), "Lokale omgeving");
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
      if (route == AdminRoute::wekelijkseRapporten) {
        // The window's own weekly reports screen: the view sends it there.
        EXPECT_EQ(workspace->screen(), "weeklyReports");
        continue;
      }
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
      workspace->switchTenant("default");  // a tenant switch returns to the overview
      EXPECT_EQ(workspace->screen(), "overview");
      EXPECT_EQ(workspace->screenModel(), nullptr);
      clearAdminScreens();
      workspace->switchTenant("lokaal");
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

}  // namespace
}  // namespace corvane::app::admin
