// The AI policy screen in the running application, offscreen, on the
// embedded backend: a board administrator opens it from the administration
// overview's tile, finds the environment, the school and its groups (in
// the order file browsers use), changes the environment's limit and a
// students' switch and saves (the limits record follows), and a save of the
// school's policy after someone else changed it is refused with the record
// left as the other administrator wrote it. A group's hours are saved with
// its policy and its temporary access and planned window are sent to the
// scripted backend; the warning pop-up and first sign-in video are saved
// and a concurrent change of them is refused. Leaving the tools while a
// server registration waits leaves the administration free.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QQuickItem>
#include <QQuickWindow>
#include <QQmlComponent>
#include <QTest>

#include "admin/policy/ai_policy_screen_model.h"
#include "admin/policy/model_settings_screen_model.h"
#include "admin/policy/onboarding_settings_screen_model.h"
#include "admin/policy/policy_access_controls.h"
#include "admin/policy/prompts_screen_model.h"
#include "admin/policy/tools_screen_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "shell/qml_registration.h"
#include "settings/settings_host.h"
#include "settings/settings_model.h"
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

class PolicyRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addLocalModelRoutes(modelServer); }

  backend::DocumentDatabase& tenantDb() { return app.local().database("lokaal"); }
  backend::DocumentDatabase& centralDb() { return app.local().database(); }

  // A board administrator of "lokaal" whose school has two groups and a
  // student; the environment has a limit of its own and one limits record.
  void signInAsBoard(QSize size = {1280, 1500}) {
    app.chooseWorkFolder(temp.path() / "work");
    app.signIn([&](const std::string& uid) {
      const JSONValue claims = JSONValue::object({{"medewerker", true}, {"badmin", true}});
      fixtures::grantClaims(app.local(), uid, claims);
      backend::WriteBatch central;
      central.update(DocumentPath("tenants/lokaal"),
                     {{FieldPath("aiPolicy"), DocumentValue::fromJSON(JSONValue::parse(R"({"contextLimit": 1000})"))}});
      centralDb().commit(central);
      const DocumentValue school(DocumentReference{tenantDb().name(), "scholen/lokale-school"});
      backend::WriteBatch batch;
      // The account's role may see the models folder.
      batch.update(DocumentPath("permissies/standaard"), {{FieldPath("tenant.modellen.view"), DocumentValue(true)}});
      batch.set(DocumentPath("limieten/lokaal"), {{"_fl_meta_", fixtures::recordMeta("limieten")},
                                                  {"leerlingMcpToegang", DocumentValue(true)}});
      batch.set(DocumentPath("groepen/g10"), {{"_fl_meta_", fixtures::recordMeta("groepen")},
                                              {"naam", DocumentValue("Groep 10")}, {"school", school}});
      batch.set(DocumentPath("groepen/g9"), {{"_fl_meta_", fixtures::recordMeta("groepen")},
                                             {"naam", DocumentValue("Groep 9")}, {"school", school}});
      batch.set(DocumentPath("leerlingen/piet"), {{"_fl_meta_", fixtures::recordMeta("leerlingen")},
                                                  {"naam", DocumentValue("Piet Jansen")}, {"school", school},
                                                  {"stamgroep", DocumentValue(DocumentReference{tenantDb().name(), "groepen/g9"})}});
      tenantDb().commit(batch);
      app.local().auth().signOut();
    }, size);  // 1500 high: room for the editor's fields and alert themes without scrolling
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    admin = AdminHub::shared().adminWorkspace();
  }

  // Opens the school's policy at a window `width` wide, adds an alert theme
  // and expects the title, the choices, the text fields and the theme's
  // controls inside the editor (each scrolled to, as a user would) and the
  // title whole.
  void expectTheSchoolsFormFits(int width) {
    ASSERT_NO_FATAL_FAILURE(signInAsBoard({width, 1500}));
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
    QQuickItem* tile = app.waitShown("adminTile_ai-beleid", 10000);
    ASSERT_NE(tile, nullptr);
    ASSERT_NO_FATAL_FAILURE(app.click(tile));
    ASSERT_NE(app.waitShown("adminPolicyScreen"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen() != nullptr && !screen()->loading() && !screen()->rows().isEmpty(); }, 10000));
    app.harness->settle(100);
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyRow_school:lokale-school")));
    QQuickItem* const editor = app.waitShown("adminPolicyEditor");
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyAddAlert")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->themes().size() == 1; }, 5000));
    app.harness->settle(100);
    const QString theme = screen()->themes()[0].toMap().value("id").toString();
    app.expectInside("adminPolicyEditor", app.harness->window()->contentItem());
    for (const QString& name : {QString("adminPolicyEditorTitle"), QString("adminPolicyClose"), QString("adminPolicySave"),
                                QString("adminPolicyChoice_enabled"), QString("adminPolicyChoice_leerlingFeatures.mcpAllowed"),
                                QString("adminPolicyText_contextLimit"), QString("adminPolicyText_additionalSystemPrompt"),
                                QString("adminPolicyAlertsHeader"), QString("adminPolicyPreset"), QString("adminPolicyAddAlert"),
                                "adminPolicyAlertName_" + theme, "adminPolicyAlertRemove_" + theme,
                                "adminPolicyAlertKeywords_" + theme, "adminPolicyAlertChoices_" + theme,
                                "adminPolicyAlertDetection_" + theme, "adminPolicyAlertRetention_" + theme,
                                QString("adminPolicyWindowStart"), QString("adminPolicyWindowAdd")}) {
      QQuickItem* const item = app.waitShown(name);
      ASSERT_NE(item, nullptr) << name.toStdString();
      app.scrollIntoView(item);
      app.harness->settle(50);
      app.expectInside(name, editor);
    }
    QQuickItem* const title = app.waitShown("adminPolicyEditorTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_GE(title->width() + 0.5, title->implicitWidth()) << title->property("text").toString().toStdString();
    // The planned window's dates show whole, from their first digit.
    for (const char* name : {"adminPolicyWindowStart", "adminPolicyWindowEnd"}) {
      QQuickItem* const field = app.waitShown(name);
      ASSERT_NE(field, nullptr) << name;
      app.expectInside(name, editor);
      const qreal room = field->width() - field->property("leftPadding").toReal() - field->property("rightPadding").toReal();
      EXPECT_FALSE(field->property("text").toString().isEmpty()) << name;
      EXPECT_LE(field->property("contentWidth").toReal(), room + 0.5)
          << name << " cuts " << field->property("text").toString().toStdString();
    }
  }

  // The board administrators' role may change the tenant record (its
  // model settings, tools and warning settings).
  void grantTenantRecordRights() {
    backend::WriteBatch rights;
    rights.set(DocumentPath("permissies/badmin"),
               {{"default", DocumentValue::fromJSON(JSONValue::parse(R"({"tenants": {"update": {"alleRecords": true}}})"))}});
    app.local().trustedDatabase().commit(rights);
  }

  // The tools screen from the administration's overview, once loaded.
  void openTools() {
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_tools", 10000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools() != nullptr && tools()->loaded(); }, 10000));
    app.harness->settle(200);
  }

  PromptsScreenModel* prompts() const { return qobject_cast<PromptsScreenModel*>(admin->screenModel()); }

  ToolsScreenModel* tools() const { return qobject_cast<ToolsScreenModel*>(admin->screenModel()); }

  ModelSettingsScreenModel* models() const { return qobject_cast<ModelSettingsScreenModel*>(admin->screenModel()); }

  AiPolicyScreenModel* screen() const { return qobject_cast<AiPolicyScreenModel*>(admin->screenModel()); }

  OnboardingSettingsScreenModel* onboarding() const {
    return qobject_cast<OnboardingSettingsScreenModel*>(admin->screenModel());
  }

  std::vector<std::pair<std::string, JSONValue>> sentCalls() {
    std::lock_guard guard(callsLock);
    return calls;
  }

  // Opens a level of the AI policy screen once its list is back.
  void openLevel(const QString& id) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->loading() && !screen()->rows().isEmpty(); }, 10000))
        << screen()->loadError().toStdString();
    app.harness->settle(100);
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyRow_" + id)));
    ASSERT_NE(app.waitShown("adminPolicyEditor"), nullptr);
    app.harness->settle(200);
  }

  QStringList rowTitles() const {
    QStringList titles;
    for (const auto& row : screen()->rows()) titles << row.toMap().value("title").toString();
    return titles;
  }

  // Also the items of popups, which live in the window's overlay.
  QQuickItem* anywhere(const QString& name) const {
    QQuickItem* top = app.harness->window()->contentItem();
    while (top->parentItem() != nullptr) top = top->parentItem();
    return testing::findItemBelow(top, [&](QQuickItem* found) { return found->objectName() == name && found->isVisible(); });
  }
  // The editor's section titles, in their order.
  QStringList sectionTitles() const {
    QStringList out;
    for (const auto& field : screen()->fields())
      if (const QString title = field.toMap().value("section").toString(); !title.isEmpty()) out << title;
    return out;
  }
  QString fieldValue(const QString& key) const {
    for (const auto& field : screen()->fields())
      if (field.toMap().value("key") == key) return field.toMap().value("value").toString();
    return {};
  }
  void typeInto(const QString& name, const QString& text) {
    QQuickItem* field = app.waitShown(name, 5000);
    ASSERT_NE(field, nullptr) << name.toStdString();
    // The keys go to the field only once it holds the focus. On a loaded
    // machine the page may still be settling where the click lands (the
    // click scrolls the field into view first): a person clicks again.
    for (int attempt = 0; attempt < 3 && !field->hasActiveFocus(); ++attempt) {
      ASSERT_NO_FATAL_FAILURE(app.click(field));
      (void)QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000);
    }
    ASSERT_TRUE(field->hasActiveFocus()) << name.toStdString();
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

  // What the scripted backend functions were asked (before the app, which
  // they outlive).
  std::mutex callsLock;
  std::vector<std::pair<std::string, JSONValue>> calls;
  bool refuseAccess = false;  // the scripted access function refuses
  bool refuseRegistration = false;  // the scripted registry answers "pending"

  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  testing::RoadApp app{temp.path(), modelServer.baseUrl()};
  AdminWorkspace* admin = nullptr;
};

// At a narrow window the level list narrows, and a level's form puts each
// label above its choice and each row of fixed controls one above the
// other, and the title above its buttons: the title, the choices, the text
// fields, the planned window's whole dates and an alert theme the
// administrator adds lie inside the editor, and the editor inside the window.
TEST_F(PolicyRoadTest, TheFormFitsANarrowWindow) {
  ASSERT_NO_FATAL_FAILURE(expectTheSchoolsFormFits(950));
  // Stacked: the label above its choice, the alert theme's choices one
  // above the other.
  EXPECT_LT(app.waitShown("adminPolicyChoice_enabled")->mapToScene({}).x(),
            app.waitShown("adminPolicySection_enabled")->mapToScene({}).x() + 1);
  // The level list gives the editor room: narrower than at a wide window.
  EXPECT_LT(app.waitShown("adminPolicyLevels")->width(), 300);
  EXPECT_GE(app.waitShown("adminPolicyLevels")->width(), 200);
  app.harness->screenshot("admin-policy-narrow");
}

// A wide window keeps each label beside its choice and a theme's choices in
// one row, all inside the editor.
TEST_F(PolicyRoadTest, TheFormKeepsItsRowsAtAWideWindow) {
  ASSERT_NO_FATAL_FAILURE(expectTheSchoolsFormFits(1400));
  EXPECT_GT(app.waitShown("adminPolicyChoice_enabled")->mapToScene({}).x(),
            app.waitShown("adminPolicySection_enabled")->mapToScene({}).x() + 100);
  const QString theme = screen()->themes()[0].toMap().value("id").toString();
  QQuickItem* const choices = app.waitShown("adminPolicyAlertChoices_" + theme);
  QQuickItem* const detection = app.waitShown("adminPolicyAlertDetection_" + theme);
  ASSERT_TRUE(choices != nullptr && detection != nullptr);
  EXPECT_LT(choices->height(), 2 * detection->height());
  EXPECT_EQ(app.waitShown("adminPolicyLevels")->width(), 320);
  app.harness->screenshot("admin-policy-wide");
}

TEST_F(PolicyRoadTest, ABoardAdministratorSavesTheEnvironmentsPolicyAndAConcurrentChangeIsRefused) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  QQuickItem* tile = app.waitShown("adminTile_ai-beleid", 10000);
  ASSERT_NE(tile, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(tile));
  ASSERT_NE(app.waitShown("adminPolicyScreen"), nullptr);
  ASSERT_NE(screen(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->loading() && !screen()->rows().isEmpty(); }, 10000))
      << screen()->loadError().toStdString();
  // The environment, the school, its groups by number, then the student.
  EXPECT_EQ(rowTitles(), (QStringList{"Lokale omgeving", "Lokale school", "Groep 9", "Groep 10", "Medewerkers",
                                      "Piet Jansen"}))
      << rowTitles().join(", ").toStdString();
  screen()->setSearch("  groep ");
  EXPECT_EQ(rowTitles(), (QStringList{"Groep 9", "Groep 10"}));
  screen()->setSearch("");
  app.harness->settle(100);

  // The environment: a new context limit typed, the students' MCP switch
  // blocked; Save writes both and mirrors the switch into the limits record.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyRow_tenant:lokaal")));
  ASSERT_NE(app.waitShown("adminPolicyEditor"), nullptr);
  // The sections in their order; the employees' features only here.
  // Nothing lies above the environment: no note of a higher level's block.
  ASSERT_NE(app.waitShown("adminPolicyText_contextLimit"), nullptr);
  EXPECT_EQ(app.shown("adminPolicyHigherLevelNote"), nullptr);
  EXPECT_EQ(sectionTitles(), (QStringList{admin->text("ADMIN.AI_POLICY.TITLE"), admin->text("ADMIN.FEATURES.TITLE"),
                                          admin->text("ADMIN.FEATURES.EMPLOYEES"), admin->text("ADMIN.FEATURES.STUDENTS"),
                                          admin->text("NATIVE_POLICY_TOOL.TITLE")}))
      << sectionTitles().join(", ").toStdString();
  // A text that spells no whole number (or a negative one) inherits, and
  // keeps Save off while it is shown.
  for (const char* typed : {"2.5", " 7", "-5", "+"}) {
    ASSERT_NO_FATAL_FAILURE(typeInto("adminPolicyText_contextLimit", typed));
    EXPECT_FALSE(screen()->canSave()) << typed;
    EXPECT_TRUE(screen()->invalidKeys().contains("contextLimit")) << typed;
  }
  ASSERT_NO_FATAL_FAILURE(typeInto("adminPolicyText_contextLimit", "+2000"));
  EXPECT_TRUE(screen()->invalidKeys().isEmpty());
  screen()->setChoice("leerlingFeatures.mcpAllowed", "false");
  app.harness->settle(100);
  // A ready-made alert theme and one of its own, which needs a name first.
  screen()->addPreset("pesten");
  app.harness->settle(100);
  // Each preset once: its entry is closed and a second add is refused.
  bool presetOpen = true;
  for (const auto& preset : screen()->presets())
    if (preset.toMap().value("id") == "pesten") presetOpen = preset.toMap().value("enabled").toBool();
  EXPECT_FALSE(presetOpen);
  screen()->addPreset("pesten");
  ASSERT_EQ(screen()->themes().size(), 1);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyAddAlert")));
  app.harness->settle(100);
  ASSERT_EQ(screen()->themes().size(), 2);
  EXPECT_FALSE(screen()->canSave());  // a theme without a name
  const QString own = screen()->themes()[1].toMap().value("id").toString();
  ASSERT_NO_FATAL_FAILURE(typeInto("adminPolicyAlertName_" + own, "Spijbelen"));
  ASSERT_NO_FATAL_FAILURE(typeInto("adminPolicyAlertKeywords_" + own, "spijbelen, wegblijven, spijbelen"));
  // Its retention must be 1 to 365 days; it is also told by e-mail.
  ASSERT_NE(app.waitShown("adminPolicyAlertsDescription"), nullptr);
  EXPECT_EQ(app.waitShown("adminPolicyAlertRetention_" + own)->property("text").toString(), "90");
  ASSERT_NO_FATAL_FAILURE(typeInto("adminPolicyAlertRetention_" + own, "0"));
  EXPECT_FALSE(screen()->canSave());
  ASSERT_NO_FATAL_FAILURE(typeInto("adminPolicyAlertRetention_" + own, "30"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyAlertEmail_" + own)));
  app.harness->settle(100);
  app.harness->screenshot("admin-policy-editor");
  ASSERT_TRUE(screen()->canSave());
  // The moment the save starts: Save holds a spinner instead of its text and
  // is disabled, and so is the whole form.
  struct {
    bool seen = false;
    bool spinner = false;
    bool saveEnabled = true;
    QString saveText = "-";
    bool formEnabled = true;
  } whileSaving;
  const auto watch = QObject::connect(screen(), &AiPolicyScreenModel::busyChanged, [&] {
    if (whileSaving.seen || !screen()->busy()) return;
    whileSaving.seen = true;
    QQuickItem* save = anywhere("adminPolicySave");
    QQuickItem* spinner = anywhere("adminPolicySaveSpinner");
    QQuickItem* form = anywhere("adminPolicyForm");
    whileSaving.spinner = spinner != nullptr;
    whileSaving.saveEnabled = save == nullptr || save->isEnabled();
    whileSaving.saveText = save ? save->property("text").toString() : "-";
    whileSaving.formEnabled = form == nullptr || form->isEnabled();
  });
  EXPECT_EQ(anywhere("adminPolicySaveSpinner"), nullptr) << "no spinner before the save";
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicySave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->editorOpen(); }, 10000)) << screen()->editorError().toStdString();
  QObject::disconnect(watch);
  EXPECT_TRUE(whileSaving.seen);
  EXPECT_TRUE(whileSaving.spinner);
  EXPECT_FALSE(whileSaving.saveEnabled);
  EXPECT_EQ(whileSaving.saveText, QString());
  EXPECT_FALSE(whileSaving.formEnabled);
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "aiPolicy.contextLimit"), JSONValue(2000));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "aiPolicy.leerlingFeatures.mcpAllowed"), JSONValue(false));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "hasAiPolicyOverride"), JSONValue(true));
  const JSONValue themes = stored(centralDb(), "tenants/lokaal", "aiPolicy.alertThemes");
  ASSERT_TRUE(themes.isArray());
  ASSERT_EQ(themes.arrayValue()->size(), 2u);
  EXPECT_EQ(themes.arrayValue()->at(0).string("detectionMode"), std::optional<std::string>("hybride"));
  EXPECT_EQ(themes.arrayValue()->at(1).string("name"), std::optional<std::string>("Spijbelen"));
  EXPECT_EQ(*themes.arrayValue()->at(1).member("keywords"), JSONValue::parse(R"(["spijbelen", "wegblijven"])"));
  EXPECT_EQ(*themes.arrayValue()->at(1).member("notificationChannels"), JSONValue::parse(R"(["in_app", "email"])"));
  EXPECT_EQ(*themes.arrayValue()->at(1).member("retentionDays"), JSONValue(30));
  EXPECT_EQ(stored(tenantDb(), "limieten/lokaal", "leerlingMcpToegang"), JSONValue(false));
  EXPECT_EQ(admin->modelNotice().toStdString(), admin->model().adminText("ADMIN.AI_POLICY.SAVED"));

  // The school: another administrator stores a policy while the editor is
  // open; the save is refused and the other's policy stays.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->loading() && !screen()->rows().isEmpty(); }, 10000));
  app.harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyRow_school:lokale-school")));
  ASSERT_NE(app.waitShown("adminPolicyEditor"), nullptr);
  // No employees' features below the environment.
  EXPECT_FALSE(sectionTitles().contains(admin->text("ADMIN.FEATURES.EMPLOYEES")));
  EXPECT_EQ(app.shown("adminPolicyChoice_medewerkerFeatures.mcpAllowed"), nullptr);
  // The environment's block closes only "allow" on the school: inherit
  // and block stay open.
  QQuickItem* blockedChoice = app.waitShown("adminPolicyChoice_leerlingFeatures.mcpAllowed");
  ASSERT_NE(blockedChoice, nullptr);
  // The block is told by the lock symbol of the icon set, not by a glyph
  // the font may lack.
  QQuickItem* lock = app.shown("adminPolicyBlocked_leerlingFeatures.mcpAllowed");
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(lock->property("themed").toBool());
  // The lock's legend shows with it.
  EXPECT_NE(app.shown("adminPolicyHigherLevelNote"), nullptr);
  EXPECT_TRUE(blockedChoice->isEnabled());
  ASSERT_NO_FATAL_FAILURE(app.click(blockedChoice));
  QQuickItem* allow = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (allow = anywhere("adminPolicyChoiceItem_leerlingFeatures.mcpAllowed_true")) != nullptr; }, 5000));
  EXPECT_FALSE(allow->isEnabled());
  QQuickItem* block = anywhere("adminPolicyChoiceItem_leerlingFeatures.mcpAllowed_false");
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->isEnabled());
  app.harness->screenshot("admin-policy-blocked-choice");
  ASSERT_NO_FATAL_FAILURE(app.click(block));
  app.harness->settle(150);
  EXPECT_EQ(fieldValue("leerlingFeatures.mcpAllowed"), "false");
  screen()->setChoice("leerlingFeatures.mcpAllowed", "true");  // refused
  EXPECT_EQ(fieldValue("leerlingFeatures.mcpAllowed"), "false");
  ASSERT_NO_FATAL_FAILURE(typeInto("adminPolicyText_outputLimit", "300"));
  backend::WriteBatch other;
  other.update(DocumentPath("scholen/lokale-school"),
               {{FieldPath("aiPolicy"), DocumentValue::fromJSON(JSONValue::parse(R"({"outputLimit": 50})"))}});
  tenantDb().commit(other);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicySave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->editorError().isEmpty(); }, 10000));
  EXPECT_TRUE(screen()->editorOpen());
  EXPECT_EQ(screen()->editorError().toStdString(), admin->model().adminText("FILE.UNAVAILABLE"));
  EXPECT_EQ(stored(tenantDb(), "scholen/lokale-school", "aiPolicy"), JSONValue::parse(R"({"outputLimit": 50})"));
  app.harness->screenshot("admin-policy-refused");

  // The administration's back button closes the editor first and asks
  // about its unsaved changes; discarding goes back to the list.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminBack")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyDiscard")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !screen()->editorOpen(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminBack")));
  EXPECT_NE(app.waitShown("adminOverview"), nullptr);
}

// The saved policy's notice belongs to the policy screen: another section
// chosen in the sidebar shows none, nor does the policy screen opened again.
TEST_F(PolicyRoadTest, ThePolicysSavedNoticeStaysOnItsOwnScreen) {
  app.chooseWorkFolder(temp.path() / "work");
  app.signIn({}, {1280, 1500});
  ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
  admin = AdminHub::shared().adminWorkspace();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_ai-beleid", 10000)));
  ASSERT_NE(app.waitShown("adminPolicyScreen"), nullptr);
  ASSERT_NO_FATAL_FAILURE(openLevel("tenant:lokaal"));
  ASSERT_NO_FATAL_FAILURE(typeInto("adminPolicyText_contextLimit", "1500"));
  ASSERT_TRUE(screen()->canSave());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicySave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->editorOpen(); }, 10000)) << screen()->editorError().toStdString();
  QQuickItem* notice = app.waitShown("adminNotice", 5000);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->property("text").toString().toStdString(), admin->model().adminText("ADMIN.AI_POLICY.SAVED"));

  for (const char* section : {"adminSection_modellen", "adminSection_overview", "adminSection_ai-beleid"}) {
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(section, 5000))) << section;
    app.harness->settle(150);
    EXPECT_EQ(app.shown("adminNotice"), nullptr) << section;
    EXPECT_EQ(admin->modelNotice(), QString()) << section;
  }
}

// A fresh installation, its own account signed in as made: it
// administers the whole tenant, so the environment's and the school's
// prompts are its to change, and the school's is saved.
TEST_F(PolicyRoadTest, TheInstallationsOwnAccountChangesTheSchoolsPrompts) {
  app.chooseWorkFolder(temp.path() / "work");
  app.signIn({}, {1280, 1500});
  ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
  admin = AdminHub::shared().adminWorkspace();

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  QQuickItem* tile = app.waitShown("adminTile_prompts", 10000);
  ASSERT_NE(tile, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(tile));
  ASSERT_NE(app.waitShown("adminPromptsScreen"), nullptr);
  ASSERT_NE(prompts(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts()->loading() && !prompts()->rows().isEmpty(); }, 10000))
      << prompts()->loadError().toStdString();
  app.harness->settle(100);
  ASSERT_NE(app.waitShown("adminPromptsRow_tenant:lokaal"), nullptr);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPromptsRow_school:lokale-school")));
  ASSERT_NE(app.waitShown("adminPromptText_leerlingSysteemprompt"), nullptr);
  app.harness->settle(200);
  EXPECT_TRUE(prompts()->canWrite());
  EXPECT_EQ(app.shown("adminPromptReadOnly"), nullptr);
  ASSERT_NO_FATAL_FAILURE(typeInto("adminPromptText_leerlingSysteemprompt", "Wees kort."));
  ASSERT_TRUE(prompts()->canSave());
  app.harness->screenshot("admin-prompts-installation");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPromptSave")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPromptConfirmSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts()->editorOpen(); }, 10000)) << prompts()->editorError().toStdString();
  EXPECT_EQ(stored(tenantDb(), "scholen/lokale-school", "leerlingSysteemprompt"), JSONValue("Wees kort."));

  // The environment's level opens for writing too.
  app.harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPromptsRow_tenant:lokaal")));
  ASSERT_NE(app.waitShown("adminPromptText_leerlingSysteemprompt"), nullptr);
  app.harness->settle(200);
  EXPECT_TRUE(prompts()->canWrite());
  EXPECT_EQ(app.shown("adminPromptReadOnly"), nullptr);
}

TEST_F(PolicyRoadTest, ABoardAdministratorSavesAGroupsStudentPromptAndSeesTheSchoolReadOnly) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  // The board role may update every group of the tenant, not the schools.
  backend::WriteBatch rights;
  rights.set(DocumentPath("permissies/badmin"),
             {{"tenant", DocumentValue::fromJSON(JSONValue::parse(R"({"groepen": {"update": {"tenantRecords": true}}})"))}});
  rights.update(DocumentPath("scholen/lokale-school"), {{FieldPath("leerlingSysteemprompt"), DocumentValue("Wees vriendelijk.")}});
  tenantDb().commit(rights);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  QQuickItem* tile = app.waitShown("adminTile_prompts", 10000);
  ASSERT_NE(tile, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(tile));
  ASSERT_NE(app.waitShown("adminPromptsScreen"), nullptr);
  ASSERT_NE(prompts(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts()->loading() && !prompts()->rows().isEmpty(); }, 10000))
      << prompts()->loadError().toStdString();
  // Students have no prompts of their own.
  for (const auto& row : prompts()->rows()) EXPECT_FALSE(row.toMap().value("id").toString().startsWith("leerling:"));

  // The school: read-only, its students' prompt shown as stored.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPromptsRow_school:lokale-school")));
  ASSERT_NE(app.waitShown("adminPromptReadOnly"), nullptr);
  app.harness->settle(200);
  EXPECT_FALSE(prompts()->canWrite());
  EXPECT_EQ(app.shown("adminPromptUseDefault_leerlingSysteemprompt"), nullptr);
  ASSERT_NE(app.shown("adminPromptText_leerlingSysteemprompt"), nullptr);
  EXPECT_EQ(app.shown("adminPromptText_leerlingSysteemprompt")->property("text").toString(), "Wees vriendelijk.");
  // Each prompt's box ends inside the editor beside the list, and so inside
  // the window.
  const auto boxesFit = [&](const char* where) {
    QQuickItem* sections = app.shown("adminPromptSections");
    ASSERT_NE(sections, nullptr) << where;
    const qreal edge = sections->mapToScene(QPointF(sections->width(), 0)).x();
    EXPECT_LE(edge, app.harness->window()->width()) << where;
    int boxes = 0;
    testing::findItemBelow(sections, [&](QQuickItem* item) {
      if (item->isVisible() && item->objectName().startsWith("adminPromptText_")) {
        ++boxes;
        EXPECT_LE(item->mapToScene(QPointF(item->width(), 0)).x(), edge + 0.5)
            << where << ": " << item->objectName().toStdString() << " runs past the right edge";
      }
      return false;
    });
    EXPECT_GT(boxes, 0) << where;
  };
  ASSERT_NO_FATAL_FAILURE(boxesFit("the school"));
  app.harness->screenshot("admin-prompts-school");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPromptClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts()->editorOpen() && !prompts()->loading(); }, 5000));
  app.harness->settle(100);

  // A group: only the students' prompt, whose default is the school's.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPromptsRow_groep:g9")));
  ASSERT_NE(app.waitShown("adminPromptText_leerlingSysteemprompt"), nullptr);
  app.harness->settle(200);  // the editor laid out before anything in it is clicked
  EXPECT_EQ(app.shown("adminPromptText_medewerkerSysteemprompt"), nullptr);
  EXPECT_TRUE(prompts()->canWrite());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPromptShowDefault_leerlingSysteemprompt")));

  ASSERT_NE(app.waitShown("adminPromptDefault_leerlingSysteemprompt"), nullptr);
  EXPECT_EQ(app.shown("adminPromptDefault_leerlingSysteemprompt")->property("text").toString(), "Wees vriendelijk.");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPromptText_leerlingSysteemprompt")));
  for (const QChar c : QString("Groep negen")) QTest::keyClick(app.harness->window(), c.toLatin1());
  app.harness->settle(100);
  ASSERT_TRUE(prompts()->canSave());
  ASSERT_NO_FATAL_FAILURE(boxesFit("the group"));
  app.harness->screenshot("admin-prompts-editor");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPromptSave")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPromptConfirmSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts()->editorOpen(); }, 10000)) << prompts()->editorError().toStdString();
  EXPECT_EQ(stored(tenantDb(), "groepen/g9", "leerlingSysteemprompt"), JSONValue("Groep negen"));
  EXPECT_EQ(admin->modelNotice().toStdString(), admin->model().adminText("ADMIN.PROMPTS.SAVED"));
}

TEST_F(PolicyRoadTest, ABoardAdministratorReordersProvidersGivesStudentsTheirOwnAndSavesTheModelDefaults) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  // The board role may update the tenant record.
  backend::WriteBatch rights;
  rights.set(DocumentPath("permissies/badmin"),
             {{"default", DocumentValue::fromJSON(JSONValue::parse(R"({"tenants": {"update": {"alleRecords": true}}})"))}});
  rights.update(DocumentPath("tenants/lokaal"),
                {{FieldPath("aiModelConfig"),
                  DocumentValue::fromJSON(JSONValue::parse(R"({"provider": "mistral", "overrides": {"summary": "eigen-model"}})"))}});
  app.local().trustedDatabase().commit(rights);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  QQuickItem* tile = app.waitShown("adminTile_modellen", 10000);
  ASSERT_NE(tile, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(tile));
  ASSERT_NE(app.waitShown("adminModelsScreen"), nullptr);
  ASSERT_NE(models(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return models()->loaded(); }, 10000)) << models()->loadError().toStdString();
  ASSERT_TRUE(models()->canEdit());
  EXPECT_FALSE(models()->dirty());
  EXPECT_EQ(models()->backgroundProvider(), "european");  // a legacy id reads as the European provider
  QStringList order;
  for (const auto& row : models()->generalRows()) order << row.toMap().value("provider").toString();
  EXPECT_EQ(order, (QStringList{"openai", "anthropic", "google", "european"}));
  // The override wins over the resource's default; the rest come from it.
  const auto tasks = models()->taskRows();
  ASSERT_EQ(tasks.size(), 4);
  EXPECT_EQ(tasks[0].toMap().value("model").toString(), "eigen-model");
  EXPECT_FALSE(tasks[1].toMap().value("model").toString().isEmpty());
  ASSERT_NE(app.shown("adminModelUp__openai"), nullptr);
  EXPECT_FALSE(app.shown("adminModelUp__openai")->isEnabled());  // the first cannot go up

  // Google moves up one place; students get their own settings, with
  // OpenAI switched off for them.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminModelUp__google")));
  app.harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminModelsStudentsSeparate")));
  app.harness->settle(100);
  ASSERT_TRUE(models()->studentsSeparate());
  models()->setQuality("students", "openai", "disabled");
  app.harness->settle(100);
  EXPECT_EQ(app.shown("adminModelLine_students_openai"), nullptr);  // no models for a disabled provider
  app.harness->screenshot("admin-models-defaults");

  // Save asks first; cancelling writes nothing.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminModelsSave")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminModelsCancelSave")));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "aiModelConfig.providerOrder"), JSONValue());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminModelsSave")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminModelsConfirmSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !models()->dirty() && models()->loaded() && !models()->loading(); }, 10000));
  EXPECT_EQ(admin->modelNotice().toStdString(), admin->model().adminText("ADMIN.MODELLEN.AI_PROVIDER.SAVED"));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "aiModelConfig.providerOrder"),
            JSONValue::parse(R"(["openai", "google", "anthropic", "european"])"));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "aiModelConfig.provider"), JSONValue("mistral"));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "aiModelConfig.overrides.summary"), JSONValue("eigen-model"));
  const JSONValue students = stored(centralDb(), "tenants/lokaal", "aiModelConfig.students");
  ASSERT_TRUE(students.isObject());
  const auto* selections = students.member("providerSelections");
  ASSERT_TRUE(selections && selections->isArray());
  bool openaiDisabled = false;
  for (const auto& entry : *selections->arrayValue())
    if (entry.string("provider") == std::optional<std::string>("openai"))
      openaiDisabled = entry.string("quality") == std::optional<std::string>("disabled");
  EXPECT_TRUE(openaiDisabled);

  // An unsaved change: the administration's back button asks first.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminModelUp__google")));
  app.harness->settle(100);
  ASSERT_TRUE(models()->dirty());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminBack")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminModelsDiscard")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
}

TEST_F(PolicyRoadTest, ABoardAdministratorSwitchesAConnectorRegistersARemoteServerAndSavesTheTools) {
  for (const char* name : {"registerMcpHttpConnector", "saveMcpStaticSecret"}) {
    app.local().localFunctions().registerHandler(name, [this, name = std::string(name)](const JSONValue& data,
                                                                                          const backend::CallContext&) {
      std::lock_guard guard(callsLock);
      calls.emplace_back(name, data);
      if (name == "saveMcpStaticSecret") return JSONValue::object();
      return JSONValue::object({{"connectorId", data.string("connectorId").value_or("")}, {"status", "active"}});
    });
  }
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  grantTenantRecordRights();

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  QQuickItem* tile = app.waitShown("adminTile_tools", 10000);
  ASSERT_NE(tile, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(tile));
  ASSERT_NE(app.waitShown("adminToolsScreen"), nullptr);
  ASSERT_NE(tools(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tools()->loaded(); }, 10000)) << tools()->loadError().toStdString();
  ASSERT_TRUE(tools()->canEdit());
  // The provider picker shows the providers' names, not their keys.
  EXPECT_EQ(tools()->providers(), (QStringList{"openai", "anthropic", "google", "european"}));
  EXPECT_EQ(tools()->providerLabels(), (QStringList{"OpenAI", "Anthropic", "Google", "Europees"}));
  EXPECT_EQ(app.waitShown("adminToolsProvider")->property("displayText").toString(), QStringLiteral("OpenAI"));
  app.harness->settle(200);

  // A connector switched on.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsConnector_outlook_email")));
  app.harness->settle(100);
  EXPECT_TRUE(tools()->dirty());

  // A remote server: a plain http address is refused before anything is sent.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsAddServer")));
  ASSERT_NE(app.waitShown("adminToolsServerForm"), nullptr);
  app.harness->settle(100);
  app.shown("adminToolsServerName")->setProperty("text", "CRM");
  app.shown("adminToolsServerUrl")->setProperty("text", "http://crm.example/mcp");
  app.shown("adminToolsServerAuth")->setProperty("currentIndex", 2);  // bearer
  app.harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsSecret")));
  for (const QChar c : QString("s3cret42")) QTest::keyClick(app.harness->window(), c.toLatin1());
  app.harness->settle(100);
  EXPECT_EQ(app.shown("adminToolsSecret")->property("echoMode").toInt(), 2);  // masked (TextInput.Password)
  // Save stays off for it (clicking does nothing) and nothing is sent.
  EXPECT_FALSE(app.shown("adminToolsRegister")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsRegister")));
  app.harness->settle(100);
  EXPECT_TRUE(tools()->adding());
  {
    std::lock_guard guard(callsLock);
    EXPECT_TRUE(calls.empty());
  }
  app.shown("adminToolsServerUrl")->setProperty("text", "https://crm.example/mcp");
  app.harness->settle(100);
  EXPECT_TRUE(app.shown("adminToolsRegister")->isEnabled());
  app.harness->screenshot("admin-tools-remote-server");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsRegister")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tools()->adding(); }, 10000));
  EXPECT_FALSE(tools()->holdsSecret());
  ASSERT_EQ(tools()->servers().size(), 1);
  EXPECT_EQ(tools()->servers()[0].toMap().value("name").toString(), "CRM");
  {
    std::lock_guard guard(callsLock);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "registerMcpHttpConnector");
    EXPECT_EQ(calls[0].second.string("baseUrl"), std::optional<std::string>("https://crm.example/mcp"));
    EXPECT_EQ(calls[0].second.member("secret"), nullptr);
    EXPECT_EQ(calls[1].first, "saveMcpStaticSecret");
    EXPECT_EQ(calls[1].second.string("secret"), std::optional<std::string>("s3cret42"));
  }

  // Save asks first, then writes everything in one go; the secret is nowhere in the record.
  app.harness->settle(100);
  app.harness->screenshot("admin-tools-settings");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsSave")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsConfirmSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tools()->dirty() && tools()->loaded() && !tools()->loading(); }, 10000));
  EXPECT_EQ(admin->modelNotice().toStdString(), admin->model().adminText("TOOLS.SAVE_SUCCESS"));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "mcpConnectors.enabledConnectors"),
            JSONValue::parse(R"(["outlook_email"])"));
  const JSONValue servers = stored(centralDb(), "tenants/lokaal", "mcpServers");
  ASSERT_TRUE(servers.isArray());
  ASSERT_EQ(servers.arrayValue()->size(), 1u);
  EXPECT_EQ(servers.arrayValue()->front().string("authType"), std::optional<std::string>("bearer"));
  const auto record = centralDb().get(DocumentPath("tenants/lokaal"));
  EXPECT_EQ(backend::documentDataToJSON(*record.data).jsonString().find("s3cret42"), std::string::npos);

  // A connector switched off again but not saved: the administration's
  // back button asks; staying keeps the change, closing drops it.
  app.harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsConnector_outlook_email")));
  app.harness->settle(100);
  ASSERT_TRUE(tools()->dirty());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminBack")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsStay")));
  EXPECT_TRUE(tools()->dirty());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsClose")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsDiscard")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "mcpConnectors.enabledConnectors"),
            JSONValue::parse(R"(["outlook_email"])"));
}

// The MCP servers of the environment: a remote entry without a usable
// registration is pointed out, a delete asks first, a rename keeps the
// registration, another sign-in registers again under the entry's own
// connector id, a preset fills the editor, and the reset (after its
// question) empties the list and switches the connectors off.
TEST_F(PolicyRoadTest, ABoardAdministratorEditsDeletesAndResetsTheMcpServers) {
  for (const char* name : {"registerMcpHttpConnector", "saveMcpStaticSecret"}) {
    app.local().localFunctions().registerHandler(name, [this, name = std::string(name)](const JSONValue& data,
                                                                                          const backend::CallContext&) {
      std::lock_guard guard(callsLock);
      calls.emplace_back(name, data);
      if (name == "saveMcpStaticSecret") return JSONValue::object();
      return JSONValue::object({{"connectorId", data.string("connectorId").value_or("")},
                                {"status", refuseRegistration ? "pending" : "active"}});
    });
  }
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  grantTenantRecordRights();
  backend::WriteBatch seeded;
  seeded.update(DocumentPath("tenants/lokaal"),
                {{FieldPath("mcpServers"), DocumentValue::fromJSON(JSONValue::parse(R"([
                    {"id": "row-1", "connectorId": "c-1", "name": "CRM", "transport": "http", "authType": "bearer",
                     "enabled": false, "environments": {"school": true, "corporate": true, "public": true}},
                    {"id": "loc", "name": "Lokaal", "transport": "stdio", "command": "mcp-local"},
                    {"id": "broken", "name": "Oud", "transport": "http"}])"))},
                 {FieldPath("mcpConnectors"), DocumentValue::fromJSON(JSONValue::parse(R"({"enabledConnectors": ["outlook_email"]})"))}});
  centralDb().commit(seeded);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_tools", 10000)));
  ASSERT_NE(app.waitShown("adminToolsScreen"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tools() != nullptr && tools()->loaded(); }, 10000));
  app.harness->settle(200);
  ASSERT_EQ(tools()->servers().size(), 3);
  // The entry without a connector id is pointed out; the local one has no edit button.
  EXPECT_NE(app.waitShown("adminToolsRemoteUrlRequired"), nullptr);
  EXPECT_EQ(app.shown("adminToolsEditServer_loc"), nullptr);
  EXPECT_NE(app.shown("adminToolsEditServer_row-1"), nullptr);
  // The footer names the tools kept for assistants and workflows, once.
  QQuickItem* footer = app.waitShown("adminToolsAssistantsOnly");
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->property("text").toString().toStdString(),
            admin->model().adminText("TOOLS.ASSISTANT_WORKFLOW_ONLY",
                                     {{"tools", admin->model().adminText("TOOLS.NAMES.knowledgeSearch")}}));
  app.harness->screenshot("admin-tools-servers");

  // Deleting asks first: cancelling keeps the entry, confirming removes it.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsRemoveServer_broken")));
  ASSERT_NE(app.waitShown("adminToolsDeleteQuestion"), nullptr);
  EXPECT_EQ(tools()->servers().size(), 3);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsCancelDelete")));
  app.harness->settle(100);
  EXPECT_EQ(tools()->servers().size(), 3);
  EXPECT_FALSE(tools()->dirty());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsRemoveServer_broken")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsConfirmDelete")));
  app.harness->settle(100);
  EXPECT_EQ(tools()->servers().size(), 2);
  EXPECT_TRUE(tools()->dirty());
  EXPECT_EQ(app.shown("adminToolsRemoteUrlRequired"), nullptr);

  // A rename of the remote server: no address and no secret, no backend call.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsEditServer_row-1")));
  ASSERT_NE(app.waitShown("adminToolsServerForm"), nullptr);
  app.harness->settle(100);
  EXPECT_EQ(app.shown("adminToolsServerName")->property("text").toString(), "CRM");
  EXPECT_EQ(app.shown("adminToolsServerUrl")->property("text").toString(), "");
  EXPECT_NE(app.shown("adminToolsSecret"), nullptr);  // bearer
  EXPECT_EQ(app.shown("adminToolsServerScopes"), nullptr);  // scopes only for OAuth
  app.shown("adminToolsServerName")->setProperty("text", QString(201, QChar('x')));
  app.harness->settle(50);
  EXPECT_FALSE(app.shown("adminToolsRegister")->isEnabled());  // 201 UTF-16 units
  app.shown("adminToolsServerName")->setProperty("text", "  CRM Noord ");
  app.harness->settle(50);
  ASSERT_TRUE(app.shown("adminToolsRegister")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("adminToolsRegister")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tools()->adding(); }, 5000));
  {
    std::lock_guard guard(callsLock);
    EXPECT_TRUE(calls.empty());
  }
  QVariantMap first = tools()->servers()[0].toMap();
  EXPECT_EQ(first.value("id").toString(), "row-1");
  EXPECT_EQ(first.value("name").toString(), "CRM Noord");
  EXPECT_FALSE(first.value("enabled").toBool());

  // Another sign-in registers again under the entry's connector id, with the
  // distinct scopes; the row keeps its id and stays switched off.
  app.harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsEditServer_row-1")));
  ASSERT_NE(app.waitShown("adminToolsServerForm"), nullptr);
  app.shown("adminToolsServerAuth")->setProperty("currentIndex", 1);  // OAuth
  app.harness->settle(100);
  EXPECT_EQ(app.shown("adminToolsSecret"), nullptr);
  EXPECT_FALSE(app.shown("adminToolsRegister")->isEnabled());  // the address is needed again
  app.waitShown("adminToolsServerScopes")->setProperty("text", " read , write,, read");
  app.shown("adminToolsServerUrl")->setProperty("text", "https://crm.example/v2");
  app.harness->settle(100);
  // A registry that does not accept it: the red line and the shell's
  // message; the editor keeps what was typed.
  {
    std::lock_guard guard(callsLock);
    refuseRegistration = true;
  }
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("adminToolsRegister")));
  ASSERT_NE(app.waitShown("adminToolsServerInvalid", 10000), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tools()->registering(); }, 10000));
  EXPECT_TRUE(tools()->adding());
  EXPECT_EQ(admin->modelError().toStdString(), admin->model().adminText("FILE.UNAVAILABLE"));
  EXPECT_EQ(app.shown("adminToolsServerUrl")->property("text").toString(), "https://crm.example/v2");
  EXPECT_EQ(tools()->servers().size(), 2);
  {
    std::lock_guard guard(callsLock);
    refuseRegistration = false;
    calls.clear();
  }
  app.harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("adminToolsRegister")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tools()->adding(); }, 10000));
  {
    std::lock_guard guard(callsLock);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second.string("connectorId"), std::optional<std::string>("c-1"));
    EXPECT_EQ(calls[0].second.string("authType"), std::optional<std::string>("oauth"));
    EXPECT_EQ(*calls[0].second.member("requiredScopes"), JSONValue::parse(R"(["read", "write"])"));
    calls.clear();
  }
  ASSERT_EQ(tools()->servers().size(), 2);
  first = tools()->servers()[0].toMap();
  EXPECT_EQ(first.value("id").toString(), "row-1");
  EXPECT_FALSE(first.value("enabled").toBool());

  // A preset fills the editor with its name, address and sign-in.
  app.harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsPresets")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsPreset_zapier")));
  ASSERT_NE(app.waitShown("adminToolsServerForm"), nullptr);
  app.harness->settle(100);
  EXPECT_EQ(app.shown("adminToolsServerName")->property("text").toString(), "Zapier");
  EXPECT_EQ(app.shown("adminToolsServerUrl")->property("text").toString(), "https://mcp.zapier.com/api/mcp");
  EXPECT_EQ(tools()->serverAuth(), "bearer");
  EXPECT_FALSE(app.shown("adminToolsRegister")->isEnabled());  // no secret yet
  app.harness->screenshot("admin-tools-preset");
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("adminToolsCancelServer")));
  app.harness->settle(100);
  EXPECT_EQ(tools()->servers().size(), 2);

  // The reset asks first; then every server goes and every connector is off.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsReset")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsCancelReset")));
  app.harness->settle(100);
  EXPECT_EQ(tools()->servers().size(), 2);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsReset")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsConfirmReset")));
  app.harness->settle(100);
  EXPECT_TRUE(tools()->servers().isEmpty());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsSave")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsConfirmSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tools()->dirty() && tools()->loaded() && !tools()->loading(); }, 10000));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "mcpServers"), JSONValue::array());
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "mcpConnectors.enabledConnectors"), JSONValue::array());
}

// A hundred server entries are the most: adding, blank or from a preset, is
// off at a hundred and back on after a delete.
TEST_F(PolicyRoadTest, AddingAServerStopsAtAHundredEntries) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  grantTenantRecordRights();
  JSONValue entries = JSONValue::array();
  for (int i = 0; i < 100; ++i)
    entries.push_back(JSONValue::object({{"id", "local-" + std::to_string(i)}, {"name", "Lokaal " + std::to_string(i)},
                                         {"transport", "stdio"}}));
  backend::WriteBatch seeded;
  seeded.update(DocumentPath("tenants/lokaal"), {{FieldPath("mcpServers"), DocumentValue::fromJSON(entries)}});
  centralDb().commit(seeded);

  ASSERT_NO_FATAL_FAILURE(openTools());
  ASSERT_EQ(tools()->servers().size(), 100);
  EXPECT_FALSE(app.waitShown("adminToolsAddServer")->isEnabled());
  EXPECT_FALSE(app.shown("adminToolsPresets")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsRemoveServer_local-0")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsConfirmDelete")));
  app.harness->settle(100);
  EXPECT_EQ(tools()->servers().size(), 99);
  EXPECT_TRUE(app.shown("adminToolsAddServer")->isEnabled());
  EXPECT_TRUE(app.shown("adminToolsPresets")->isEnabled());
}

// A registration still waiting for the connector registry when the
// administrator opens another section: the tools screen goes, its request
// is cancelled, and the administration is free again, so the tools can be
// changed when the administrator comes back.
TEST_F(PolicyRoadTest, LeavingTheToolsDuringARegistrationLeavesTheAdministrationFree) {
  // The handler's thread may outlive this test's frame: what it shares
  // with the test is shared.
  struct Waiting {
    std::mutex held;
    std::condition_variable_any asked;
    bool registering = false;
    bool released = false;
  };
  const auto waiting = std::make_shared<Waiting>();
  app.local().localFunctions().registerHandler(
      "registerMcpHttpConnector", [waiting](const JSONValue& data, const backend::CallContext& context) {
        std::unique_lock lock(waiting->held);
        waiting->registering = true;
        waiting->asked.notify_all();
        // No answer until the test ends (or the backend goes).
        waiting->asked.wait(lock, context.stop, [&] { return waiting->released; });
        return JSONValue::object({{"connectorId", data.string("connectorId").value_or("")}, {"status", "active"}});
      });
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  grantTenantRecordRights();

  ASSERT_NO_FATAL_FAILURE(openTools());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsAddServer")));
  ASSERT_NE(app.waitShown("adminToolsServerForm"), nullptr);
  app.harness->settle(100);
  app.shown("adminToolsServerName")->setProperty("text", "CRM");
  app.shown("adminToolsServerUrl")->setProperty("text", "https://crm.example/mcp");
  app.harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsRegister")));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        std::lock_guard lock(waiting->held);
        return waiting->registering;
      },
      10000));
  EXPECT_TRUE(tools()->registering());
  EXPECT_TRUE(admin->model().busy());

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminSection_ai-beleid", 10000)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen() != nullptr; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !admin->model().busy(); }, 10000));

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminSection_tools", 10000)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tools() != nullptr && tools()->loaded(); }, 10000));
  EXPECT_TRUE(tools()->canEdit());
  EXPECT_TRUE(tools()->servers().isEmpty());
  {
    std::lock_guard lock(waiting->held);
    waiting->released = true;
  }
  waiting->asked.notify_all();
}

// A connector the administrator switches on in the tools settings reaches
// the organisation's users: another member who signs in next finds it
// offered in the connections tab.
// A tenant without a Google Workspace domain: Google's suite and
// connectors are closed with the reason; the Microsoft suite switches all
// its connectors on, after which their write actions can be allowed.
TEST_F(PolicyRoadTest, ASuiteSwitchesItsConnectorsAndTheirWriteActionsOpenWithThem) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  grantTenantRecordRights();

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_tools", 10000)));
  ASSERT_NE(app.waitShown("adminToolsScreen"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tools() != nullptr && tools()->loaded(); }, 10000));
  ASSERT_TRUE(tools()->canEdit());
  QQuickItem* google = app.waitShown("adminToolsSuite_google_workspace");
  ASSERT_NE(google, nullptr);
  EXPECT_FALSE(google->isEnabled());
  EXPECT_NE(app.waitShown("adminToolsSuiteRequired_google_workspace"), nullptr);
  EXPECT_FALSE(app.waitShown("adminToolsConnector_google_drive")->isEnabled());
  EXPECT_NE(app.waitShown("adminToolsConnectorRequired_google_drive"), nullptr);
  EXPECT_EQ(app.shown("adminToolsConnectorRequired_outlook_email"), nullptr);
  tools()->setConnectorEnabled("google_drive", true);  // refused
  EXPECT_FALSE(tools()->dirty());
  // A write action waits for its connector.
  EXPECT_FALSE(app.waitShown("adminToolsWriteAction_sendMail")->isEnabled());
  EXPECT_NE(app.waitShown("adminToolsWriteConsent"), nullptr);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsConnector_sharepoint")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsSuite_microsoft_365")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.waitShown("adminToolsWriteAction_sendMail")->isEnabled(); }, 5000));
  EXPECT_TRUE(app.shown("adminToolsSuite_microsoft_365")->property("checked").toBool());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsWriteAction_sendMail")));
  app.harness->settle(100);
  app.harness->screenshot("admin-tools-suites");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsSave")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsConfirmSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tools()->dirty() && !tools()->loading(); }, 10000));
  // The suite's types last, in its order, each once.
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "mcpConnectors.enabledConnectors"),
            JSONValue::parse(R"(["outlook_email", "outlook_calendar", "microsoft_teams", "sharepoint"])"));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "mcpConnectors.microsoftWriteActions"), JSONValue::parse(R"({"sendMail": true})"));
}

TEST_F(PolicyRoadTest, AConnectorSwitchedOnByTheAdministrationIsOfferedToItsUsers) {
  app.local().localFunctions().registerHandler("getConnectorOAuthTokens", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"connectedProviders", JSONValue::array()}});
  });
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  grantTenantRecordRights();
  backend::WriteBatch limits;
  limits.update(DocumentPath("limieten/lokaal"), {{FieldPath("medewerkerMcpToegang"), DocumentValue(true)}});
  tenantDb().commit(limits);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_tools", 10000)));
  ASSERT_NE(app.waitShown("adminToolsScreen"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tools() != nullptr && tools()->loaded(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsConnector_outlook_calendar")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tools()->dirty(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsSave")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminToolsConfirmSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tools()->dirty() && !tools()->loading(); }, 10000));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "mcpConnectors.enabledConnectors"),
            JSONValue::parse(R"(["outlook_calendar"])"));

  // Another member of the organisation signs in on this computer.
  app->sessionHost()->sessionModel()->signOut();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens() == nullptr; }, 10000));
  (void)foundation::LocalSignIn(app.local()).createAccount("Bert Bakker", "bert@example.org", "geheim456");
  app.local().auth().signOut();
  app->sessionHost()->sessionModel()->signIn("bert@example.org", "geheim456", "lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens() != nullptr; }, 20000));
  app.harness->settle(300);

  QQmlComponent component(&app.harness->engine(), QUrl(QStringLiteral("qrc:/Corvane/Shell/SettingsWindow.qml")));
  std::unique_ptr<QObject> created(component.createWithInitialProperties(
      {{QStringLiteral("app"), QVariant::fromValue(static_cast<QObject*>(app.get()))}}));
  ASSERT_NE(created, nullptr) << component.errorString().toStdString();
  auto* window = qobject_cast<QQuickWindow*>(created.get());
  ASSERT_NE(window, nullptr);
  window->resize(760, 1100);
  window->show();
  const auto inSettings = [&](const QString& name) {
    return testing::findItemBelow(window->contentItem(),
                                  [&](QQuickItem* item) { return item->objectName() == name && item->isVisible(); });
  };
  QQuickItem* tab = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (tab = inSettings("settingsTab_connections")) != nullptr; }, 15000));
  QTest::qWait(200);
  const QPointF at = tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2));
  QTest::mouseClick(window, Qt::LeftButton, {}, at.toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return inSettings("connectionsTab") != nullptr; }, 15000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return inSettings("connector_outlook_calendar") != nullptr; }, 15000))
      << "loaded: " << app->settingsHost().model()->integrationsLoaded()
      << ", access: " << app->settingsHost().model()->hasMcpAccess() << ", offered: "
      << app->settingsHost().model()->organizationConnectors().size() << ", tenant: "
      << backend::documentDataToJSON(app->settingsHost().model()->context().session.tenant).jsonString();
  EXPECT_EQ(inSettings("connector_outlook_email"), nullptr);  // not switched on
  window->close();
  created.reset();
  app.harness->settle(100);
}

TEST_F(PolicyRoadTest, AGroupsHoursAreSavedWithItsPolicyAndItsTemporaryAccessAndWindowsGoToTheBackend) {
  // The backend's access function: records the request and writes the
  // group's record as the cloud project would.
  app.local().localFunctions().registerHandler("manageAiAccess", [this](const JSONValue& data,
                                                                        const backend::CallContext&) {
    {
      std::lock_guard guard(callsLock);
      calls.emplace_back("manageAiAccess", data);
      if (refuseAccess)
        throw backend::BackendError(backend::BackendErrorCode::failedPrecondition, "Toegang kan nu niet stoppen");
    }
    const std::string action = data.string("action").value_or("");
    backend::WriteBatch batch;
    if (action == "start") {
      const auto ends = std::chrono::system_clock::now() + std::chrono::minutes(data.integer("durationMinutes").value_or(0));
      batch.update(DocumentPath("groepen/g9"),
                   {{FieldPath("aiPolicy.availability.activeSession"),
                     DocumentValue(backend::DocumentData{{"enabled", DocumentValue(true)},
                                                         {"expiresAt", DocumentValue(backend::Timestamp::fromTimePoint(ends))}})}});
    } else if (action == "schedule") {
      backend::DocumentValue::Array windows{DocumentValue(backend::DocumentData{
          {"id", DocumentValue("w1")},
          {"startAt", DocumentValue(*backend::Timestamp::parseRfc3339(data.string("startAt").value_or("")))},
          {"endAt", DocumentValue(*backend::Timestamp::parseRfc3339(data.string("endAt").value_or("")))}})};
      batch.update(DocumentPath("groepen/g9"), {{FieldPath("aiPolicy.availability.plannedWindows"), DocumentValue(windows)}});
    } else if (action == "remove-window") {
      batch.update(DocumentPath("groepen/g9"),
                   {{FieldPath("aiPolicy.availability.plannedWindows"), DocumentValue(backend::DocumentValue::Array{})}});
    }
    if (!batch.empty()) tenantDb().commit(batch);
    return JSONValue::object();
  });
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  backend::WriteBatch rights;
  rights.set(DocumentPath("permissies/badmin"),
             {{"tenant", DocumentValue::fromJSON(JSONValue::parse(R"({"groepen": {"update": {"tenantRecords": true}}})"))}});
  tenantDb().commit(rights);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_ai-beleid", 10000)));
  ASSERT_NE(app.waitShown("adminPolicyScreen"), nullptr);
  ASSERT_NE(screen(), nullptr);
  auto& access = screen()->accessControls();

  // Nothing set yet: every weekday off, nothing running, Extend off.
  ASSERT_NO_FATAL_FAILURE(openLevel("groep:g9"));
  ASSERT_NE(app.waitShown("adminPolicyAccess"), nullptr);
  for (const auto& day : access.days()) EXPECT_FALSE(day.toMap().value("on").toBool());
  EXPECT_FALSE(access.running());
  EXPECT_FALSE(access.canExtend());
  EXPECT_TRUE(access.canAct());
  // Monday on (8 to 17), its start moved past the end: the end follows.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyDay_maandag")));
  app.harness->settle(100);
  ASSERT_NE(app.waitShown("adminPolicyDayFrom_maandag"), nullptr);
  EXPECT_EQ(access.days()[0].toMap().value("fromLabel").toString().toStdString(),
            admin->texts().text("BEWERK_OMGEVING.LIMIETEN.TOEGANGSUREN.VAN") + ": 8:00");
  access.setFrom("maandag", 18);
  app.harness->settle(100);
  EXPECT_EQ(access.days()[0].toMap().value("to").toInt(), 18);
  access.setTo("maandag", 16);
  app.harness->settle(100);
  // Unsaved hours keep the backend's actions off.
  EXPECT_FALSE(access.canAct());
  EXPECT_FALSE(app.shown("adminPolicyAccessStart")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicySave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->editorOpen(); }, 10000)) << screen()->editorError().toStdString();
  EXPECT_EQ(stored(tenantDb(), "groepen/g9", "aiPolicy.availability.toegangsuren"),
            JSONValue::parse(R"({"maandag": {"van": 16, "tot": 16}})"));

  // 45 minutes of temporary access: sent for the group, and the editor closes.
  ASSERT_NO_FATAL_FAILURE(openLevel("groep:g9"));
  EXPECT_TRUE(access.days()[0].toMap().value("on").toBool());
  access.setMinutes(45);
  app.harness->settle(100);
  EXPECT_EQ(app.shown("adminPolicyAccessStart")->property("text").toString().toStdString(),
            admin->texts().text("ADMIN.TOEGANGSTIJDEN.START_MINUTES", {{"minutes", "45"}}));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyAccessStart")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->editorOpen(); }, 10000)) << screen()->editorError().toStdString();
  ASSERT_EQ(sentCalls().size(), 1u);
  EXPECT_EQ(sentCalls()[0].second, JSONValue::parse(R"({"durationMinutes": 45, "action": "start", "targetType": "groep",
                                                        "targetId": "g9", "tenantId": "lokaal"})"));

  // Opened again: the access runs until its end, and can be extended; a
  // window is planned in UTC.
  ASSERT_NO_FATAL_FAILURE(openLevel("groep:g9"));
  EXPECT_TRUE(access.running());
  EXPECT_FALSE(access.endsAt().isEmpty());
  EXPECT_TRUE(access.canExtend());
  EXPECT_EQ(access.minutes(), 30);  // a new editor starts from 30 minutes
  ASSERT_NE(app.waitShown("adminPolicyAccessEndsAt"), nullptr);
  access.setStartText("02-03-2031 08:00");
  access.setEndText("02-03-2031 08:00");
  EXPECT_FALSE(access.canAdd());  // an empty window
  access.setEndText("02-03-2031 10:30");
  app.harness->settle(100);
  app.harness->screenshot("admin-policy-access");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyWindowAdd")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->editorOpen(); }, 10000));
  ASSERT_EQ(sentCalls().size(), 2u);
  const JSONValue schedule = sentCalls()[1].second;
  EXPECT_EQ(schedule.string("action"), std::optional<std::string>("schedule"));
  const QDateTime start = QDateTime::fromString(QStringLiteral("02-03-2031 08:00"),
                                                QString::fromLatin1(PolicyAccessControls::kDateFormat));
  EXPECT_EQ(schedule.string("startAt"), std::optional<std::string>(start.toUTC().toString(Qt::ISODate).toStdString()));
  EXPECT_EQ(schedule.string("startAt")->back(), 'Z');

  // The planned window removed by its id.
  ASSERT_NO_FATAL_FAILURE(openLevel("groep:g9"));
  ASSERT_EQ(access.windows().size(), 1);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyWindowRemove_0")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->editorOpen(); }, 10000));
  EXPECT_EQ(sentCalls().back().second.string("windowId"), std::optional<std::string>("w1"));

  // The running access extended by an hour.
  ASSERT_NO_FATAL_FAILURE(openLevel("groep:g9"));
  access.setMinutes(60);
  app.harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyAccessExtend")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->editorOpen(); }, 10000));
  EXPECT_EQ(sentCalls().back().second, JSONValue::parse(R"({"durationMinutes": 60, "action": "extend", "targetType": "groep",
                                                           "targetId": "g9", "tenantId": "lokaal"})"));

  // A refused stop leaves the editor open with the backend's message.
  {
    std::lock_guard guard(callsLock);
    refuseAccess = true;
  }
  ASSERT_NO_FATAL_FAILURE(openLevel("groep:g9"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminPolicyAccessStop")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->editorError().isEmpty(); }, 10000));
  EXPECT_TRUE(screen()->editorOpen());
  EXPECT_TRUE(access.running());
  EXPECT_EQ(sentCalls().back().second.string("action"), std::optional<std::string>("stop"));
}

TEST_F(PolicyRoadTest, ABoardAdministratorSetsTheWarningAndTheFirstSignInVideoAndAConcurrentChangeIsRefused) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  backend::WriteBatch rights;
  rights.set(DocumentPath("permissies/badmin"),
             {{"default", DocumentValue::fromJSON(JSONValue::parse(R"({"tenants": {"update": {"alleRecords": true}}})"))}});
  const auto video = [](const char* title, bool employees, bool students, const char* locale) {
    return backend::DocumentData{{"_fl_meta_", fixtures::recordMeta("videos", locale)},
                                 {"titel", DocumentValue(title)},
                                 {"youtubeId", DocumentValue("dQw4w9WgXcQ")},
                                 {"geschiktAlsOnboardingVideoVoorMedewerkers", DocumentValue(employees)},
                                 {"geschiktAlsOnboardingVideoVoorLeerlingen", DocumentValue(students)}};
  };
  rights.set(DocumentPath("videos/welkom"), video("Welkom bij AI", true, false, "default"));
  // The central environment's video is the platform's to write, not the
  // signed-in board administrator's.
  app.local().trustedDatabase().commit(rights);
  backend::WriteBatch own;
  own.set(DocumentPath("videos/klas"), video("Veilig chatten in de klas", false, true, "lokaal"));
  tenantDb().commit(own);

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_waarschuwingen", 10000)));
  ASSERT_NE(app.waitShown("adminOnboardingScreen"), nullptr);
  ASSERT_NE(onboarding(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return onboarding()->loaded(); }, 10000)) << onboarding()->loadError().toStdString();
  ASSERT_TRUE(onboarding()->canEdit());
  EXPECT_FALSE(onboarding()->canSave());  // nothing changed yet
  // The school edition shows both audiences; the defaults name the product.
  ASSERT_EQ(onboarding()->sections().size(), 2);
  EXPECT_NE(onboarding()->values().string("leerlingPopupTekst")->find("Velmora"), std::string::npos);
  // Each audience is offered only its own suitable videos.
  EXPECT_EQ(onboarding()->sections()[0].toMap().value("videoRows").toList().size(), 2);
  EXPECT_EQ(onboarding()->sections()[1].toMap().value("videoRows").toList()[1].toMap().value("value").toString(), "klas");

  ASSERT_NO_FATAL_FAILURE(typeInto("adminOnboardingText_medewerker", "Controleer elk antwoord."));
  onboarding()->setFrequency("leerling", "periodiek");
  app.harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(typeInto("adminOnboardingInterval_leerling", "x"));
  EXPECT_FALSE(onboarding()->canSave());  // letters are no months
  ASSERT_NO_FATAL_FAILURE(typeInto("adminOnboardingInterval_leerling", "+6"));
  onboarding()->setVideo("medewerker", "welkom");
  onboarding()->setVideo("leerling", "klas");
  app.harness->settle(200);
  ASSERT_NE(app.waitShown("adminOnboardingVideoLink_medewerker"), nullptr);
  ASSERT_TRUE(onboarding()->canSave());
  app.harness->screenshot("admin-policy-onboarding");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminOnboardingSave")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminOnboardingConfirmSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !onboarding()->dirty() && onboarding()->loaded() && !onboarding()->loading(); },
                              10000));
  EXPECT_EQ(admin->modelNotice().toStdString(), admin->model().adminText("ADMIN.WAARSCHUWINGEN.SAVED"));
  EXPECT_NE(admin->modelNotice(), "ADMIN.WAARSCHUWINGEN.SAVED");  // a text, not its key
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "medewerkerPopupTekst"), JSONValue("Controleer elk antwoord."));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "leerlingPopupFrequentie"), JSONValue("periodiek"));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "leerlingPopupIntervalMaanden"), JSONValue(6));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "medewerkerVerplichteEersteInlogVideoId"), JSONValue("welkom"));
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "leerlingVerplichteEersteInlogVideoId"), JSONValue("klas"));

  // Another administrator changes the text meanwhile: the save is refused
  // and the other's text stays.
  app.harness->settle(200);
  onboarding()->setText("leerling", "Eigen tekst");
  backend::WriteBatch other;
  other.update(DocumentPath("tenants/lokaal"), {{FieldPath("leerlingPopupTekst"), DocumentValue("Van een collega")}});
  centralDb().commit(other);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminOnboardingSave")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminOnboardingConfirmSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !admin->modelError().isEmpty(); }, 10000));
  EXPECT_EQ(admin->modelError().toStdString(), admin->model().adminText("FILE.UNAVAILABLE"));
  EXPECT_TRUE(onboarding()->dirty());
  EXPECT_EQ(stored(centralDb(), "tenants/lokaal", "leerlingPopupTekst"), JSONValue("Van een collega"));
  app.harness->screenshot("admin-policy-onboarding-refused");

  // The administration's back button asks before the unsaved text goes;
  // staying keeps it, closing returns to the overview.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminBack")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminOnboardingStay")));
  EXPECT_TRUE(onboarding()->dirty());
  ASSERT_NE(app.shown("adminOnboardingScreen"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminBack")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminOnboardingDiscard")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
}

}  // namespace
}  // namespace corvane::app::admin
