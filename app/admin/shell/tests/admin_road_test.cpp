// The administration area of the running application, offscreen, on the
// embedded backend with a seeded tenant, its schools and people: a board
// administrator opens it from the sidebar, sees the overview's tiles for
// that audience, finds a person and a school with the directory search,
// opens the accounts screen from a person hit, edits a school through the guarded
// save, which refuses a change someone else made meanwhile, opens the
// environments, a school's branding and templates pages, and imports
// schools from a spreadsheet whose faults are reported before anything is
// written; the tiles show the panels and alerts the backend allows.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "admin/shell/admin_import_model.h"
#include "admin/shell/admin_organization_model.h"
#include "admin/shell/tests/admin_test_support.h"
#include "admin/values/name_based_uuid.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/native_brand.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "session/session_host.h"
#include "session/session_model.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#include "workspace/workspace_model.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

DocumentValue meta(const char* schema) { return fixtures::recordMeta(schema); }

class AdminRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::addLocalModelRoutes(modelServer);
    testing::useTestHome(temp.path());
    const auto settingsFile = temp.path() / "config" / "settings.json";
    foundation::SettingsStore(settingsFile).set("ollama.url", JSONValue(modelServer.baseUrl()));
    CorvaneApplication::Options options;
    options.settingsFile = settingsFile;
    options.useSystemServices = false;
    app = std::make_unique<CorvaneApplication>(options);
    // The first-run sheet stays away: the work folder is chosen.
    std::filesystem::create_directories(temp.path() / "work");
    app->runtime().chooseDefaultWorkFolder((temp.path() / "work").string());
  }

  void TearDown() override {
    harness.reset();
    app.reset();
    for (const QString& fault : testing::ViewFaultWatch::seen()) ADD_FAILURE() << "view fault: " << fault.toStdString();
  }

  backend::LocalBackend& local() {
    auto* found = dynamic_cast<backend::LocalBackend*>(&app->backend()->backend());
    if (found == nullptr) throw std::logic_error("the road runs on the embedded backend");
    return *found;
  }
  backend::DocumentDatabase& tenantDatabase() { return local().database("lokaal"); }

  // The tenant with two schools, people, and a board administrator whose
  // role may view schools and employees.
  void seedAndSignIn() {
    foundation::LocalSignIn seed(local());
    seed.seed();
    const std::string uid = seed.createAccount("Anna de Vries", "anna@example.org", "geheim123");
    const JSONValue claims = JSONValue::object({{"medewerker", true}, {"badmin", true}});
    fixtures::grantClaims(local(), uid, claims);

    backend::WriteBatch batch;
    batch.set(DocumentPath("permissies/standaard"),
              {{"naam", DocumentValue("Standaard")},
               {"tenant", DocumentValue::fromJSON(JSONValue::parse(
                              R"({"scholen": {"view": true}, "medewerkers": {"view": true}, "vakken": {"view": true}})"))}});
    batch.set(DocumentPath("scholen/linde"), {{"_fl_meta_", meta("scholen")},
                                              {"naam", DocumentValue("De Linde")},
                                              {"brinNummer", DocumentValue("00AA")},
                                              {"entreeIdpId", DocumentValue("idp-1")},
                                              {"order", DocumentValue(1)}});
    batch.set(DocumentPath("scholen/baken"), {{"_fl_meta_", meta("scholen")},
                                              {"naam", DocumentValue("Het Baken")},
                                              {"brinNummer", DocumentValue("11BB")},
                                              {"order", DocumentValue(2)}});
    batch.set(DocumentPath("medewerkers/karin"), {{"_fl_meta_", meta("medewerkers")},
                                                  {"naam", DocumentValue("Karin Jansen")},
                                                  {"email", DocumentValue("karin@linde.nl")}});
    batch.set(DocumentPath("leerlingen/piet"), {{"_fl_meta_", meta("leerlingen")},
                                                {"naam", DocumentValue("Piet Jansen")},
                                                {"email", DocumentValue("piet@linde.nl")}});
    tenantDatabase().commit(batch);
    local().auth().signOut();

    harness = std::make_unique<testing::ViewHarness>();
    registerQmlModules(harness->engine());
    ASSERT_NE(harness->load(QUrl("qrc:/Corvane/Shell/Main.qml"),
                            {{"app", QVariant::fromValue(static_cast<QObject*>(app.get()))}}, {1600, 900}),
              nullptr)
        << harness->errors().join("\n").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->root().phase() != RootModel::Phase::launching; }, 10000));
    app->sessionHost()->sessionModel()->signIn("anna@example.org", "geheim123", "lokaal");
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->workspaceObject() != nullptr; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    admin = AdminHub::shared().adminWorkspace();
    harness->settle(300);
  }

  QQuickItem* item(const QString& name) const {
    return testing::findItemBelow(harness->window()->contentItem(),
                                  [&](QQuickItem* found) { return found->objectName() == name && found->isVisible(); });
  }
  // The school the header names: under the title, or (the same school)
  // only in its picker.
  QString headerSchool() const {
    if (QQuickItem* subtitle = item("adminSubtitle")) return subtitle->property("text").toString();
    QQuickItem* picker = item("adminSchoolPicker");
    return picker != nullptr ? picker->property("currentText").toString() : QString();
  }

  bool waitFor(const QString& name, int milliseconds = 10000) {
    return QTest::qWaitFor([&] { return item(name) != nullptr; }, milliseconds);
  }

  void click(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
    harness->settle(100);
  }

  void typeInto(const QString& name, const QString& text) {
    ASSERT_NO_FATAL_FAILURE(click(name));
    QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(harness->window(), Qt::Key_Backspace);
    for (const QChar c : text) QTest::keyClick(harness->window(), c.toLatin1());
    harness->settle(100);
  }

  std::string storedText(const char* path, const char* field) {
    const auto document = tenantDatabase().get(DocumentPath(path));
    const auto* value = document.get(backend::FieldPath(field));
    return value && value->stringValue() ? *value->stringValue() : std::string();
  }

  std::string text(const char* key, const QVariantMap& params = {}) { return admin->text(key, params).toStdString(); }

  UiThreadPoster poster;
  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  std::unique_ptr<CorvaneApplication> app;
  std::unique_ptr<testing::ViewHarness> harness;
  AdminWorkspace* admin = nullptr;
};

TEST_F(AdminRoadTest, ABoardAdministratorSearchesOpensEditsAndImportsSchools) {
  // The backend answers invoice processing's availability and this month's
  // budget alerts (two not seen yet), in the shapes it gives them.
  local().localFunctions().registerHandler("invoiceProcessing", [](const JSONValue& data, const backend::CallContext&) {
    return JSONValue::object({{"available", data.string("action") == std::optional<std::string>("availability")}});
  });
  local().localFunctions().registerHandler("getSchoolBudgetReport", [](const JSONValue& data, const backend::CallContext&) {
    if (data.string("part") != std::optional<std::string>("alerts")) return JSONValue::object();
    return JSONValue::object({{"alerts", JSONValue::array({JSONValue::object({{"seen", true}}), JSONValue::object({{"seen", false}}),
                                                           JSONValue::object({{"level", 90}})})}});
  });
  ASSERT_NO_FATAL_FAILURE(seedAndSignIn());

  // The sidebar offers the administration; the overview shows the tiles
  // of a board administrator, with counts once the data is in.
  ASSERT_TRUE(waitFor("nav-admin"));
  click("nav-admin");
  ASSERT_TRUE(waitFor("adminOverview"));
  EXPECT_EQ(item("adminTitle")->property("text").toString().toStdString(), text("ADMIN.TITLE"));
  // A board administrator of the signed-in tenant: the selected school.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !admin->subtitle().isEmpty(); }, 10000));
  for (const char* tile : {"adminTile_scholen", "adminTile_medewerkers", "adminTile_omgeving", "adminTile_branding",
                           "adminTile_accounts"})
    EXPECT_TRUE(waitFor(tile, 3000)) << tile;
  EXPECT_EQ(item("adminTile_schoolTemplates"), nullptr);  // a school administrator's panel
  EXPECT_EQ(item("adminTile_klanten"), nullptr);          // a central one
  EXPECT_EQ(item("adminTile_permissies"), nullptr);       // the role may not view roles
  ASSERT_TRUE(QTest::qWaitFor([&] { return admin->counts().contains(AdminRoute::scholen); }, 10000));
  EXPECT_EQ(admin->counts().at(AdminRoute::scholen), 3);  // the seeded local school and two more
  // A board administrator has the coding interface without asking; invoice
  // processing is there because the backend says so; the chats tile shows
  // the unseen budget alerts instead of a count.
  EXPECT_TRUE(waitFor("adminTile_direver", 3000));
  EXPECT_TRUE(waitFor("adminTile_factuurverwerking", 3000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return admin->budgetAlerts() == 2; }, 5000));
  ASSERT_TRUE(waitFor("adminTile_chats"));
  QQuickItem* badge = testing::findItemBelow(item("adminTile_chats"), [](QQuickItem* found) {
    return found->objectName() == "adminTileAlerts" && found->isVisible();
  });
  ASSERT_NE(badge, nullptr);
  EXPECT_NE(testing::findItemBelow(badge, [](QQuickItem* found) { return found->property("text").toString() == "2"; }), nullptr);
  harness->settle(200);
  // Every panel's title shows whole, and a description longer than a line
  // wraps onto the second before it is shortened.
  for (const char* tile : {"adminTile_scholen", "adminTile_medewerkers", "adminTile_omgeving", "adminTile_branding",
                           "adminTile_accounts", "adminTile_direver", "adminTile_factuurverwerking", "adminTile_chats"}) {
    QQuickItem* title = testing::findItemBelow(item(tile), [](QQuickItem* found) { return found->objectName() == "adminTileTitle"; });
    ASSERT_NE(title, nullptr) << tile;
    EXPECT_FALSE(title->property("truncated").toBool()) << tile << ": " << title->property("text").toString().toStdString();
    QQuickItem* description =
        testing::findItemBelow(item(tile), [](QQuickItem* found) { return found->objectName() == "adminTileDescription"; });
    ASSERT_NE(description, nullptr) << tile;
    if (description->property("truncated").toBool()) {
      EXPECT_EQ(description->property("lineCount").toInt(), 2) << tile << " is shortened after its first line";
    }
  }
  harness->screenshot("admin-overview");

  // The sidebar: the overview entry chosen, the budget panel's row with
  // the unseen alerts and no other row with a number.
  ASSERT_TRUE(waitFor("adminSectionList"));
  EXPECT_TRUE(item("adminSection_overview")->property("selected").toBool());
  ASSERT_TRUE(waitFor("adminSectionBadge_chats"));
  EXPECT_EQ(item("adminSectionBadge_scholen"), nullptr);
  // The school picker holds the tenant's three schools; the one chosen
  // shows in it.
  ASSERT_TRUE(waitFor("adminSchoolPicker"));
  EXPECT_EQ(item("adminSchoolPicker")->property("count").toInt(), 3);
  click("adminSchoolPicker");
  QQuickItem* baken = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        baken = testing::findItemBelow(harness->window()->contentItem(), [](QQuickItem* found) {
          return found->isVisible() && found->inherits("QQuickItemDelegate") && found->property("text").toString() == "Het Baken";
        });
        return baken != nullptr;
      },
      5000));
  {
    const QPointF center = baken->mapToScene(QPointF(baken->width() / 2, baken->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return admin->model().schoolID() == "baken"; }, 5000));
  // The header names the chosen school once: in its picker, not again beside it.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* picker = item("adminSchoolPicker");
    return picker != nullptr && picker->property("currentText").toString() == "Het Baken";
  }, 5000));
  EXPECT_EQ(item("adminSubtitle"), nullptr);
  harness->screenshot("admin-sidebar-school-picker");
  // A section chosen in the sidebar opens its panel.
  click("adminSection_scholen");
  ASSERT_TRUE(waitFor("adminOrganization"));
  EXPECT_EQ(admin->selection(), "scholen");
  EXPECT_TRUE(item("adminSection_scholen")->property("selected").toBool());
  click("adminSection_overview");
  ASSERT_TRUE(waitFor("adminOverview"));

  // The directory search finds the people named Jansen.
  ASSERT_NO_FATAL_FAILURE(typeInto("adminSearchField", "Jansen"));
  ASSERT_TRUE(waitFor("adminSearchResults"));
  ASSERT_TRUE(waitFor("adminHit_person:piet")) << "no person hit";
  EXPECT_NE(item("adminHit_employee:karin"), nullptr);
  harness->screenshot("admin-search");

  // A person opens the accounts screen, searching for that person, and
  // the way back.
  click("adminHit_person:piet");
  ASSERT_TRUE(waitFor("accountsScreen"));
  EXPECT_EQ(admin->selection(), "accounts");
  EXPECT_EQ(admin->selectionTitle().toStdString(), text("PANELS.ACCOUNTS"));
  ASSERT_TRUE(waitFor("accountsSearch"));
  EXPECT_TRUE(item("accountsSearch")->property("text").toString().contains("piet", Qt::CaseInsensitive));
  click("adminBack");
  ASSERT_TRUE(waitFor("adminOverview"));

  // The knowledge base route shows the tenant's central knowledge list.
  admin->select("documentatie");
  ASSERT_TRUE(waitFor("centralKnowledgeView"));
  EXPECT_EQ(item("adminUnavailable"), nullptr);
  EXPECT_NE(item("centralKnowledgeAdd"), nullptr);
  harness->screenshot("admin-knowledge");
  admin->showOverview();
  ASSERT_TRUE(waitFor("adminOverview"));

  // The weekly reports open inside the administration, over its model.
  admin->select("wekelijkse-rapporten");
  ASSERT_TRUE(waitFor("adminWeeklyReports"));
  ASSERT_TRUE(waitFor("weeklyReportsScreen"));
  EXPECT_EQ(app->workspaceObject()->property("destination").toString(), "admin") << "the window stays in the administration";
  admin->showOverview();
  ASSERT_TRUE(waitFor("adminOverview"));

  // A school hit opens the schools with its name as the search.
  ASSERT_NO_FATAL_FAILURE(typeInto("adminSearchField", "linde"));
  ASSERT_TRUE(waitFor("adminHit_school:linde"));
  click("adminHit_school:linde");
  ASSERT_TRUE(waitFor("adminOrganization"));
  ASSERT_TRUE(waitFor("adminRecord_linde"));
  EXPECT_EQ(item("adminRecord_baken"), nullptr);  // filtered by the hit's search text
  ASSERT_NO_FATAL_FAILURE(typeInto("adminRecordsSearch", ""));
  ASSERT_TRUE(waitFor("adminRecord_baken"));
  harness->screenshot("admin-organization");

  // Edit the school's name and save: the record and the list follow.
  click("adminRecord_linde");
  ASSERT_TRUE(waitFor("adminEditor"));
  auto* records = qobject_cast<AdminOrganizationModel*>(admin->organization());
  ASSERT_NE(records, nullptr);
  EXPECT_FALSE(records->canSave());  // nothing changed yet
  {
    // A choice not made yet says so, and lines up with the text fields.
    QQuickItem* kind = item("adminChoice_soort");
    QQuickItem* name = item("adminField_naam");
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(name, nullptr);
    if (storedText("scholen/linde", "soort").empty())
      EXPECT_EQ(kind->property("displayText").toString(), admin->text("FORMS.NO_CHOICE"));
    else
      EXPECT_EQ(kind->property("displayText").toString(), kind->property("currentText").toString());
    EXPECT_DOUBLE_EQ(kind->width(), name->width());
    EXPECT_DOUBLE_EQ(kind->mapToScene(QPointF(kind->width(), 0)).x(), name->mapToScene(QPointF(name->width(), 0)).x());
  }
  ASSERT_NO_FATAL_FAILURE(typeInto("adminField_naam", "De Linde Ede"));
  EXPECT_TRUE(records->canSave());
  harness->screenshot("admin-editor");
  click("adminEditorSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !records->editorOpen(); }, 10000)) << records->editorError().toStdString();
  EXPECT_EQ(storedText("scholen/linde", "naam"), "De Linde Ede");
  EXPECT_EQ(storedText("scholen/linde", "brinNummer"), "00AA");  // untouched fields are not written
  EXPECT_EQ(admin->modelNotice().toStdString(), text("ADMIN.CHANGES_SAVED"));
  // The message bar shows the notice until it is closed.
  ASSERT_TRUE(waitFor("adminNotice"));
  EXPECT_EQ(item("adminNotice")->property("text").toString().toStdString(), text("ADMIN.CHANGES_SAVED"));
  click("adminMessageClose");
  ASSERT_TRUE(QTest::qWaitFor([&] { return admin->modelNotice().isEmpty() && item("adminMessageBar") == nullptr; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return records->rows().size() == 3 && !records->loading(); }, 10000));
  // Ordered by name.
  EXPECT_EQ(records->rows().at(0).toMap().value("id").toString(), "linde");
  EXPECT_EQ(records->rows().at(0).toMap().value("name").toString(), "De Linde Ede");

  // Someone else changes the registry number while the sheet is open: the
  // save is refused with its text, nothing is written, and the sheet keeps
  // what was typed.
  harness->settle(200);
  click("adminRecord_linde");
  ASSERT_TRUE(waitFor("adminEditor"));
  ASSERT_NO_FATAL_FAILURE(typeInto("adminField_brinNummer", "22CC"));
  backend::WriteBatch meanwhile;
  meanwhile.update(DocumentPath("scholen/linde"), {{backend::FieldPath("brinNummer"), DocumentValue("99ZZ")}});
  tenantDatabase().commit(meanwhile);
  click("adminEditorSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !records->editorError().isEmpty(); }, 10000));
  EXPECT_EQ(records->editorError().toStdString(), text("ADMIN.RECORD_CHANGED"));
  EXPECT_TRUE(records->editorOpen());
  EXPECT_EQ(storedText("scholen/linde", "brinNummer"), "99ZZ");
  EXPECT_EQ(item("adminField_brinNummer")->property("text").toString(), "22CC");
  harness->screenshot("admin-editor-conflict");

  // Cancelling with changes asks first; closing leaves the record as it is.
  click("adminEditorCancel");
  ASSERT_TRUE(waitFor("adminLeaveClose"));
  click("adminLeaveClose");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !records->editorOpen(); }, 5000));
  EXPECT_EQ(storedText("scholen/linde", "brinNummer"), "99ZZ");

  // Deleting a school asks first and names it. Someone else changed it
  // meanwhile: refused, with the model's message, and nothing is deleted.
  harness->settle(200);
  ASSERT_TRUE(waitFor("adminDelete_baken"));
  click("adminDelete_baken");
  ASSERT_TRUE(waitFor("adminDeleteConfirm"));
  EXPECT_EQ(item("adminDeleteName")->property("text").toString(), "Het Baken");
  harness->screenshot("admin-delete-confirm");
  backend::WriteBatch renamed;
  renamed.update(DocumentPath("scholen/baken"), {{backend::FieldPath("brinNummer"), DocumentValue("12BB")}});
  tenantDatabase().commit(renamed);
  click("adminDeleteConfirmButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !admin->modelError().isEmpty() && !records->busy(); }, 10000));
  EXPECT_TRUE(tenantDatabase().get(DocumentPath("scholen/baken")).exists());
  EXPECT_NE(item("adminRecord_baken"), nullptr);
  // Listed again, it is deleted; cancelling first leaves it.
  records->load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !records->loading(); }, 10000));
  click("adminDelete_baken");
  ASSERT_TRUE(waitFor("adminDeleteConfirm"));
  click("adminDeleteCancel");
  EXPECT_EQ(item("adminDeleteConfirm"), nullptr);
  EXPECT_TRUE(tenantDatabase().get(DocumentPath("scholen/baken")).exists());
  click("adminDelete_baken");
  ASSERT_TRUE(waitFor("adminDeleteConfirm"));
  click("adminDeleteConfirmButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tenantDatabase().get(DocumentPath("scholen/baken")).exists(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("adminRecord_baken") == nullptr && !records->loading(); }, 10000));
  EXPECT_EQ(admin->modelNotice().toStdString(), text("ADMIN.CHANGES_SAVED"));
  EXPECT_NE(item("adminRecord_linde"), nullptr);

  // A school with an Entree identity provider offers its sign-in link on
  // the web companion; one without has no such row.
  ASSERT_TRUE(waitFor("adminEntreeLink_linde"));
  EXPECT_EQ(item("adminEntreeLink_lokale-school"), nullptr);
  click("adminEntreeLink_linde");
  const auto brand = foundation::NativeBrand::fromRawValue("school");
  ASSERT_TRUE(brand);
  EXPECT_EQ(records->copiedLink().toStdString(),
            "https://" + brand->companionHosts()[0] + "/login?tenant=lokaal&entree=idp-1");

  // The environment tile opens the environments: a board administrator's
  // own tenant, active, without the switch of platform administrators.
  click("adminBack");
  ASSERT_TRUE(waitFor("adminOverview"));
  ASSERT_NO_FATAL_FAILURE(typeInto("adminSearchField", ""));
  click("adminTile_omgeving");
  ASSERT_TRUE(waitFor("adminTenants"));
  ASSERT_TRUE(waitFor("adminTenant_lokaal"))
      << (item("adminTenantsError") ? item("adminTenantsError")->property("text").toString().toStdString() : "");
  EXPECT_EQ(item("adminTenantState_lokaal")->property("text").toString().toStdString(), text("GROUPS.ACTIVE"));
  EXPECT_EQ(item("adminTenantToggle_lokaal"), nullptr);
  // Its published schools (the seeded one and De Linde; Het Baken is gone),
  // employees and students.
  ASSERT_TRUE(waitFor("adminTenantCounts_lokaal"));
  EXPECT_EQ(item("adminTenantCounts_lokaal")->property("text").toString().toStdString().rfind(text("ADMIN.SCHOOLS") + " 2 ", 0), 0u)
      << item("adminTenantCounts_lokaal")->property("text").toString().toStdString();
  EXPECT_EQ(item("adminTenantsTitle")->property("text").toString().toStdString(), text("ADMIN.POLICY_COMMON.ENVIRONMENT"));
  harness->settle(100);
  harness->screenshot("admin-environments");
  click("adminBack");
  ASSERT_TRUE(waitFor("adminOverview"));

  // The employees tile opens the people screen, with the way back.
  click("adminTile_medewerkers");
  ASSERT_TRUE(waitFor("peopleScreen"));
  EXPECT_NE(item("adminBack"), nullptr);
  click("adminBack");
  ASSERT_TRUE(waitFor("adminOverview"));

  // Back to the schools, for their pages and the spreadsheet import.
  click("adminTile_scholen");
  ASSERT_TRUE(waitFor("adminRecord_linde"));
  records = qobject_cast<AdminOrganizationModel*>(admin->organization());
  ASSERT_NE(records, nullptr);

  // A school's branding and templates open as its own page: the school's
  // house style (read only for a board administrator), and the way back to
  // the schools; the school's document templates likewise.
  ASSERT_TRUE(waitFor("adminBranding_linde"));
  EXPECT_NE(item("adminTemplates_linde"), nullptr);
  click("adminBranding_linde");
  ASSERT_TRUE(waitFor("brandingScreen"));
  EXPECT_EQ(admin->path(), (std::vector<AdminRoute>{AdminRoute::schoolBranding}));
  EXPECT_EQ(headerSchool(), "De Linde Ede");
  ASSERT_TRUE(waitFor("brandingReadOnly"));
  harness->settle(100);
  harness->screenshot("admin-school-branding");
  click("adminBack");
  ASSERT_TRUE(waitFor("adminRecord_linde"));
  click("adminTemplates_lokale-school");
  ASSERT_TRUE(waitFor("templatesScreen"));
  EXPECT_EQ(admin->path(), (std::vector<AdminRoute>{AdminRoute::schoolTemplates}));
  EXPECT_EQ(headerSchool(), "Lokale school");
  click("adminBack");
  ASSERT_TRUE(waitFor("adminRecord_linde"));
  EXPECT_EQ(admin->organization(), records);

  // The school registry is a platform administrator's; a board
  // administrator uploads spreadsheets.
  EXPECT_EQ(item("adminRegistryImport"), nullptr);
  EXPECT_FALSE(records->canImportRegistry());

  // The upload opens the import screen with the columns it expects.
  click("adminUpload");
  ASSERT_TRUE(waitFor("adminImport"));
  EXPECT_NE(item("adminImportChoose"), nullptr);
  EXPECT_EQ(item("adminImportStart"), nullptr);  // no file yet
  EXPECT_TRUE(item("adminImportColumns")->property("text").toString().startsWith(admin->text("UPLOADS.COLUMN_NAMES.BRIN")));
  auto* importer = records->importScreen();
  ASSERT_NE(importer, nullptr);
  harness->settle(100);
  harness->screenshot("admin-import");

  const auto write = [&](const char* name, const std::string& bytes) {
    const auto path = temp.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
  };
  // A file that does not read: its message, no table.
  importer->chooseFile(write("kapot.csv", "a;b;c;d;e;f;g;h;i;j;k\n"));
  ASSERT_TRUE(waitFor("adminImportError"));
  EXPECT_EQ(item("adminImportError")->property("text").toString().toStdString(),
            text("NATIVE.CSV_REFUSED.CELL_COUNT", {{"line", "1"}}));
  // A quote never closed swallows the rows under it: refused, naming its line.
  importer->chooseFile(write("open-quote.csv", "33CC;De Wilg;Wilgenlaan 2;6711 AB;Ede\n44DD;De Es;\"Esweg 1;6712 CD;Ede\n"
                                               "55EE;De Eik;Eikweg 3;6713 EF;Ede\n"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("adminImportError")->property("text").toString().contains("2"); }, 3000));
  EXPECT_EQ(item("adminImportError")->property("text").toString().toStdString(),
            text("NATIVE.CSV_REFUSED.UNCLOSED_QUOTE", {{"line", "2"}}));
  EXPECT_EQ(item("adminImportStart"), nullptr);
  EXPECT_EQ(item("adminImportStart"), nullptr);

  // A table with a row that breaks its rule: listed, the row named, and
  // the import button stays off.
  importer->chooseFile(write("scholen.csv", "33CC;De Wilg;Wilgenlaan 2;6711 AB;Ede\n44DD;;;;\n55EE;De Es;Esweg 1;6712 CD;Ede\n"));
  ASSERT_TRUE(waitFor("adminImportProblem"));
  EXPECT_TRUE(item("adminImportProblem")->property("text").toString().contains(
      admin->text("NATIVE.IMPORT_ROWS_INVALID", {{"rows", "2"}})));
  EXPECT_FALSE(item("adminImportStart")->property("enabled").toBool());
  EXPECT_EQ(item("adminImportError"), nullptr);
  harness->settle(100);
  harness->screenshot("admin-import-invalid");
  click("adminImportStart");
  EXPECT_EQ(item("adminImportConfirm"), nullptr);

  // A sound table: confirmed, imported, reported, and listed.
  importer->chooseFile(write("scholen.csv", "33CC;De Wilg;Wilgenlaan 2;6711 AB;Ede\n55EE;De Es;Esweg 1;6712 CD;Ede\n"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("adminImportStart") && item("adminImportStart")->property("enabled").toBool(); }, 3000));
  EXPECT_EQ(item("adminImportProblem"), nullptr);
  click("adminImportStart");
  ASSERT_TRUE(waitFor("adminImportConfirm"));
  EXPECT_EQ(item("adminImportConfirmText")->property("text").toString(), importer->target() + "\n2");
  click("adminImportConfirmButton");
  ASSERT_TRUE(waitFor("adminImportReport"));
  EXPECT_EQ(item("adminImportReport")->property("text").toString(),
            admin->text("NATIVE.IMPORT_REPORT", {{"success", "2"}, {"failed", "0"}, {"skipped", "0"}}));
  const std::string wilg = adminNameBasedID("33CClokaal");
  EXPECT_EQ(storedText(("scholen/" + wilg).c_str(), "naam"), "De Wilg");
  EXPECT_EQ(storedText(("scholen/" + wilg).c_str(), "plaatsnaam"), "Ede");
  harness->settle(100);
  harness->screenshot("admin-import-report");
  click("adminImportClose");
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("adminImport") == nullptr; }, 3000));
  ASSERT_TRUE(waitFor(QString::fromStdString("adminRecord_" + wilg)));
}

// In a window too narrow for the sidebar's full width beside the panels, the
// sidebar is a rail of the panels' symbols, each naming its panel in the tool
// tip, and it still leads to every panel; widened, it names them again.
TEST_F(AdminRoadTest, ANarrowWindowKeepsTheSidebarAsARailOfSymbols) {
  ASSERT_NO_FATAL_FAILURE(seedAndSignIn());
  harness->window()->resize(1000, 760);
  harness->settle(200);
  ASSERT_TRUE(waitFor("nav-admin"));
  click("nav-admin");
  ASSERT_TRUE(QTest::qWaitFor([&] { return admin->model().loaded(); }, 15000));
  ASSERT_TRUE(waitFor("adminSectionList"));
  QQuickItem* rail = item("adminSectionList");
  EXPECT_TRUE(rail->property("compact").toBool());
  EXPECT_LT(rail->width(), 80.0);
  ASSERT_TRUE(waitFor("adminSection_scholen"));
  QQuickItem* row = item("adminSection_scholen");
  EXPECT_TRUE(row->property("compact").toBool());
  EXPECT_EQ(row->property("title").toString().toStdString(), text("PANELS.SCHOLEN"));
  // No entry shows its title as text beside the symbol.
  const QQuickItem* label = testing::findItemBelow(row, [&](QQuickItem* found) {
    return found->isVisible() && found->inherits("QQuickLabel") && found->property("text").toString() == row->property("title").toString();
  });
  EXPECT_EQ(label, nullptr);
  harness->screenshot("admin-narrow-rail");
  click("adminSection_scholen");
  ASSERT_TRUE(QTest::qWaitFor([&] { return admin->selection() == "scholen"; }, 3000));
  ASSERT_TRUE(waitFor("adminSection_overview"));
  EXPECT_TRUE(item("adminSection_scholen")->property("selected").toBool());
  harness->screenshot("admin-narrow-panel");
  // The overview entry of the rail leads back to the tiles.
  click("adminSection_overview");
  ASSERT_TRUE(QTest::qWaitFor([&] { return admin->selection().isEmpty(); }, 3000));

  harness->window()->resize(1600, 900);
  harness->settle(200);
  rail = item("adminSectionList");
  ASSERT_NE(rail, nullptr);
  EXPECT_FALSE(rail->property("compact").toBool());
  EXPECT_GE(rail->width(), 200.0);
}

// The interface language switched from the profile menu while the
// administration's overview shows: the overview shows its tiles again, in
// the new language, without leaving it.
TEST_F(AdminRoadTest, ALanguageSwitchedOverTheOverviewShowsItsTilesInTheNewLanguage) {
  ASSERT_NO_FATAL_FAILURE(seedAndSignIn());
  ASSERT_TRUE(waitFor("nav-admin"));
  click("nav-admin");
  ASSERT_TRUE(QTest::qWaitFor([&] { return admin->model().loaded(); }, 15000));
  ASSERT_TRUE(waitFor("adminTile_scholen"));
  const AdminWorkspace* const dutch = admin;

  click("profileMenuButton");
  const QString switchTitle = QString::fromStdString(app->l10n().text("COMMON.SWITCH_LANGUAGE"));
  QQuickItem* entry = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    entry = testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* i) {
      return i->isVisible() && i->inherits("QQuickMenuItem") && i->property("text").toString() == switchTitle;
    });
    return entry != nullptr;
  }, 5000));
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
  harness->settle(300);
  click("language-de");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->l10n().language() == "de"; }, 5000));

  AdminWorkspace* german = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    german = AdminHub::shared().madeWorkspace();
    return german != nullptr && german != dutch && german->model().loaded();
  }, 15000));
  admin = german;
  ASSERT_TRUE(waitFor("adminTile_scholen")) << "the overview lost its tiles";
  const QQuickItem* title = testing::findItemBelow(item("adminTile_scholen"), [](QQuickItem* i) {
    return i->objectName() == "adminTileTitle";
  });
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->property("text").toString().toStdString(), german->text("PANELS.SCHOLEN").toStdString());
  EXPECT_NE(title->property("text").toString().toStdString(), "Scholen");
  harness->screenshot("admin-overview-after-language-switch");
}

}  // namespace
}  // namespace corvane::app::admin
