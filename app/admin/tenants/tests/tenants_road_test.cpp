// The environments screen on the window's road, offscreen, on the embedded
// backend: a board administrator opens the administration from the
// sidebar and the environment tile, finds the own tenant with the search,
// opens its retention periods (the tenant record itself is a platform
// administrator's), changes one and saves it; a second save from a copy
// someone else changed meanwhile is refused with the message and keeps
// both the stored value and what the administrator chose. A platform
// administrator runs the new-tenant wizard over a scripted setup backend:
// the answer to the first step is lost after the backend carried it out,
// the step then shows as uncertain and is not run a second time, and the
// recovery settles it with the resource that exists.
#include <gtest/gtest.h>

#include <mutex>

#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "admin/shell/tests/admin_test_support.h"
#include "admin/shell/admin_tenants_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/tenants/tenant_setup_model.h"
#include "admin/tenants/tenants_screen_model.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/query.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

class TenantsRoadTest : public ::testing::Test {
 protected:
  TenantsRoadTest() {
    testing::addLocalModelRoutes(modelServer);
    app.chooseWorkFolder(temp.path() / "work");
  }

  backend::LocalBackend& local() { return app.local(); }
  backend::DocumentDatabase& tenant() { return local().database("lokaal"); }

  void signInAsBoardAdministrator(const char* role = "badmin") {
    app.signIn([&](const std::string& uid) {
      const JSONValue claims = JSONValue::object({{"medewerker", true}, {role, true}});
      fixtures::grantClaims(local(), uid, claims);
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
  std::string itemText(const QString& name) {
    QQuickItem* item = shown(name, 5000);
    return item ? item->property("text").toString().toStdString() : "<none>";
  }

  // The tenant's one retention record, if any: in the default database,
  // where the people, chat and record stores read it.
  std::optional<JSONValue> storedRetention() {
    const auto answer = local().database().query(
        backend::Query(backend::CollectionPath("dataRetentie"))
            .whereEqualTo(backend::FieldPath("_fl_meta_.locale"), DocumentValue("lokaal")),
        backend::Source::server);
    if (answer.documents.size() != 1) return std::nullopt;
    return backend::documentDataToJSON(*answer.documents.front().data);
  }

  // The scripted setup backend: one customer's run, and every request.
  // Written by the backend's handler thread; read under the lock.
  std::mutex setupMutex;
  std::vector<JSONValue> setupRequests;
  int revision = 1;
  JSONValue operations = JSONValue::object();

  void scriptSetup() {
    local().localFunctions().registerHandler("manageTenantSetup", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(setupMutex);
      setupRequests.push_back(data);
      const std::string action = data.string("action").value_or("");
      const auto state = [&] {
        return JSONValue::object({{"id", "k1"},
                                  {"revision", std::to_string(revision)},
                                  {"steps", JSONValue::array()},
                                  {"operations", operations}});
      };
      if (action == "inspect") return state();
      if (data.string("expectedRevision") != std::to_string(revision))
        throw backend::FunctionsError(backend::FunctionsErrorCode::aborted, "the setup changed meanwhile");
      const JSONValue input = data.member("input") ? *data.member("input") : JSONValue::object();
      ++revision;
      if (action == "create-auth") {
        // Carried out, then the answer is lost on the way back.
        operations["create-auth"] = JSONValue::object(
            {{"status", "running"}, {"input", input}, {"recoverable", true}, {"hasReceipt", false}});
        throw backend::FunctionsError(backend::FunctionsErrorCode::deadlineExceeded, "no answer");
      }
      if (action == "recover") {
        const std::string operation = input.string("operation").value_or("");
        operations[operation] = JSONValue::object(
            {{"status", "complete"}, {"result", JSONValue::object({{"authTenantId", input.string("resourceId").value_or("")}})}});
        return state();
      }
      operations[action] = JSONValue::object({{"status", "complete"}, {"input", input}});
      return state();
    });
  }
  std::vector<JSONValue> requests(const std::string& action) {
    std::lock_guard lock(setupMutex);
    std::vector<JSONValue> out;
    for (const auto& request : setupRequests)
      if (request.string("action") == action) out.push_back(request);
    return out;
  }

  UiThreadPoster poster;
  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  // The addresses the application opened in the browser.
  std::mutex openedMutex;
  std::vector<std::string> opened;
  std::vector<std::string> openedAddresses() {
    std::lock_guard lock(openedMutex);
    return opened;
  }
  testing::RoadApp app{temp.path(), modelServer.baseUrl(), [this](CorvaneApplication::Options& options) {
                         options.openURL = [this](const std::string& url) {
                           std::lock_guard lock(openedMutex);
                           opened.push_back(url);
                           return true;
                         };
                       }};
  AdminWorkspace* workspace = nullptr;
};

TEST_F(TenantsRoadTest, ABoardAdministratorFindsTheOwnTenantAndSavesItsRetentionPeriods) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoardAdministrator());
  click("adminTile_omgeving");
  ASSERT_NE(shown("adminTenants"), nullptr);
  EXPECT_EQ(workspace->screen(), "registered");
  auto* screen = qobject_cast<TenantsScreenModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(shown("adminTenant_lokaal"), nullptr) << itemText("adminTenantsError");
  EXPECT_EQ(itemText("adminTenantsTitle"), workspace->text("ADMIN.POLICY_COMMON.ENVIRONMENT").toStdString());
  // Neither the switch nor the new tenant of platform administrators.
  EXPECT_EQ(app.shown("adminTenantToggle_lokaal"), nullptr);
  EXPECT_EQ(app.shown("tenantsNew"), nullptr);

  // The search narrows by title or key, spaces around it ignored.
  ASSERT_NO_FATAL_FAILURE(typeInto("tenantsSearch", "zzz"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return app.shown("adminTenant_lokaal") == nullptr; }, 3000));
  ASSERT_NO_FATAL_FAILURE(typeInto("tenantsSearch", " LOK "));
  ASSERT_NE(shown("adminTenant_lokaal", 3000), nullptr);
  app.harness->screenshot("admin-tenant-list");

  // The editor opens on the first form the administrator may use: the
  // retention periods, seven defaults for a tenant without any.
  click("adminTenantEdit_lokaal");
  ASSERT_NE(shown("tenantEditor"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->editorLoading(); }, 10000));
  EXPECT_EQ(screen->editorFormID(), "dataRetentie");
  EXPECT_EQ(screen->editorError(), "");
  ASSERT_EQ(screen->retention().size(), 7);
  ASSERT_NE(shown("tenantRetention_6"), nullptr);
  EXPECT_EQ(app.shown("tenantForm_tenants"), nullptr);  // a platform administrator's form
  // The pickers show the stored (here the default) periods.
  EXPECT_EQ(shown("tenantRetention_2")->property("currentText").toString(),
            workspace->text("BEWERK_OMGEVING.DATA_RETENTIE.RETENTION_PERIODS.SUMMER"));
  {
    // The longest period is shown whole in its picker.
    auto* content = shown("tenantRetention_2")->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    const qreal room = content->width() - content->property("leftPadding").toReal() - content->property("rightPadding").toReal();
    EXPECT_LE(content->property("contentWidth").toReal(), room);
  }
  screen->setRetentionPeriod(0, "12");
  app.harness->settle(100);
  EXPECT_EQ(shown("tenantRetention_0")->property("currentText").toString(),
            workspace->text("BEWERK_OMGEVING.DATA_RETENTIE.RETENTION_PERIODS.1_YEAR"));
  app.harness->screenshot("admin-tenant-editor");
  click("tenantEditorSave");
  // Saved, read again and said so; the editor stays on the record.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->savedNotice() && !screen->editorLoading(); }, 10000))
      << screen->editorError().toStdString();
  EXPECT_TRUE(screen->editing());
  EXPECT_EQ(itemText("tenantEditorSaved"), workspace->text("COMMON.SUCCESS").toStdString());
  EXPECT_FALSE(shown("tenantEditorSave")->isEnabled());  // nothing changed since
  auto stored = storedRetention();
  ASSERT_TRUE(stored);
  const auto* periods = stored->member("bewaartermijn");
  ASSERT_TRUE(periods && periods->arrayValue() && periods->arrayValue()->size() == 7u);
  EXPECT_EQ(periods->arrayValue()->at(0).string("retentie"), std::optional<std::string>("12"));
  EXPECT_EQ(periods->arrayValue()->at(2).string("retentie"), std::optional<std::string>("summer"));
  const std::string recordID = *stored->string("id");

  // Read again; someone else changes the periods meanwhile. The save is
  // refused, the message shows, the editor keeps the choice.
  EXPECT_EQ(screen->retention().at(0).toMap().value("period").toString(), "12");
  backend::WriteBatch meanwhile;
  meanwhile.update(DocumentPath("dataRetentie/" + recordID),
                   {{backend::FieldPath("bewaartermijn"), DocumentValue::fromJSON(JSONValue::parse(
                                                              R"([{"collectie": "chats", "retentie": "1"}])"))}});
  local().database().commit(meanwhile);
  screen->setRetentionPeriod(1, "6");
  click("tenantEditorSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->editorError().isEmpty(); }, 10000));
  EXPECT_TRUE(screen->editing());
  EXPECT_NE(shown("tenantEditorError", 3000), nullptr);
  EXPECT_EQ(screen->retention().at(1).toMap().value("period").toString(), "6");
  stored = storedRetention();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->member("bewaartermijn")->arrayValue()->size(), 1u);  // the other writer's list stays
  app.harness->screenshot("admin-tenant-editor-conflict");

  // Cancel and the way back ask before dropping the changed choice: Cancel
  // in the question keeps it; Discard goes back to the list.
  for (const char* way : {"tenantEditorCancel", "adminBack"}) {
    SCOPED_TRACE(way);
    click(way);
    ASSERT_NE(shown("unsavedChangesMessage", 5000), nullptr);
    click("unsavedChangesCancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("unsavedChangesMessage") == nullptr; }, 5000));
    EXPECT_TRUE(screen->editing());
    EXPECT_EQ(screen->retention().at(1).toMap().value("period").toString(), "6");
  }
  click("tenantEditorCancel");
  click("unsavedChangesDiscard");
  ASSERT_NE(shown("adminTenant_lokaal"), nullptr);
  // The way back leads to the overview.
  click("adminBack");
  ASSERT_NE(shown("adminOverview"), nullptr);
}

TEST_F(TenantsRoadTest, APlatformAdministratorRenamesATenantAndAddsItsLoginDomain) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoardAdministrator("super"));
  workspace->select("omgeving");
  ASSERT_NE(shown("adminTenants"), nullptr);
  auto* screen = qobject_cast<TenantsScreenModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(shown("adminTenant_lokaal"), nullptr);
  app.harness->settle(200);
  click("adminTenantEdit_lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editing() && !screen->editorLoading(); }, 10000));
  // The tenant record itself comes first for a platform administrator; its
  // key is fixed once it exists.
  EXPECT_EQ(screen->editorFormID(), "tenants");
  ASSERT_NE(shown("tenantField_titel"), nullptr);
  EXPECT_FALSE(shown("tenantField_tenant")->isEnabled());
  EXPECT_FALSE(shown("tenantEditorSave")->isEnabled());  // nothing changed yet
  ASSERT_NO_FATAL_FAILURE(typeInto("tenantField_titel", "Noord"));
  click("tenantDomainAdd");
  ASSERT_NE(shown("tenantDomain_0"), nullptr);
  ASSERT_NO_FATAL_FAILURE(typeInto("tenantDomainName_0", "noord.nl"));
  app.harness->screenshot("admin-tenant-domains");
  ASSERT_TRUE(screen->canSave()) << QJsonDocument::fromVariant(screen->fields()).toJson().toStdString()
                                 << screen->saveValues().jsonString();
  click("tenantEditorSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->savedNotice() && !screen->editorLoading(); }, 10000))
      << screen->editorError().toStdString();
  // Read again: the title and the new domain are what the editor shows now.
  EXPECT_EQ(shown("tenantField_titel")->property("text").toString(), "Noord");
  ASSERT_NE(shown("tenantDomain_0"), nullptr);
  app.harness->screenshot("admin-tenant-saved");
  const auto stored = local().database().get(DocumentPath("tenants/lokaal"));
  ASSERT_TRUE(stored.exists());
  const JSONValue data = backend::documentDataToJSON(*stored.data);
  EXPECT_EQ(data.string("titel"), std::optional<std::string>("Noord"));
  EXPECT_EQ(data.string("tenant"), std::optional<std::string>("lokaal"));
  const auto* domains = data.member("domeinen");
  ASSERT_TRUE(domains && domains->arrayValue() && domains->arrayValue()->size() == 1u);
  const auto& domain = domains->arrayValue()->front();
  EXPECT_EQ(domain.string("domein"), std::optional<std::string>("noord.nl"));
  EXPECT_EQ(domain.string("accountType"), std::optional<std::string>("medewerker"));
  EXPECT_EQ(domain.string("uniqueKey").value_or("").size(), 36u);
  // Back at the list, it shows the new title.
  click("tenantEditorCancel");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* row = app.shown("adminTenant_lokaal");
    return row != nullptr && screen->list()->property("rows").toList().size() > 0 &&
           screen->list()->property("rows").toList().front().toMap().value("title").toString() == "Noord";
  }, 10000));
}

// The active switch asks first, with the tenant's title and the status
// it would get; a subscription is saved once its terms are accepted on
// the form.
TEST_F(TenantsRoadTest, APlatformAdministratorConfirmsAStatusChangeAndSavesASubscription) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoardAdministrator("super"));
  // A tenant whose counts cannot be read: its row says so and offers a
  // retry; the other rows keep their counts.
  backend::WriteBatch broken;
  broken.set(DocumentPath("tenants/kapot"),
             {{"_fl_meta_", fixtures::recordMeta("tenant", "a/b")}, {"tenant", DocumentValue("a/b")}, {"titel", DocumentValue("Kapot")}});
  local().database().commit(broken);
  workspace->select("omgeving");
  ASSERT_NE(shown("adminTenants"), nullptr);
  auto* screen = qobject_cast<TenantsScreenModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(shown("adminTenant_lokaal"), nullptr);
  app.harness->settle(200);
  const auto storedStatus = [&] {
    const auto stored = local().database().get(DocumentPath("tenants/lokaal"), backend::Source::server);
    const JSONValue data = backend::documentDataToJSON(*stored.data);
    return data.member("_fl_meta_") ? data.member("_fl_meta_")->string("status").value_or("") : "";
  };
  ASSERT_EQ(storedStatus(), "publish");
  ASSERT_NE(shown("adminTenantCountsRetry_kapot"), nullptr);
  EXPECT_FALSE(itemText("adminTenantCounts_kapot").empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return itemText("adminTenantCounts_lokaal").rfind(workspace->text("ADMIN.SCHOOLS").toStdString(), 0) == 0; }, 10000))
      << itemText("adminTenantCounts_lokaal");
  app.harness->screenshot("admin-tenant-count-error");
  click("adminTenantCountsRetry_kapot");
  // Asked again, and refused again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("adminTenantCountsRetry_kapot") != nullptr; }, 10000));

  click("adminTenantToggle_lokaal");
  ASSERT_NE(shown("tenantStatusQuestion"), nullptr);
  EXPECT_EQ(itemText("tenantStatusMessage"), workspace->text("GROUPS.INACTIVE").toStdString());
  EXPECT_EQ(itemText("adminTenantState_lokaal"), workspace->text("GROUPS.ACTIVE").toStdString());
  EXPECT_FALSE(itemText("tenantStatusTitle").empty());
  app.harness->screenshot("admin-tenant-status-question");
  click("tenantStatusCancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("tenantStatusQuestion") == nullptr; }, 5000));
  app.harness->settle(300);
  EXPECT_EQ(storedStatus(), "publish");

  // The sections' switch asks the same; cancelled, it shows the stored status.
  click("adminTenantOpen_lokaal");
  ASSERT_NE(shown("tenantSectionsActive"), nullptr);
  {
    // One way back: the administration's own button, none of the sections'.
    int backs = 0;
    const QString backText = workspace->text("ADMIN.BACK");
    (void)testing::findItemBelow(app.harness->window()->contentItem(), [&](QQuickItem* found) {
      if (found->isVisible() && found->inherits("QQuickAbstractButton") && found->property("text").toString() == backText) ++backs;
      return false;
    });
    EXPECT_EQ(backs, 1);
  }
  EXPECT_TRUE(shown("tenantSectionsActive")->property("checked").toBool());
  click("tenantSectionsActive");
  ASSERT_NE(shown("tenantStatusQuestion"), nullptr);
  EXPECT_EQ(itemText("tenantStatusMessage"), workspace->text("GROUPS.INACTIVE").toStdString());
  click("tenantStatusCancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("tenantStatusQuestion") == nullptr; }, 5000));
  EXPECT_TRUE(shown("tenantSectionsActive")->property("checked").toBool());
  EXPECT_EQ(storedStatus(), "publish");
  click("adminBack");  // the administration's one back button

  // Someone else changes the tenant meanwhile: the switch is refused with
  // its message above the list, the stored status stays and the
  // administration is free again.
  const auto original = local().database().get(DocumentPath("tenants/lokaal"), backend::Source::server);
  ASSERT_TRUE(original.exists());
  backend::WriteBatch elsewhere;
  elsewhere.update(DocumentPath("tenants/lokaal"), {{backend::FieldPath("tenantId"), DocumentValue("elders")}});
  local().database().commit(elsewhere);
  click("adminTenantToggle_lokaal");
  ASSERT_NE(shown("tenantStatusQuestion"), nullptr);
  click("tenantStatusConfirm");
  ASSERT_NE(shown("adminTenantsError"), nullptr);
  EXPECT_EQ(itemText("adminTenantsError").rfind(workspace->text("ADMIN.SAVE_FAILED", {{"reason", ""}}).toStdString(), 0), 0u)
      << itemText("adminTenantsError");
  EXPECT_EQ(storedStatus(), "publish");
  EXPECT_FALSE(workspace->model().busy());
  // Changed back, the switch goes through and the message goes.
  backend::WriteBatch back;
  back.set(DocumentPath("tenants/lokaal"), *original.data);
  local().database().commit(back);

  click("adminTenantToggle_lokaal");
  ASSERT_NE(shown("tenantStatusQuestion"), nullptr);
  click("tenantStatusConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedStatus() == "review"; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return app.shown("adminTenantsError") == nullptr; }, 5000));
  // The list shows the stored status again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return itemText("adminTenantState_lokaal") == workspace->text("GROUPS.INACTIVE").toStdString(); }, 10000));

  // The subscription form: the plan alone cannot be saved, the accepted
  // terms make it complete.
  click("adminTenantEdit_lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editing() && !screen->editorLoading(); }, 10000));
  click("tenantForm_abonnementen");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editorFormID() == "abonnementen" && !screen->editorLoading(); }, 10000));
  // The licence terms open on the edition's website.
  click("tenantTermsLink");
  ASSERT_TRUE(QTest::qWaitFor([&] { return openedAddresses().size() == 1u; }, 5000));
  EXPECT_EQ(openedAddresses().front(), screen->licenceTermsURL().toStdString());
  EXPECT_EQ(openedAddresses().front().rfind("https://www."), 0u);
  EXPECT_NE(openedAddresses().front().find("/algemene-voorwaarden-licentie"), std::string::npos);
  QQuickItem* plan = shown("tenantChoice_plan");
  ASSERT_NE(plan, nullptr);
  // Chosen with the keyboard, as a user who tabbed to it would.
  // (A choice rebuilds the rows: the box is found again after each key.)
  const auto planValue = [&] {
    for (const auto& field : screen->fields())
      if (field.toMap().value("key").toString() == "plan") return field.toMap().value("value").toString();
    return QString();
  };
  for (int step = 0; step < 3 && planValue() != "plus"; ++step) {
    plan = shown("tenantChoice_plan");
    ASSERT_NE(plan, nullptr);
    plan->forceActiveFocus();
    QTest::keyClick(app.harness->window(), Qt::Key_Down);
    app.harness->settle(80);
  }
  ASSERT_EQ(planValue(), "plus");
  EXPECT_FALSE(screen->canSave());
  click("tenantCheck_acceptatieAlgemeneVoorwaarden");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->canSave(); }, 5000))
      << QJsonDocument::fromVariant(screen->fields()).toJson().toStdString();
  click("tenantEditorSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->savedNotice() && !screen->editorLoading(); }, 10000))
      << screen->editorError().toStdString();
  EXPECT_TRUE(screen->editorError().isEmpty()) << screen->editorError().toStdString();
  EXPECT_EQ(screen->editorFormID(), "abonnementen");
  EXPECT_EQ(planValue(), "plus");  // read back from the stored record
  const auto saved = local().database().query(backend::Query(backend::CollectionPath("abonnementen")), backend::Source::server);
  const auto found = std::find_if(saved.documents.begin(), saved.documents.end(), [](const auto& document) {
    const JSONValue data = backend::documentDataToJSON(*document.data);
    return data.string("plan") == std::optional<std::string>("plus") &&
           data.flag("acceptatieAlgemeneVoorwaarden") == std::optional<bool>(true);
  });
  EXPECT_NE(found, saved.documents.end());
}

// A row of the list leads to the tenant's sections: the agreement and
// subscriptions of its billing, and one entry per form the administrator
// may open (a board administrator has no status switch); the editor and the
// billing pages go back to the sections.
TEST_F(TenantsRoadTest, ATenantsRowOpensItsSectionsOfBillingAndSettings) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoardAdministrator());
  click("adminTile_omgeving");
  ASSERT_NE(shown("adminTenants"), nullptr);
  auto* screen = qobject_cast<TenantsScreenModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(shown("adminTenant_lokaal"), nullptr) << itemText("adminTenantsError");
  click("adminTenantOpen_lokaal");
  ASSERT_NE(shown("tenantSections"), nullptr);
  EXPECT_EQ(screen->sectionsTenantID(), "lokaal");
  EXPECT_EQ(app.shown("adminTenantList"), nullptr);
  EXPECT_FALSE(itemText("tenantSectionsTitle").empty());
  EXPECT_EQ(app.shown("tenantSectionsActive"), nullptr) << "the status is the platform administrators'";
  ASSERT_NE(shown("tenantSectionsForm_dataRetentie"), nullptr);
  EXPECT_EQ(app.shown("tenantSectionsForm_tenants"), nullptr) << "a platform administrator's form";
  // Each entry is named by its form's title.
  const auto forms = screen->sections().value("forms").toList();
  ASSERT_FALSE(forms.isEmpty());
  EXPECT_EQ(forms.front().toMap().value("id").toString(), "dataRetentie");
  EXPECT_EQ(itemText("tenantSectionsForm_dataRetentie"), forms.front().toMap().value("title").toString().toStdString());
  app.harness->screenshot("admin-tenant-sections");

  // A form of the settings opens the editor on it; closed, the sections are back.
  click("tenantSectionsForm_dataRetentie");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editing() && !screen->editorLoading(); }, 10000));
  EXPECT_EQ(screen->editorFormID(), "dataRetentie");
  EXPECT_EQ(screen->editorTenantID(), "lokaal");
  click("tenantEditorCancel");
  ASSERT_NE(shown("tenantSections"), nullptr);

  // The agreement of the billing, for this tenant.
  click("tenantSectionsAgreement");
  ASSERT_NE(shown("agreementScreen"), nullptr);
  click("agreementBack");
  ASSERT_NE(shown("tenantSections"), nullptr);

  click("adminBack");  // the administration's one back button
  ASSERT_NE(shown("adminTenantList"), nullptr);
  EXPECT_EQ(screen->sectionsTenantID(), "");
}

TEST_F(TenantsRoadTest, TheWizardRecoversAStepWhoseAnswerWasLostInsteadOfRunningItAgain) {
  scriptSetup();
  ASSERT_NO_FATAL_FAILURE(signInAsBoardAdministrator("super"));
  backend::WriteBatch customers;
  customers.set(DocumentPath("klanten/k1"), {{"companyName", DocumentValue("Stichting Noord")}});
  local().database().commit(customers);
  workspace->select("omgeving");
  ASSERT_NE(shown("adminTenants"), nullptr);
  auto* screen = qobject_cast<TenantsScreenModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  // The list first, so that the heading's buttons have their place.
  ASSERT_NE(shown("adminTenant_lokaal"), nullptr);
  app.harness->settle(200);
  click("tenantsSetup");
  EXPECT_FALSE(screen->editing());
  ASSERT_NE(screen->setup(), nullptr);
  ASSERT_NE(shown("tenantSetup"), nullptr);
  auto* setup = qobject_cast<TenantSetupModel*>(screen->setup());
  ASSERT_NE(setup, nullptr);
  click("tenantSetupCustomer_k1");
  ASSERT_NE(shown("tenantSetupStep_create-auth"), nullptr) << setup->error().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !setup->busy(); }, 10000));
  // The first read sends no revision; only the first step may run, with
  // the customer's name as its display name.
  ASSERT_EQ(requests("inspect").size(), 1u);
  EXPECT_EQ(requests("inspect")[0].member("expectedRevision"), nullptr);
  EXPECT_TRUE(shown("tenantSetupRun_create-auth")->isEnabled());
  EXPECT_FALSE(shown("tenantSetupRun_providers")->isEnabled());
  EXPECT_EQ(setup->inputs().value("displayName").toString(), "Stichting Noord");
  app.harness->screenshot("admin-tenant-setup");
  // The new tenant's licence terms open from beside their check box.
  click("tenantSetupTermsLink");
  ASSERT_TRUE(QTest::qWaitFor([&] { return openedAddresses().size() == 1u; }, 5000));
  EXPECT_EQ(openedAddresses().front(), screen->licenceTermsURL().toStdString());

  // The run's answer is lost: the message shows, the state is read again
  // and the step is uncertain, offered for recovery and not for a run.
  click("tenantSetupRun_create-auth");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !setup->busy() && !setup->error().isEmpty(); }, 15000));
  ASSERT_NE(shown("tenantSetupRecover_create-auth"), nullptr);
  EXPECT_EQ(app.shown("tenantSetupRun_create-auth"), nullptr);
  EXPECT_EQ(requests("create-auth").size(), 1u);
  EXPECT_EQ(requests("create-auth")[0].string("expectedRevision"), std::optional<std::string>("1"));
  EXPECT_EQ(requests("inspect").size(), 2u);
  setup->run("create-auth");  // refused: an uncertain step never runs again from here
  app.harness->settle(200);
  EXPECT_EQ(requests("create-auth").size(), 1u);
  EXPECT_FALSE(shown("tenantSetupRun_providers")->isEnabled());

  // The recovery: confirmed, with the resource that exists.
  click("tenantSetupRecover_create-auth");
  ASSERT_NE(shown("tenantSetupRecovery"), nullptr);
  EXPECT_FALSE(shown("tenantSetupRecoverNow")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(typeInto("tenantSetupResourceID", "T-77"));
  EXPECT_FALSE(shown("tenantSetupRecoverNow")->isEnabled());  // not confirmed yet
  click("tenantSetupRecoveryConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("tenantSetupRecoverNow")->isEnabled(); }, 3000));
  app.harness->screenshot("admin-tenant-setup-recovery");
  click("tenantSetupRecoverNow");
  ASSERT_TRUE(QTest::qWaitFor([&] { return setup->recoveryStep().isEmpty(); }, 15000))
      << setup->recovery().value("error").toString().toStdString();
  const auto recover = requests("recover");
  ASSERT_EQ(recover.size(), 1u);
  EXPECT_EQ(recover[0].string("expectedRevision"), std::optional<std::string>("2"));
  const auto* input = recover[0].member("input");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->string("operation"), std::optional<std::string>("create-auth"));
  EXPECT_EQ(input->string("resourceId"), std::optional<std::string>("T-77"));
  EXPECT_EQ(input->flag("confirmed"), std::optional<bool>(true));
  EXPECT_EQ(input->member("originalInput")->string("displayName"), std::optional<std::string>("Stichting Noord"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return itemText("tenantSetupState_create-auth") ==
                                           workspace->text("COMMON.SUCCESS").toStdString(); }, 5000));

  // The next step opens up and runs with its inputs.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("tenantSetupProvider_google") != nullptr &&
                                           app.shown("tenantSetupProvider_google")->isEnabled(); }, 5000));
  EXPECT_FALSE(shown("tenantSetupRun_providers")->isEnabled());  // no provider chosen yet
  click("tenantSetupProvider_google");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("tenantSetupRun_providers")->isEnabled(); }, 3000));
  click("tenantSetupRun_providers");
  ASSERT_TRUE(QTest::qWaitFor([&] { return requests("providers").size() == 1u && !setup->busy(); }, 10000));
  EXPECT_EQ(requests("providers")[0].member("input")->member("providers")->jsonString(), R"(["google"])");
  EXPECT_EQ(requests("providers")[0].string("expectedRevision"), std::optional<std::string>("3"));

  // Close goes back to the customers, then closes the wizard.
  click("tenantSetupClose");
  ASSERT_NE(shown("tenantSetupCustomer_k1"), nullptr);
  click("tenantSetupClose");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->setup() == nullptr; }, 3000));
  ASSERT_NE(shown("adminTenantList"), nullptr);
}

}  // namespace
}  // namespace corvane::app::admin
