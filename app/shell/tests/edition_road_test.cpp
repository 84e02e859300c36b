// A fresh installation of an organisation's edition as its packaged build
// starts it: this program is built once as the corporate and once as the
// public edition (each carries that build's application information), and
// drives the real window offscreen on the embedded backend at the window's
// narrowest width, in Dutch and in English. A new user meets the sign-in
// screen, the administration's overview, its employees and the knowledge
// base and transcription areas, and none of them speaks of a school, its
// pupils or its teachers.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include "admin/model/admin_texts.h"
#include "admin/shell/tests/admin_test_support.h"
#include "assistants/assistant_editor_hub.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#define emit
#include "session/session_host.h"
#include "session/session_model.h"
#include "workspace/workspace_model.h"
#undef emit

namespace corvane::app {
namespace {

// The words of a school a text of these editions never uses (Dutch and
// English, whole words).
const QRegularExpression& schoolWords() {
  static const QRegularExpression words(
      QStringLiteral("\\b(school|scholen|schools|leerlingen?|docent(en)?|les|lessen|klas(sen)?|pupils?|students?|"
                     "teachers?|lessons?)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return words;
}

// The words of an employer the public edition's texts never use: its users
// are not employees (Dutch, English, German and French).
const QRegularExpression& employerWords() {
  static const QRegularExpression words(
      QStringLiteral("(werkaccount|werkgever|work account|employer|arbeitskonto|arbeitgeber|compte professionnel|"
                     "employeur)"),
      QRegularExpression::CaseInsensitiveOption);
  return words;
}

// The words of an employee the public edition's texts never use: it speaks
// of its staff (Dutch, whose word is the same in every edition, aside).
const QRegularExpression& employeeWords() {
  static const QRegularExpression words(QStringLiteral("\\b(employees?|employ\u00e9e?s?|angestellte[n]?)\\b"),
                                        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return words;
}

class EditionRoadTest : public ::testing::TestWithParam<const char*> {
 protected:
  EditionRoadTest() {
    testing::addLocalModelRoutes(models);
    foundation::SettingsStore(temp.path() / "config" / "settings.json").set("native.language", core::JSONValue(language()));
    app = std::make_unique<testing::RoadApp>(temp.path(), models.baseUrl(), [this](CorvaneApplication::Options& options) {
      // The system browser: the address the app opens.
      options.openURL = [this](const std::string& url) {
        std::lock_guard lock(openedMutex);
        opened.push_back(url);
        return true;
      };
    });
    app->chooseWorkFolder(temp.path() / "work");
  }

  std::string lastOpened() {
    std::lock_guard lock(openedMutex);
    return opened.empty() ? std::string() : opened.back();
  }

  // The body of a GET of `url` as a browser gets it.
  QString fetched(const QString& url) {
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) return {};
    return QString::fromUtf8(reply->readAll());
  }

  std::string language() const { return GetParam(); }
  QString text(std::string_view key) const {
    return QString::fromStdString(foundation::TranslationCatalogs::shared().text(key, language()));
  }

  // The window at its narrowest, on the sign-in screen of a fresh
  // installation whose account has just been made.
  void openWindow() {
    (void)testing::createRoadAccount(**app);
    ASSERT_NO_FATAL_FAILURE(loadWindow({900, 800}));
  }

  // The main window of the app as it starts, at `size`.
  void loadWindow(QSize size) {
    app->harness = std::make_unique<testing::ViewHarness>();
    registerQmlModules(app->harness->engine());
    ASSERT_NE(app->harness->load(QUrl("qrc:/Corvane/Shell/Main.qml"),
                                 {{"app", QVariant::fromValue(static_cast<QObject*>(app->get()))}}, size),
              nullptr)
        << app->harness->errors().join("\n").toStdString();
  }

  void signIn() {
    (*app)->sessionHost()->sessionModel()->signIn("anna@example.org", "geheim123", "lokaal");
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*app)->workspaceObject() != nullptr; }, 20000));
    app->workspace = qobject_cast<workspace::WorkspaceModel*>((*app)->workspaceObject());
    ASSERT_NE(app->workspace, nullptr);
    app->harness->settle(300);
  }

  // Every visible item below `root` whose object name starts with `prefix`.
  std::vector<QQuickItem*> shownWithPrefix(QQuickItem* root, const QString& prefix) const {
    std::vector<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item->isVisible() && item->objectName().startsWith(prefix)) found.push_back(item);
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return found;
  }

  QString textBelow(QQuickItem* item, const QString& name) const {
    QQuickItem* found = testing::findItemBelow(item, [&](QQuickItem* i) { return i->objectName() == name; });
    return found != nullptr ? found->property("text").toString() : QString();
  }

  void expectNoSchoolWords(const QString& where, const QString& shown) const {
    EXPECT_FALSE(schoolWords().match(shown).hasMatch()) << where.toStdString() << ": \"" << shown.toStdString() << "\"";
  }

  // In the public edition `shown` speaks of no employee.
  void expectNoEmployeeWords(const QString& where, const QString& shown) const {
    if (foundation::currentDesktopBrand() != foundation::DesktopBrand::public_) return;
    EXPECT_FALSE(employeeWords().match(shown).hasMatch()) << where.toStdString() << ": \"" << shown.toStdString() << "\"";
  }

  // Every visible label below `root` speaks of no school.
  void expectNoSchoolWordsBelow(const QString& where, QQuickItem* root) const {
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item->isVisible() && item->inherits("QQuickLabel")) expectNoSchoolWords(where, item->property("text").toString());
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
  }

  // From an administration screen back to the overview and into `tile`.
  void openAdminTile(const QString& tile) {
    ASSERT_NO_FATAL_FAILURE(app->click(app->shown("adminBack")));
    ASSERT_NE(app->waitShown("adminTile_" + tile), nullptr);
    ASSERT_NO_FATAL_FAILURE(app->click(app->shown("adminTile_" + tile)));
  }

  // The settings window, as the app's menu opens it, on its tab `tab`.
  void openSettingsTab(const QString& tab) {
    QQmlComponent component(&app->harness->engine(), QUrl(QStringLiteral("qrc:/Corvane/Shell/SettingsWindow.qml")));
    settings.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
        {{QStringLiteral("app"), QVariant::fromValue(static_cast<QObject*>(app->get()))}})));
    ASSERT_NE(settings, nullptr) << component.errorString().toStdString();
    settings->resize(760, 1100);
    settings->show();
    QQuickItem* button = inSettings("settingsTab_" + tab);
    ASSERT_NE(button, nullptr) << tab.toStdString();
    QMetaObject::invokeMethod(button, "clicked");
  }

  // The item of the settings window named `name` once it shows.
  QQuickItem* inSettings(const QString& name) const {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor([&] {
      return (found = testing::findItemBelow(settings->contentItem(), [&](QQuickItem* i) {
                return i->objectName() == name && i->isVisible();
              })) != nullptr;
    }, 10000);
    return found;
  }

  std::mutex openedMutex;
  std::vector<std::string> opened;
  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer models;
  std::unique_ptr<testing::RoadApp> app;
  std::unique_ptr<QQuickWindow> settings;  // goes before the app it shows
};

TEST_P(EditionRoadTest, ANewUserMeetsTheOrganisationAndNotASchool) {
  const auto edition = foundation::currentDesktopBrand();
  ASSERT_NE(edition, foundation::DesktopBrand::school) << "built as the school edition";
  ASSERT_NO_FATAL_FAILURE(openWindow());
  EXPECT_EQ(app->harness->window()->title().toStdString(), std::string(foundation::appTitle(edition)) + " Desktop");

  // The sign-in screen asks for the organisation.
  QQuickItem* search = app->waitShown("searchField");
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->property("placeholderText").toString().toStdString(), text("LOGIN.SELECT_ORGANIZATION").toStdString());
  expectNoSchoolWords("the environment search", search->property("placeholderText").toString());
  (void)app->harness->screenshot(QString("edition-%1-sign-in-%2").arg(foundation::rawValue(edition).data(), GetParam()));

  // The user looks the installation's environment up by the name the list
  // shows, in the interface language, and chooses it: the heading asks for
  // the organisation's account, no school's, and in the public edition no
  // employee's.
  const QString local = text("LOGIN.LOCAL_ENVIRONMENT");
  ASSERT_NO_FATAL_FAILURE(app->click(search));
  for (const QChar letter : local.left(4)) QTest::keyClick(app->harness->window(), letter.toLatin1());
  QQuickItem* environment = app->waitShown("environment-lokaal", 10000);
  ASSERT_NE(environment, nullptr) << "no environment for \"" << local.left(4).toStdString() << "\"";
  ASSERT_NO_FATAL_FAILURE(app->click(environment));
  QQuickItem* chosen = app->waitShown("selectedName");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->property("text").toString(), local);
  QQuickItem* heading = app->shown("heading");
  ASSERT_NE(heading, nullptr);
  const QString shownHeading = heading->property("text").toString();
  EXPECT_EQ(shownHeading, text("LOGIN.LOGIN_WITH_WORK_ACCOUNT"));
  expectNoSchoolWords("the sign-in heading", shownHeading);
  if (edition == foundation::DesktopBrand::public_) {
    EXPECT_FALSE(employerWords().match(shownHeading).hasMatch()) << shownHeading.toStdString();
  }

  ASSERT_NO_FATAL_FAILURE(signIn());

  // The profile menu names the installation's environment as the sign-in
  // did, in the interface language, and the help menu speaks of no school.
  ASSERT_NO_FATAL_FAILURE(app->click(app->waitShown("profileMenuButton")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->harness->find("profileTenant") != nullptr; }, 5000));
  EXPECT_EQ(app->harness->find("profileTenant")->property("text").toString(), local);
  QTest::keyClick(app->harness->window(), Qt::Key_Escape);
  app->harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(app->click(app->waitShown("helpMenuButton")));
  app->harness->settle(300);
  QObject* helpMenu = app->harness->find("helpMenu");
  ASSERT_NE(helpMenu, nullptr);
  int entries = 0;
  for (QObject* entry : helpMenu->findChildren<QObject*>()) {
    if (!entry->objectName().startsWith("help-")) continue;
    ++entries;
    expectNoSchoolWords(entry->objectName(), entry->property("text").toString());
  }
  EXPECT_GE(entries, 3);
  // Its last row is an entry, never a divider left over from one not offered.
  QQuickItem* last = nullptr;
  QMetaObject::invokeMethod(helpMenu, "itemAt", Q_RETURN_ARG(QQuickItem*, last),
                            Q_ARG(int, helpMenu->property("count").toInt() - 1));
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->objectName().startsWith("help-")) << last->metaObject()->className();
  QTest::keyClick(app->harness->window(), Qt::Key_Escape);
  app->harness->settle(200);

  // The administration's overview: the seeded location is the
  // organisation's, and no tile speaks of a school.
  ASSERT_NE(app->waitShown("nav-admin"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app->click(app->shown("nav-admin")));
  QQuickItem* overview = app->waitShown("adminOverview");
  ASSERT_NE(overview, nullptr);
  ASSERT_NE(app->waitShown("adminTile_medewerkers"), nullptr);
  QQuickItem* subtitle = app->shown("adminSubtitle");
  ASSERT_NE(subtitle, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !subtitle->property("text").toString().isEmpty(); }, 10000));
  EXPECT_EQ(subtitle->property("text").toString(), text("LOGIN.LOCAL_SEED.LOCATION"));
  // At the window's narrowest the title is whole.
  QQuickItem* title = app->shown("adminTitle");
  ASSERT_NE(title, nullptr);
  (void)QQuickTest::qWaitForPolish(app->harness->window(), 5000);
  EXPECT_FALSE(title->property("truncated").toBool()) << title->property("text").toString().toStdString();
  const auto tiles = shownWithPrefix(overview, "adminTile_");
  EXPECT_GE(tiles.size(), 10u);
  for (QQuickItem* tile : tiles) {
    expectNoSchoolWords(tile->objectName(), textBelow(tile, "adminTileTitle"));
    expectNoSchoolWords(tile->objectName(), textBelow(tile, "adminTileDescription"));
  }
  (void)app->harness->screenshot(QString("edition-%1-admin-%2").arg(foundation::rawValue(edition).data(), GetParam()));

  // The employees: the installation's account under its own name, and the
  // flag of those who guide others named for the organisation.
  ASSERT_NO_FATAL_FAILURE(app->click(app->shown("adminTile_medewerkers")));
  QQuickItem* people = app->waitShown("peopleScreen");
  ASSERT_NE(people, nullptr);
  QObject* peopleModel = people->property("model").value<QObject*>();
  ASSERT_NE(peopleModel, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownWithPrefix(people, "personCell_").empty(); }, 10000));
  // Every button of the screen's bar shows whole at the window's narrowest.
  QQuickItem* columns = app->shown("peopleHeader");
  ASSERT_NE(columns, nullptr);
  for (const char* button : {"peopleAdd", "peopleImportOpen", "peopleActions", "peopleRefresh"}) {
    app->expectInside(button, app->harness->window()->contentItem());
    QQuickItem* item = app->shown(button);
    ASSERT_NE(item, nullptr);
    EXPECT_LE(item->mapToScene(QPointF(0, item->height())).y(), columns->mapToScene(QPointF(0, 0)).y())
        << button << " lies under the table";
  }
  // Every column's title shows whole.
  for (QQuickItem* header : shownWithPrefix(people, "peopleHeader_")) {
    QQuickItem* label = testing::findItemBelow(header, [](QQuickItem* i) { return i->inherits("QQuickLabel"); });
    ASSERT_NE(label, nullptr) << header->objectName().toStdString();
    EXPECT_FALSE(label->property("truncated").toBool()) << label->property("text").toString().toStdString();
  }
  const QStringList headers = peopleModel->property("headers").toStringList();
  EXPECT_TRUE(headers.contains(text("ADMIN.IS_COACH"))) << headers.join(", ").toStdString();
  for (const QString& header : headers) expectNoSchoolWords("the employees' columns", header);
  QStringList cells;
  for (QQuickItem* cell : shownWithPrefix(people, "personCell_")) cells << cell->property("text").toString();
  EXPECT_TRUE(cells.contains("Anna")) << cells.join(", ").toStdString();
  EXPECT_TRUE(cells.contains("de Vries")) << cells.join(", ").toStdString();
  (void)app->harness->screenshot(QString("edition-%1-employees-%2").arg(foundation::rawValue(edition).data(), GetParam()));

  // The features: students have none of their own outside the school
  // edition. The prompts: the seeded location's level is a location.
  ASSERT_NO_FATAL_FAILURE(openAdminTile("features"));
  QQuickItem* features = app->waitShown("featuresScreen");
  ASSERT_NE(features, nullptr);
  ASSERT_FALSE(shownWithPrefix(features, "feature_medewerker_").empty() &&
               !QTest::qWaitFor([&] { return !shownWithPrefix(features, "feature_medewerker_").empty(); }, 10000));
  EXPECT_EQ(app->shown("featuresStudents"), nullptr);
  std::function<void(QQuickItem*)> walkFeatures = [&](QQuickItem* shown) {
    if (shown->isVisible() && shown->inherits("QQuickLabel")) expectNoEmployeeWords("the features", shown->property("text").toString());
    for (QQuickItem* child : shown->childItems()) walkFeatures(child);
  };
  walkFeatures(features);
  EXPECT_TRUE(shownWithPrefix(features, "feature_leerling_").empty());
  ASSERT_NO_FATAL_FAILURE(openAdminTile("prompts"));
  QQuickItem* prompts = app->waitShown("adminPromptsScreen");
  ASSERT_NE(prompts, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownWithPrefix(prompts, "adminPromptsRow_").size() >= 2; }, 10000));
  for (QQuickItem* row : shownWithPrefix(prompts, "adminPromptsRow_")) {
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item->inherits("QQuickLabel")) expectNoSchoolWords(row->objectName(), item->property("text").toString());
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(row);
  }

  // The environments: the environment counts its locations, not schools.
  ASSERT_NO_FATAL_FAILURE(openAdminTile("omgeving"));
  QQuickItem* counts = app->waitShown("adminTenantCounts_lokaal");
  ASSERT_NE(counts, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return counts->property("text").toString().contains(' '); }, 10000));
  expectNoSchoolWords("the environment's figures", counts->property("text").toString());
  // It is named as the sign-in named it.
  QQuickItem* tenantRow = app->shown("adminTenant_lokaal");
  ASSERT_NE(tenantRow, nullptr);
  QStringList tenantTexts;
  std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
    if (item->inherits("QQuickLabel")) tenantTexts << item->property("text").toString();
    for (QQuickItem* child : item->childItems()) collect(child);
  };
  collect(tenantRow);
  EXPECT_TRUE(tenantTexts.contains(local)) << tenantTexts.join(" | ").toStdString();

  // The branding: locations, not schools, may have their own. The
  // warning before first use: colleagues and customers, not pupils.
  ASSERT_NO_FATAL_FAILURE(openAdminTile("branding"));
  QQuickItem* allowBranding = app->waitShown("brandingAllowSchools");
  ASSERT_NE(allowBranding, nullptr);
  expectNoSchoolWords("the branding's switch", allowBranding->property("text").toString());
  ASSERT_NO_FATAL_FAILURE(openAdminTile("waarschuwingen"));
  QQuickItem* warning = app->waitShown("adminOnboardingText_medewerker");
  ASSERT_NE(warning, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !warning->property("text").toString().isEmpty(); }, 10000));
  expectNoSchoolWords("the employees' warning", warning->property("text").toString());

  // The personal data filter: its examples are no school's.
  ASSERT_NO_FATAL_FAILURE(openAdminTile("pii"));
  QQuickItem* pii = app->waitShown("piiScreen");
  ASSERT_NE(pii, nullptr);
  app->harness->settle(300);
  expectNoSchoolWordsBelow("the personal data filter", pii);

  // The central knowledge base: its title stays clear of its buttons.
  ASSERT_NO_FATAL_FAILURE(openAdminTile("documentatie"));
  QQuickItem* knowledgeTitle = app->waitShown("centralKnowledgeTitle");
  ASSERT_NE(knowledgeTitle, nullptr);
  QQuickItem* knowledgeAdd = app->waitShown("centralKnowledgeAdd");
  ASSERT_NE(knowledgeAdd, nullptr);
  (void)QQuickTest::qWaitForPolish(app->harness->window(), 5000);
  EXPECT_LE(knowledgeTitle->mapToScene(QPointF(knowledgeTitle->property("contentWidth").toReal(), 0)).x(),
            knowledgeAdd->mapToScene(QPointF(0, 0)).x())
      << "the title runs under the buttons";

  // The chat report filters by location, not by school.
  ASSERT_NO_FATAL_FAILURE(openAdminTile("chatberichten"));
  QQuickItem* reportSchool = app->waitShown("chatReportSchool");
  ASSERT_NE(reportSchool, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reportSchool->property("displayText").toString().isEmpty(); }, 10000));
  expectNoSchoolWords("the chat report's filter", reportSchool->property("displayText").toString());
  expectNoSchoolWordsBelow("the chat report's filter row", reportSchool->parentItem());

  // The accounts: every button of the bar shows whole, above the table.
  ASSERT_NO_FATAL_FAILURE(openAdminTile("accounts"));
  QQuickItem* accountsHeader = app->waitShown("accountsHeader");
  ASSERT_NE(accountsHeader, nullptr);
  for (const char* button : {"accountsStatistics", "accountsExport", "accountsActions", "accountsRefresh"}) {
    app->expectInside(button, app->harness->window()->contentItem());
    QQuickItem* item = app->shown(button);
    ASSERT_NE(item, nullptr);
    EXPECT_LE(item->mapToScene(QPointF(0, item->height())).y(), accountsHeader->mapToScene(QPointF(0, 0)).y())
        << button << " lies under the table";
  }

  // The account: the installation's account is an employee, an
  // administrator and a board administrator, at the seeded branch.
  app->workspace->navigate("account");
  QQuickItem* roles = app->waitShown("accountRoles");
  ASSERT_NE(roles, nullptr);
  QQuickItem* accountHost = app->shown("accountHost");
  ASSERT_NE(accountHost, nullptr);
  QObject* account = accountHost->property("model").value<QObject*>();
  ASSERT_NE(account, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !account->property("roleTextKeys").toStringList().isEmpty(); }, 10000));
  const QStringList roleKeys = account->property("roleTextKeys").toStringList();
  EXPECT_EQ(roleKeys.value(0).toStdString(), "SHARED.ACCOUNT.ROLES.MEDEWERKER_ORGANISATIE") << roleKeys.join(", ").toStdString();
  for (const QString& key : roleKeys) {
    expectNoSchoolWords("the account's roles", text(key.toStdString()));
    expectNoEmployeeWords("the account's roles", text(key.toStdString()));
  }
  QQuickItem* location = app->waitShown("accountMainLocation");
  ASSERT_NE(location, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return location->property("displayText").toString() == text("LOGIN.LOCAL_SEED.LOCATION"); }, 10000))
      << location->property("displayText").toString().toStdString();
  (void)app->harness->screenshot(QString("edition-%1-account-%2").arg(foundation::rawValue(edition).data(), GetParam()));

  // The knowledge base names the seeded location's section as it is.
  app->workspace->navigate("knowledge");
  ASSERT_NE(app->waitShown("knowledgeScreen"), nullptr);
  app->harness->settle(300);
  QStringList sections;
  for (QQuickItem* item : shownWithPrefix(app->harness->window()->contentItem(), "knowledgeSection"))
    sections << item->property("text").toString();
  EXPECT_TRUE(sections.contains(text("LOGIN.LOCAL_SEED.LOCATION"))) << sections.join(", ").toStdString();
  for (const QString& section : sections) expectNoSchoolWords("the knowledge base's sections", section);

  // The transcription area, empty, says what can be recorded.
  app->workspace->navigate("transcription");
  QQuickItem* empty = app->waitShown("transcriptListEmptyDescription");
  ASSERT_NE(empty, nullptr);
  expectNoSchoolWords("the empty transcription list", empty->property("text").toString());
  (void)app->harness->screenshot(QString("edition-%1-transcription-%2").arg(foundation::rawValue(edition).data(), GetParam()));
}

// The AI use and its limits: the installation's account, as the platform's
// administrator (the only one who sees the budgets outside the school
// edition), reads the budgets, and its history the monthly limit; neither
// speaks of schools.
TEST_P(EditionRoadTest, TheAiUseAndItsLimitsSpeakOfTheOrganisation) {
  const auto edition = foundation::currentDesktopBrand();
  ASSERT_NE(edition, foundation::DesktopBrand::school) << "built as the school edition";
  const std::string uid = testing::createRoadAccount(**app);
  admin::fixtures::grantClaims(app->local(), uid,
                               core::JSONValue::object({{"medewerker", true}, {"admin", true}, {"badmin", true}, {"super", true}}));
  app->local().auth().signOut();
  ASSERT_NO_FATAL_FAILURE(loadWindow({1280, 860}));
  ASSERT_NO_FATAL_FAILURE(signIn());

  // The history's monthly limit is the organisation's.
  ASSERT_NO_FATAL_FAILURE(app->click(app->waitShown("nav-history")));
  QQuickItem* history = app->waitShown("historyScreen");
  ASSERT_NE(history, nullptr);
  QObject* historyModel = history->property("model").value<QObject*>();
  ASSERT_NE(historyModel, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !historyModel->property("usage").toMap().isEmpty(); }, 10000));
  ASSERT_NE(app->waitShown("historyUsageChats"), nullptr);
  const QString limitKey = historyModel->property("usage").toMap().value("chatsTooltipKey").toString();
  ASSERT_FALSE(limitKey.isEmpty());
  expectNoSchoolWords("the history's chat limit", text(limitKey.toStdString()));

  // The budgets: the picker names locations, every label is the
  // organisation's.
  ASSERT_NO_FATAL_FAILURE(app->click(app->waitShown("nav-admin")));
  ASSERT_NE(app->waitShown("adminOverview"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app->click(app->waitShown("adminTile_chats")));
  QQuickItem* budget = app->waitShown("budgetScreen");
  ASSERT_NE(budget, nullptr);
  QQuickItem* picker = app->waitShown("budgetSchool");
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->property("displayText").toString().isEmpty(); }, 10000));
  expectNoSchoolWords("the budget's picker", picker->property("displayText").toString());
  QQuickItem* pickerLabel = app->shown("budgetSchoolLabel");
  ASSERT_NE(pickerLabel, nullptr);
  EXPECT_FALSE(pickerLabel->property("text").toString().isEmpty());
  app->harness->settle(500);
  expectNoSchoolWordsBelow("the budget screen", budget);
  (void)app->harness->screenshot(QString("edition-%1-budget-%2").arg(foundation::rawValue(edition).data(), GetParam()));
}

// A user who may give an assistant to a location or to the whole
// organisation: the details of the organisation's assistant and the
// editor's owner choice with its caption name the location and the
// organisation, never a school or its board.
TEST_P(EditionRoadTest, AnAssistantsOwnersAreTheLocationAndTheOrganisation) {
  const auto edition = foundation::currentDesktopBrand();
  ASSERT_NE(edition, foundation::DesktopBrand::school) << "built as the school edition";
  auto& functions = app->local().localFunctions();
  functions.registerHandler("checkClosedModeRestrictions", [](const core::JSONValue&, const backend::CallContext&) {
    return core::JSONValue::object({{"assistantsAllowed", true}});
  });
  functions.registerHandler("manageAssistant", [](const core::JSONValue& data, const backend::CallContext&) {
    const std::string action = data.string("action").value_or("");
    if (action == "creation-capabilities")
      return core::JSONValue::object({{"canCreate", true}, {"canCreateWithAi", false}});
    if (action == "read-list")
      return core::JSONValue::object(
          {{"records", core::JSONValue::array({core::JSONValue::object(
                           {{"id", "huisregels-1"}, {"naam", "Huisregels"}, {"ownership", "board"},
                            {"_fl_meta_", core::JSONValue::object({{"createdBy", "beheer"}})}})})}});
    if (action == "editor")
      return core::JSONValue::object({{"ownerships", core::JSONValue::array({core::JSONValue::object({{"ownership", "personal"}}),
                                                                             core::JSONValue::object({{"ownership", "school"}}),
                                                                             core::JSONValue::object({{"ownership", "board"}})})},
                                      {"revision", "rev-1"}});
    return core::JSONValue::object({});
  });
  const std::string uid = testing::createRoadAccount(**app);
  admin::fixtures::grantClaims(app->local(), uid,
                               core::JSONValue::object({{"medewerker", true}, {"admin", true}, {"badmin", true}}));
  app->local().auth().signOut();
  app->harness = std::make_unique<testing::ViewHarness>();
  registerQmlModules(app->harness->engine());
  ASSERT_NE(app->harness->load(QUrl("qrc:/Corvane/Shell/Main.qml"),
                               {{"app", QVariant::fromValue(static_cast<QObject*>(app->get()))}}, {1280, 860}),
            nullptr)
      << app->harness->errors().join("\n").toStdString();
  ASSERT_NO_FATAL_FAILURE(signIn());

  // The organisation's assistant in the library: who made it and who owns
  // it is the organisation.
  ASSERT_NO_FATAL_FAILURE(app->click(app->waitShown("nav-assistants")));
  ASSERT_NE(app->waitShown("assistantLibraryList"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app->click(app->waitShown("assistantName-huisregels-1", 10000)));
  const QString organisation = text("ASSISTANTS.OWNERSHIP.BOARD_ORGANISATIE");
  for (const char* fact : {"ASSISTANTS.CREATED_BY", "ASSISTANTS.OWNERSHIP.LABEL"}) {
    QQuickItem* shown = app->waitShown("assistantDetailFact-" + text(fact));
    ASSERT_NE(shown, nullptr) << fact;
    EXPECT_EQ(shown->property("text").toString().toStdString(), organisation.toStdString()) << fact;
  }
  expectNoSchoolWordsBelow("the assistant's details", app->waitShown("assistantDetailPane"));

  // A new assistant: the owners offered are the user, the location and the
  // organisation, and the caption under them says so.
  QQuickItem* entry = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    if (entry = app->shown("libraryCreate-editor"); entry != nullptr && entry->isEnabled()) return true;
    if (app->shown("libraryCreateMenu") == nullptr) app->click(app->shown("libraryNewButton"));
    QTest::qWait(150);
    return false;
  }, 15000));
  ASSERT_NO_FATAL_FAILURE(app->click(entry));
  auto& editors = assistants::AssistantEditorHub::shared();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editors.editorWindow() != nullptr && editors.editorWindow()->isExposed(); }, 10000));
  QQuickItem* form = editors.editorWindow()->contentItem();
  const auto named = [&](const QString& name) {
    return testing::findItemBelow(form, [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
  };
  QQuickItem* owners = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (owners = named("assistantEditorOwnershipBox")) != nullptr; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return owners->property("model").toList().size() == 3; }, 10000));
  QStringList labels;
  for (const QVariant& option : owners->property("model").toList()) labels << option.toMap().value("label").toString();
  EXPECT_EQ(labels.join("|").toStdString(),
            (QStringList{text("ASSISTANTS.OWNERSHIP.PERSONAL"), text("ASSISTANTS.OWNERSHIP.SCHOOL_ORGANISATIE"), organisation}
                 .join("|")
                 .toStdString()));
  for (const QString& label : labels) expectNoSchoolWords("an owner", label);
  QQuickItem* hint = named("assistantEditorOwnershipHint");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->property("text").toString().toStdString(), text("ASSISTANTS.OWNERSHIP.HINT_ORGANISATIE").toStdString());
  expectNoSchoolWords("the owners' caption", hint->property("text").toString());
  editors.editorWindow()->close();
}

// The roles a fresh installation starts with: the administrator of the
// whole tenant is named for the organisation, in the interface language,
// in the tenant's and in the central database, under the id the rights and
// the account's claims look it up by.
TEST_P(EditionRoadTest, TheSeededAdministratorRoleIsTheOrganisations) {
  const auto edition = foundation::currentDesktopBrand();
  ASSERT_NE(edition, foundation::DesktopBrand::school) << "built as the school edition";
  ASSERT_NO_FATAL_FAILURE(openWindow());
  ASSERT_NO_FATAL_FAILURE(signIn());
  for (const char* database : {"lokaal", "(default)"}) {
    const auto role = app->local().database(database).get(backend::DocumentPath("permissies/badmin"));
    ASSERT_TRUE(role.exists()) << database;
    const auto* name = role.get(backend::FieldPath("naam"));
    ASSERT_TRUE(name != nullptr && name->stringValue() != nullptr) << database;
    EXPECT_EQ(*name->stringValue(), text("LOGIN.LOCAL_SEED.BOARD_ADMIN_ORGANISATIE").toStdString()) << database;
  }
}

// The roles a fresh installation starts with, as its administrator finds
// them among the rights: the staff's in the interface language and the
// organisation's words, and no students' role; the employees' screen
// speaks of the staff as well. The public edition never says "employee".
TEST_P(EditionRoadTest, TheSeededRolesAndTheStaffSpeakTheOrganisationsWords) {
  const auto edition = foundation::currentDesktopBrand();
  ASSERT_NE(edition, foundation::DesktopBrand::school) << "built as the school edition";
  ASSERT_NO_FATAL_FAILURE(openWindow());
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(app->click(app->waitShown("nav-admin")));
  ASSERT_NE(app->waitShown("adminOverview"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app->click(app->waitShown("adminTile_permissies")));
  QQuickItem* staff = app->waitShown("permissionsRole_medewerker", 10000);
  ASSERT_NE(staff, nullptr);
  const auto labelsBelow = [](QQuickItem* root) {
    QStringList labels;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item->isVisible() && item->inherits("QQuickLabel")) labels << item->property("text").toString();
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return labels;
  };
  EXPECT_TRUE(labelsBelow(staff).contains(text("LOGIN.LOCAL_SEED.STAFF_ROLE_ORGANISATIE")))
      << labelsBelow(staff).join(" | ").toStdString();
  EXPECT_EQ(app->harness->find("permissionsRole_leerling"), nullptr);
  QQuickItem* screen = app->shown("permissionsScreen");
  ASSERT_NE(screen, nullptr);
  const QStringList roleTexts = labelsBelow(screen);
  for (const QString& shown : roleTexts) {
    expectNoSchoolWords("the rights screen", shown);
    EXPECT_NE(shown, text("LOGIN.LOCAL_SEED.STUDENT_ROLE")) << shown.toStdString();
    // No Dutch seed name left in another language.
    EXPECT_FALSE(shown.contains(QStringLiteral("Leerling"))) << shown.toStdString();
    if (language() != "nl") {
      EXPECT_FALSE(shown.contains(QStringLiteral("Medewerker"))) << shown.toStdString();
    }
    expectNoEmployeeWords("the rights screen", shown);
  }
  // The rights of the chosen role: no inspection of students or lessons,
  // and its parts named as the organisation names them.
  QObject* rights = screen->property("model").value<QObject*>();
  ASSERT_NE(rights, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rights->property("collections").toList().isEmpty(); }, 10000));
  QStringList rightTitles;
  for (const QVariant& group : rights->property("inspection").toList()) {
    rightTitles << group.toMap().value("title").toString();
    for (const QVariant& right : group.toMap().value("rights").toList()) rightTitles << right.toMap().value("title").toString();
  }
  for (const QVariant& collection : rights->property("collections").toList())
    rightTitles << collection.toMap().value("title").toString();
  EXPECT_TRUE(rightTitles.contains(text("PANELS.VESTIGINGEN"))) << rightTitles.join(" | ").toStdString();
  for (const QString& title : rightTitles) {
    expectNoSchoolWords("the rights", title);
    expectNoEmployeeWords("the rights", title);
  }
  (void)app->harness->screenshot(QString("edition-%1-roles-%2").arg(foundation::rawValue(edition).data(), GetParam()));

  ASSERT_NO_FATAL_FAILURE(app->click(app->shown("adminBack")));

  // The welcome notices of the staff are titled with the organisation's word.
  ASSERT_NO_FATAL_FAILURE(app->click(app->waitShown("adminTile_waarschuwingen", 10000)));
  QQuickItem* notices = app->waitShown("adminOnboardingScreen");
  ASSERT_NE(notices, nullptr);
  const QString noticeTitle = QString::fromStdString(admin::adminText(
      "ADMIN.WAARSCHUWINGEN.MEDEWERKER_TITLE", language(),
      {{"label", admin::adminText("BEWERK_OMGEVING.TENANT.DYNAMIC_LABELS.SCHOOL.MEDEWERKER_ORGANISATIE", language())}}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return labelsBelow(notices).contains(noticeTitle); }, 10000))
      << labelsBelow(notices).join(" | ").toStdString();
  for (const QString& shown : labelsBelow(notices)) expectNoEmployeeWords("the welcome notices", shown);
  ASSERT_NO_FATAL_FAILURE(app->click(app->shown("adminBack")));

  QQuickItem* staffTile = app->waitShown("adminTile_medewerkers");
  ASSERT_NE(staffTile, nullptr);
  EXPECT_EQ(textBelow(staffTile, "adminTileTitle").toStdString(), admin::adminText("PANELS.MEDEWERKERS_ORGANISATIE", language()));
  expectNoEmployeeWords("the employees' tile", textBelow(staffTile, "adminTileTitle"));
  ASSERT_NO_FATAL_FAILURE(app->click(staffTile));
  QQuickItem* people = app->waitShown("peopleScreen");
  ASSERT_NE(people, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownWithPrefix(people, "personCell_").empty(); }, 10000));
  QQuickItem* add = app->shown("peopleAdd");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->property("text").toString(), text("ADMIN.ADD_EMPLOYEE_ORGANISATIE"));
  // The editor the button opens is titled for the staff too.
  ASSERT_NO_FATAL_FAILURE(app->click(add));
  QObject* peopleModel = people->property("model").value<QObject*>();
  ASSERT_NE(peopleModel, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return peopleModel->property("editor").value<QObject*>() != nullptr; }, 5000));
  EXPECT_EQ(peopleModel->property("editor").value<QObject*>()->property("title").toString(),
            text("ADMIN.ADD_EMPLOYEE_ORGANISATIE"));
  for (const QString& shown : labelsBelow(people)) expectNoEmployeeWords("the employees' screen", shown);
  expectNoEmployeeWords("the add button", add->property("text").toString());

  // The account tab of the settings lets the administrator look as a
  // member of staff.
  ASSERT_NO_FATAL_FAILURE(openSettingsTab("account"));
  QQuickItem* viewAs = inSettings("viewAsEmployee");
  ASSERT_NE(viewAs, nullptr);
  EXPECT_EQ(viewAs->property("text").toString(), text("SHARED.ACCOUNT.VIEW_AS_EMPLOYEE_ORGANISATIE"));
  expectNoEmployeeWords("the view-as switch", viewAs->property("text").toString());
}

// The connections tab of the settings: the tools a user may make an
// exception for are this edition's, without the school's learning
// materials.
TEST_P(EditionRoadTest, TheToolExceptionsOfferNoLearningMaterials) {
  ASSERT_NE(foundation::currentDesktopBrand(), foundation::DesktopBrand::school) << "built as the school edition";
  ASSERT_NO_FATAL_FAILURE(openWindow());
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(openSettingsTab("connections"));
  QQuickItem* picker = inSettings("toolExceptionPicker");
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker->property("model").toList().size() > 1; }, 10000));
  QStringList tools;
  for (const QVariant& row : picker->property("model").toList()) tools << row.toMap().value("tool").toString();
  EXPECT_FALSE(tools.contains("learning_materials_search")) << tools.join(", ").toStdString();
  EXPECT_TRUE(tools.contains("encyclopedia_search")) << tools.join(", ").toStdString();
}

// An installation whose first start was in Dutch, as every installation's
// was before the records it starts with were named in the interface
// language: started again in the test's language, the administration and
// the account name its seeded location in that language.
TEST_P(EditionRoadTest, AnOlderInstallationsSeededLocationSpeaksTheInterfaceLanguage) {
  app.reset();
  corvane::testing::TempDir older;
  const auto settingsFile = older.path() / "config" / "settings.json";
  foundation::SettingsStore(settingsFile).set("native.language", core::JSONValue("nl"));
  {
    testing::RoadApp first(older.path(), models.baseUrl());
    (void)testing::createRoadAccount(*first);
  }
  foundation::SettingsStore(settingsFile).set("native.language", core::JSONValue(language()));
  app = std::make_unique<testing::RoadApp>(older.path(), models.baseUrl());
  app->chooseWorkFolder(older.path() / "work");
  ASSERT_NO_FATAL_FAILURE(loadWindow({1280, 860}));
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(app->click(app->waitShown("nav-admin")));
  ASSERT_NE(app->waitShown("adminOverview"), nullptr);
  QQuickItem* subtitle = app->waitShown("adminSubtitle");
  ASSERT_NE(subtitle, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return subtitle->property("text").toString() == text("LOGIN.LOCAL_SEED.LOCATION"); }, 10000))
      << subtitle->property("text").toString().toStdString();
}

// The browser road of a fresh installation: the page that makes the local
// account speaks the interface language and names the edition.
TEST_P(EditionRoadTest, TheSignUpPageSpeaksTheUsersLanguageAndNamesTheEdition) {
  const auto edition = foundation::currentDesktopBrand();
  ASSERT_NO_FATAL_FAILURE(loadWindow({900, 800}));
  ASSERT_NO_FATAL_FAILURE(app->click(app->waitShown("browserButton")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lastOpened().empty(); }, 10000));
  const QString page = fetched(QString::fromStdString(lastOpened()));
  ASSERT_FALSE(page.isEmpty());
  EXPECT_TRUE(page.contains(QString("<html lang=\"%1\">").arg(GetParam()))) << page.toStdString();
  const QString product = QString::fromUtf8(foundation::appTitle(edition).data());
  EXPECT_TRUE(page.contains("<title>" + text("LOCAL_SIGN_IN.CREATE_TITLE") + " – " + product + "</title>"))
      << page.toStdString();
  for (const char* key : {"LOCAL_SIGN_IN.CREATE_INTRO", "LOCAL_SIGN_IN.NAME", "LOCAL_SIGN_IN.PASSWORD",
                          "LOCAL_SIGN_IN.CREATE_BUTTON", "LOCAL_SIGN_IN.CANCEL"})
    EXPECT_TRUE(page.contains(text(key).toHtmlEscaped())) << key << ": " << page.toStdString();
  EXPECT_TRUE(page.contains(product)) << page.toStdString();
  // What the page says, without its markup and styles.
  QString said = page;
  said.remove(QRegularExpression(QStringLiteral("<style[^>]*>.*</style>"), QRegularExpression::DotMatchesEverythingOption));
  said.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  expectNoSchoolWords("the sign-up page", said);
  if (edition == foundation::DesktopBrand::public_) {
    EXPECT_FALSE(employerWords().match(said).hasMatch()) << said.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, EditionRoadTest, ::testing::Values("nl", "en"));

}  // namespace
}  // namespace corvane::app
