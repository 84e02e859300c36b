// The accounts screen on the window's road, offscreen, on the embedded
// backend: a board administrator opens the administration from the
// sidebar and the accounts tile, sees the login accounts of the selected
// school most recent sign-in first, searches and sorts them, gives two of
// them the basic interface through the actions of the selection, stops
// one from signing in through its row menu, and deletes one after the
// confirmation; the backend holds each change.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "admin/accounts/accounts_screen_model.h"
#include "admin/accounts/groups_screen_model.h"
#include "admin/accounts/lesson_groups.h"
#include "admin/accounts/lesson_groups_screen_model.h"
#include "admin/people/people_import_model.h"
#include "corvane/backend/query.h"
#include "corvane/foundation/file_failure.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "admin/accounts/account_file_service.h"
#include "files/cloud_file_preview.h"
#include "host/runtime_host.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "groups/group_policy.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using core::JSONValue;

class AccountsRoadTest : public ::testing::Test {
 protected:
  // `language`, when given, is the interface language the user chose
  // before: the application starts in it.
  explicit AccountsRoadTest(std::string language = {}) : startLanguage(std::move(language)) {
    testing::addLocalModelRoutes(modelServer);
    app.chooseWorkFolder(temp.path() / "work");
  }

  backend::LocalBackend& local() { return app.local(); }
  backend::DocumentDatabase& tenant() { return local().database("lokaal"); }

  // A board administrator of "lokaal"; the school De Linde with an
  // employee and two students, each with a login account.
  void seed(const std::string& uid) {
    const JSONValue claims = JSONValue::object({{"medewerker", true}, {"badmin", true}});
    fixtures::grantClaims(local(), uid, claims);
    backend::WriteBatch central;
    const std::string def = local().database().name();
    const auto role = [&](const char* id) { return DocumentValue(DocumentReference{def, std::string("permissies/") + id}); };
    central.set(DocumentPath("permissies/docent"), {{"kanToegekendWordenDoor", DocumentValue("badmin")},
                                                    {"name", DocumentValue("Docent")},
                                                    {"order", DocumentValue(1)}});
    central.set(DocumentPath("permissies/leerling"), {{"kanToegekendWordenDoor", DocumentValue("badmin")},
                                                      {"name", DocumentValue("Leerling")},
                                                      {"order", DocumentValue(2)}});
    const auto account = [&](const char* id, const char* name, const char* email, const char* roleID,
                             std::int64_t lastLogin, bool anonymous) {
      backend::DocumentData data{{"email", DocumentValue(email)},
                                 {"displayName", DocumentValue(name)},
                                 {"enabled", DocumentValue("Yes")},
                                 {"permissions", role(roleID)},
                                 {"isAnoniem", DocumentValue(anonymous)},
                                 {"tenant", DocumentValue("lokaal")},
                                 {"_fl_meta_", DocumentValue(DocumentValue::Map{{"locale", DocumentValue("lokaal")}})}};
      if (lastLogin > 0) data["laatsteInlog"] = DocumentValue(backend::Timestamp{lastLogin, 0});
      central.set(DocumentPath(std::string("accounts/") + id), std::move(data));
    };
    account("u-karin", "Karin Jansen", "karin@linde.nl", "docent", 1'700'000'300, false);
    account("u-piet", "Piet Jansen", "piet@linde.nl", "leerling", 1'700'000'200, false);
    account("u-noa", "", "noa@linde.nl", "leerling", 0, true);
    // Someone of another school's people: not listed.
    account("u-elders", "Elders", "elders@baken.nl", "docent", 1'700'000'900, false);
    // The accounts as the backend writes them, with their tenant.
    local().trustedDatabase().commit(central);

    backend::WriteBatch batch;
    const auto meta = [](const char* schema) { return fixtures::recordMeta(schema); };
    const auto school = [&](const char* id) { return DocumentValue(DocumentReference{tenant().name(), std::string("scholen/") + id}); };
    batch.set(DocumentPath("permissies/standaard"),
              {{"naam", DocumentValue("Standaard")},
               {"tenant", DocumentValue::fromJSON(JSONValue::parse(R"({"scholen": {"view": true}, "medewerkers": {"view": true}})"))}});
    batch.set(DocumentPath("scholen/linde"),
              {{"_fl_meta_", meta("scholen")}, {"naam", DocumentValue("De Linde")}, {"order", DocumentValue(1)}});
    batch.set(DocumentPath("scholen/baken"),
              {{"_fl_meta_", meta("scholen")}, {"naam", DocumentValue("Het Baken")}, {"order", DocumentValue(2)}});
    batch.set(DocumentPath("medewerkers/karin"), {{"_fl_meta_", meta("medewerkers")},
                                                  {"naam", DocumentValue("Karin Jansen")},
                                                  {"email", DocumentValue("karin@linde.nl")},
                                                  {"hoofdvestiging", school("linde")},
                                                  {"alleVestigingen", DocumentValue(DocumentValue::Array{school("linde")})}});
    batch.set(DocumentPath("leerlingen/piet"), {{"_fl_meta_", meta("leerlingen")},
                                                {"naam", DocumentValue("Piet Jansen")},
                                                {"email", DocumentValue("piet@linde.nl")},
                                                {"school", school("linde")}});
    batch.set(DocumentPath("leerlingen/noa"), {{"_fl_meta_", meta("leerlingen")},
                                               {"naam", DocumentValue("Noa")},
                                               {"email", DocumentValue("noa@linde.nl")},
                                               {"school", school("linde")}});
    batch.set(DocumentPath("medewerkers/elders"), {{"_fl_meta_", meta("medewerkers")},
                                                   {"naam", DocumentValue("Elders")},
                                                   {"email", DocumentValue("elders@baken.nl")},
                                                   {"hoofdvestiging", school("baken")}});
    tenant().commit(batch);
    local().auth().signOut();
  }

  // Signs the administrator in and opens the accounts of De Linde from the
  // overview's tile.
  void openAccounts() {
    adminUid = app.signIn([&](const std::string& uid) { seed(uid); });
    ASSERT_NE(shown("nav-admin"), nullptr);
    click("nav-admin");
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    workspace = AdminHub::shared().adminWorkspace();
    ASSERT_NE(shown("adminTile_accounts"), nullptr);
    // The school of the people whose accounts are managed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->model().schools().empty(); }, 10000));
    // Chosen in the toolbar's school picker, as the administrator does.
    ASSERT_NO_FATAL_FAILURE(app.choose(shown("adminSchoolPicker"), "De Linde"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->model().schoolID() == "linde"; }, 5000));
    click("adminTile_accounts");
    ASSERT_NE(shown("accountsScreen"), nullptr);
    EXPECT_EQ(workspace->selection(), "accounts");
    screen = qobject_cast<AccountsScreenModel*>(workspace->screenModel());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 3 && !screen->loading(); }, 15000));
  }

  QQuickItem* shown(const QString& name, int timeout = 15000) { return app.waitShown(name, timeout); }
  void click(const QString& name, Qt::KeyboardModifiers modifiers = {}) {
    QQuickItem* target = shown(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    // Where its layout puts it: an item that has just shown sits there
    // only once the window has polished.
    ASSERT_NO_FATAL_FAILURE(app.click(target, modifiers));
    app.harness->settle(100);
  }
  // The menu item (or submenu entry) showing `label`.
  QQuickItem* menuEntry(const QString& label) { return app.menuEntry(label); }
  void clickItem(QQuickItem* target) {
    ASSERT_NE(target, nullptr);
    app.click(target);
    app.harness->settle(150);
  }

  std::string stored(const char* path, const char* field) {
    const auto document = local().database().get(DocumentPath(path));
    const auto* value = document.get(backend::FieldPath(field));
    return value && value->stringValue() ? *value->stringValue() : std::string();
  }
  QString text(const char* key) { return workspace->text(key); }
  QString cell(const char* id, int column) {
    QQuickItem* item = shown(QStringLiteral("accountCell_%1_%2").arg(id).arg(column), 5000);
    return item ? item->property("display").toString() : QStringLiteral("<none>");
  }
  std::vector<std::string> order() {
    std::vector<std::string> ids;
    for (int row = 0; row < screen->rowCount(); ++row)
      ids.push_back(screen->proxy().index(row, 0).data(AccountRowsModel::accountIdRole).toString().toStdString());
    return ids;
  }

  // A stored PDF of `owner` under its own folder with its record in
  // "bestanden"; the object's path.
  std::string storePdf(const std::string& id, const std::string& owner, const std::string& name) {
    const std::string folder = "tenantDocs/lokaal/userDocs/" + owner + "/files/" + id + "/";
    const std::string pdf = onePagePdf();
    local().storage().putBytes(folder + id + ".pdf", core::byteView(pdf));
    backend::WriteBatch batch;
    batch.set(DocumentPath("bestanden/" + id),
              {{"file", DocumentValue(id + ".pdf")},
               {"storagePath", DocumentValue(folder)},
               {"originalFileName", DocumentValue(name)},
               {"contentType", DocumentValue("application/pdf")},
               {"_fl_meta_", DocumentValue(DocumentValue::Map{{"locale", DocumentValue("lokaal")},
                                                              {"createdBy", DocumentValue(owner)}})}});
    local().database().commit(batch);
    return folder + id + ".pdf";
  }
  // A one-page PDF with a line of text.
  static std::string onePagePdf() {
    const std::string stream = "BT /F1 18 Tf 40 100 Td (Accounts) Tj ET";
    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      offsets.push_back(pdf.size());
      pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
      char line[24];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%EOF\n";
    return pdf;
  }
  // The entry of an open combo box's list showing `label`.
  QQuickItem* listEntry(const QString& label) {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          found = testing::findItemBelow(app.harness->window()->contentItem(), [&](QQuickItem* item) {
            return item->isVisible() && item->inherits("QQuickItemDelegate") && item->property("text").toString() == label;
          });
          return found != nullptr;
        },
        5000);
    return found;
  }
  std::vector<std::string> openedAddresses() {
    std::lock_guard lock(mutex);
    return opened;
  }

  // What the scripted functions were asked and what the window handed to
  // the desktop, under their lock.
  std::mutex mutex;
  std::vector<JSONValue> inspections;
  std::vector<JSONValue> exports;
  std::vector<std::string> opened;
  std::string adminUid;
  std::string fileAddress;

  std::string startLanguage;
  UiThreadPoster poster;
  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  testing::RoadApp app{temp.path(), modelServer.baseUrl(), [this](CorvaneApplication::Options& options) {
                         if (!startLanguage.empty())
                           foundation::SettingsStore(*options.settingsFile).set("native.language", JSONValue(startLanguage));
                         options.openURL = [this](const std::string& url) {
                           std::lock_guard lock(mutex);
                           opened.push_back(url);
                           return true;
                         };
                       }};
  AdminWorkspace* workspace = nullptr;
  AccountsScreenModel* screen = nullptr;
};

TEST_F(AccountsRoadTest, AnAdministratorSortsSearchesStopsAndDeletesAccounts) {
  ASSERT_NO_FATAL_FAILURE(openAccounts());
  // The school's three accounts, the most recent sign-in first and the one
  // that never signed in last; the other school's account is not there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 3 && !screen->loading(); }, 15000));
  EXPECT_EQ(order(), (std::vector<std::string>{"u-karin", "u-piet", "u-noa"}));
  EXPECT_EQ(cell("u-karin", 0), "Karin Jansen");
  EXPECT_EQ(cell("u-noa", 0), "noa@linde.nl");  // no name: the address
  EXPECT_EQ(cell("u-karin", 2), "Docent");
  EXPECT_EQ(cell("u-piet", 3), text("SHARED.ACCOUNTS.STATUS.ACTIVE_TOOLTIP"));
  EXPECT_EQ(cell("u-piet", 4), text("ADMIN.INTERFACE_MODE_ADVANCED"));
  EXPECT_EQ(cell("u-noa", 5), "");
  EXPECT_NE(cell("u-karin", 5), "");
  app.harness->settle(200);
  app.harness->screenshot("admin-accounts-table");

  // The search finds by name or address, trimmed and in any case.
  screen->setQuery("  PIET ");
  EXPECT_EQ(order(), (std::vector<std::string>{"u-piet"}));
  screen->setQuery("geen-treffer");
  ASSERT_NE(shown("accountsEmpty"), nullptr);
  screen->setQuery("");
  // A header click sorts by name; a second click the other way.
  click("accountsHeader_0");
  EXPECT_EQ(order(), (std::vector<std::string>{"u-karin", "u-noa", "u-piet"}));
  click("accountsHeader_0");
  EXPECT_EQ(order(), (std::vector<std::string>{"u-piet", "u-noa", "u-karin"}));

  // Karin and Piet selected; the toolbar's actions give them the basic
  // interface.
  click("accountCell_u-karin_1");
  click("accountCell_u-piet_1", Qt::ControlModifier);
  EXPECT_EQ(screen->selectedCount(), 2);
  click("accountsActions");
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.CHANGE_INTERFACE_MODE"))));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.INTERFACE_MODE_BASIC"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("accounts/u-karin", "interfaceMode") == "basic"; }, 10000));
  // One account after the other: Piet's write may land a moment later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return stored("accounts/u-piet", "interfaceMode") == "basic"; }, 10000));
  EXPECT_EQ(stored("accounts/u-noa", "interfaceMode"), "");
  // The table reads again and shows the change; the notice counts both.
  ASSERT_TRUE(QTest::qWaitFor([&] { return cell("u-karin", 4) == text("ADMIN.INTERFACE_MODE_BASIC"); }, 10000));
  EXPECT_EQ(cell("u-piet", 4), text("ADMIN.INTERFACE_MODE_BASIC"));
  EXPECT_EQ(cell("u-noa", 4), text("ADMIN.INTERFACE_MODE_ADVANCED"));
  EXPECT_TRUE(workspace->modelNotice().contains("2 / 2")) << workspace->modelNotice().toStdString();
  EXPECT_EQ(screen->selectedCount(), 2);  // still loaded, still selected

  // Piet's context menu stops him signing in; the table reads again.
  QQuickItem* piet = shown("accountCell_u-piet_0");
  ASSERT_NE(piet, nullptr);
  screen->clickRow(-1, false, false);  // nothing: no such row
  click("accountCell_u-piet_1");
  EXPECT_EQ(screen->selectedCount(), 1);
  {
    const QPointF at = piet->mapToScene(QPointF(piet->width() / 2, piet->height() / 2));
    QTest::mouseClick(app.harness->window(), Qt::RightButton, {}, at.toPoint());
    app.harness->settle(150);
  }
  ASSERT_NE(menuEntry(text("SHARED.ACCOUNTS.ACTIONS.COPY_ID")), nullptr);  // one account: its own items
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("SHARED.ACCOUNTS.ACTIONS.LOGIN_STATUS"))));
  QSignalSpy reloads(screen, &AccountsScreenModel::loaded);
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("SHARED.ACCOUNTS.ACTIONS.SET_INACTIVE"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("accounts/u-piet", "enabled") == "No"; }, 10000));
  EXPECT_EQ(stored("accounts/u-karin", "enabled"), "Yes");
  ASSERT_TRUE(QTest::qWaitFor([&] { return reloads.count() > 0 && !screen->loading(); }, 10000));
  const int shownRows = screen->rowCount();

  // The Delete key asks first; cancelling keeps the account.
  click("accountCell_u-noa_1");
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Delete));
  ASSERT_NE(shown("accountsDeleteMessage"), nullptr);
  EXPECT_TRUE(shown("accountsDeleteMessage")->property("text").toString().contains("1"));
  app.harness->screenshot("admin-accounts-delete");
  click("accountsDeleteCancel");
  EXPECT_FALSE(screen->deleteAsked());
  EXPECT_TRUE(local().database().get(DocumentPath("accounts/u-noa")).exists());
  // Confirmed, the account goes from the backend and the table.
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Delete));
  ASSERT_NE(shown("accountsDeleteMessage"), nullptr);
  click("accountsDeleteConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !local().database().get(DocumentPath("accounts/u-noa")).exists(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == shownRows - 1; }, 10000));
  EXPECT_TRUE(local().database().get(DocumentPath("accounts/u-karin")).exists());
  EXPECT_EQ(screen->selectedCount(), 0);
  // The message bar says it went: one of one, and no failure.
  ASSERT_NE(shown("adminMessageBar"), nullptr);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return shown("adminMessageBar")->property("notice").toString().contains("1 / 1"); }, 5000))
      << workspace->modelNotice().toStdString();
  EXPECT_TRUE(shown("adminMessageBar")->property("error").toString().isEmpty()) << workspace->modelError().toStdString();
}

// With the window at its narrowest the table is narrower than its columns:
// the administrator drags it sideways, the rows and the headers move
// together, each cell stays under its header, and the table's last column
// comes to its end.
TEST_F(AccountsRoadTest, ANarrowWindowDragsTheTableSidewaysUnderItsHeaders) {
  ASSERT_NO_FATAL_FAILURE(openAccounts());
  app.harness->window()->resize(900, 900);
  app.harness->settle(300);
  QQuickItem* table = shown("accountsTable");
  ASSERT_NE(table, nullptr);
  ASSERT_GT(table->property("contentWidth").toDouble(), table->width());
  const auto left = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).x(); };
  QQuickItem* lastHeader = shown("accountsHeader_5");
  ASSERT_NE(lastHeader, nullptr);
  const double tableRight = left(table) + table->width();
  ASSERT_GT(left(lastHeader) + lastHeader->width(), tableRight);  // not all in sight at first

  // A drag to the left, as a mouse does it.
  QQuickItem* karin = shown("accountCell_u-karin_1");
  ASSERT_NE(karin, nullptr);
  QPoint at = karin->mapToScene(QPointF(karin->width() / 2, karin->height() / 2)).toPoint();
  QTest::mousePress(app.harness->window(), Qt::LeftButton, {}, at);
  for (int step = 0; step < 12; ++step) {
    at.rx() -= 40;
    QTest::mouseMove(app.harness->window(), at, 16);
  }
  QTest::mouseRelease(app.harness->window(), Qt::LeftButton, {}, at, 16);
  app.harness->settle(600);
  EXPECT_GT(table->property("contentX").toDouble(), 10.0);
  // Every cell of Karin's row still starts 8 px right of its header.
  for (int column = 0; column < 6; ++column) {
    QQuickItem* header = shown(QStringLiteral("accountsHeader_%1").arg(column));
    QQuickItem* cellItem = shown(QStringLiteral("accountCell_u-karin_%1").arg(column));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(cellItem, nullptr);
    EXPECT_NEAR(left(cellItem), left(header) + 8, 0.5) << column;
  }
  EXPECT_NEAR(left(lastHeader) + lastHeader->width(), tableRight, 1.0);  // the end of the last column in sight
  EXPECT_EQ(screen->selectedCount(), 0);  // a drag is no click
  app.harness->screenshot("admin-accounts-narrow-dragged");
}

// The accounts screen in each interface language, German the longest.
class AccountsLanguageRoadTest : public AccountsRoadTest, public ::testing::WithParamInterface<const char*> {
 protected:
  AccountsLanguageRoadTest() : AccountsRoadTest(GetParam()) {}
};

// At the window's minimum width the toolbar's search and buttons and the
// table all lie inside the window, on the accounts screen and on the
// groups screen: the search gives up room first, then the buttons show
// their symbols only, their texts staying as tooltips.
TEST_P(AccountsLanguageRoadTest, TheToolbarFitsTheWindowAtItsMinimumWidth) {
  ASSERT_NO_FATAL_FAILURE(openAccounts());
  ASSERT_EQ(app->l10n().language(), GetParam());
  const std::vector<const char*> names{"accountsSearch", "accountsStatistics", "accountsExport", "accountsActions",
                                       "accountsRefresh", "accountsTable"};
  QQuickItem* const window = app.harness->window()->contentItem();
  const auto expectAllInside = [&] {
    for (const char* name : names) {
      app.expectInside(name, window);
      app.expectInside(name, shown("accountsScreen"));
    }
  };
  // A wide window shows every button's text.
  app.harness->window()->resize(1400, 900);
  app.harness->settle(300);
  expectAllInside();
  EXPECT_FALSE(shown("accountsToolbar")->property("compact").toBool());

  app.harness->window()->resize(900, 900);
  app.harness->settle(300);
  expectAllInside();
  // Still a search one can type a name into; a button that shows only its
  // symbol keeps its text (its tooltip and accessible name).
  EXPECT_GE(shown("accountsSearch")->width(), 150);
  QQuickItem* const statistics = shown("accountsStatistics");
  EXPECT_EQ(statistics->property("text").toString(), text("COMMON.SESSION_STATISTICS"));
  if (shown("accountsToolbar")->property("compact").toBool()) {
    EXPECT_EQ(statistics->property("display").toInt(), 0);  // AbstractButton.IconOnly
  }
  app.harness->screenshot(QStringLiteral("admin-accounts-900-%1").arg(GetParam()));
  // The groups screen's toolbar likewise.
  workspace->select("groepen");
  ASSERT_NE(shown("groupsScreen"), nullptr);
  app.harness->settle(300);
  for (const char* name : {"groupsSearch", "groupsAdd", "groupsImport", "groupsActions", "groupsRefresh", "groupsTable"}) {
    app.expectInside(name, window);
    app.expectInside(name, shown("groupsScreen"));
  }
  EXPECT_GE(shown("groupsSearch")->width(), 150);
  app.harness->screenshot(QStringLiteral("admin-groups-900-%1").arg(GetParam()));
}

// The administration's overview at the window's minimum width: its title
// shows whole and its search, narrower, stays inside the window.
TEST_P(AccountsLanguageRoadTest, TheOverviewsTitleShowsWholeAtTheMinimumWidth) {
  adminUid = app.signIn([&](const std::string& uid) { seed(uid); });
  click("nav-admin");
  ASSERT_NE(shown("adminOverview"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
  workspace = AdminHub::shared().adminWorkspace();
  app.harness->window()->resize(900, 900);
  app.harness->settle(300);
  (void)QQuickTest::qWaitForPolish(app.harness->window(), 5000);
  QQuickItem* const title = shown("adminTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->property("text").toString(), text("ADMIN.TITLE"));
  EXPECT_FALSE(title->property("truncated").toBool()) << title->property("text").toString().toStdString();
  app.expectInside("adminSearchField", app.harness->window()->contentItem());
  EXPECT_GE(shown("adminSearchField")->width(), 140);
  app.harness->screenshot(QStringLiteral("admin-overview-900-%1").arg(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Languages, AccountsLanguageRoadTest, ::testing::Values("nl", "en", "de", "fr"),
                         [](const ::testing::TestParamInfo<const char*>& language) { return std::string(language.param); });

TEST_F(AccountsRoadTest, AnAdministratorLooksIntoAnAccountsChatsAndFiles) {
  // The backend's inspection function: what it offers, the progress, two
  // pages of chats (the second repeating one), a chat's messages and the
  // files; every request is kept.
  local().localFunctions().registerHandler("manageAccountInspection", [this](const JSONValue& data,
                                                                             const backend::CallContext&) {
    std::lock_guard lock(mutex);
    inspections.push_back(data);
    const std::string action = data.string("action").value_or("");
    if (action == "describe")
      return JSONValue::parse(R"({"progress": true, "history": true, "files": true, "copyId": true})");
    if (action == "progress")
      return JSONValue::parse(R"({"items": [{"id": "p1", "title": "Breuken", "completed": 3, "total": 7,
                                  "nodes": [{"title": "Les 1", "status": "selected", "completedAt": "2025-03-01"},
                                            {"title": "Les 2", "status": "Selected"}]}]})");
    if (action == "chats" && !data.member("cursor"))
      return JSONValue::parse(R"({"items": [{"id": "c1", "title": "Huiswerk", "createdAt": "2025-03-02"},
                                            {"id": "c2", "title": "Werkstuk", "createdAt": "2025-03-01"}],
                                  "cursor": "p2"})");
    if (action == "chats")
      return JSONValue::parse(R"({"items": [{"id": "c2", "title": "Werkstuk"}, {"id": "c3", "title": "Toets",
                                                                                 "createdAt": "2025-02-01"}]})");
    if (action == "messages")
      return JSONValue::parse(R"({"items": [{"id": "m1", "prompt": "Help", "createdAt": "2025-03-02T10:00:00Z",
                                             "response": "<b>Vet</b> <img src=x onerror=alert(1)>"}]})");
    if (action == "files")
      return JSONValue::parse(R"({"items": [{"id": "f1", "name": "verslag.pdf", "status": "afgerond",
                                             "contentType": "application/pdf", "available": true},
                                            {"id": "f2", "name": "oud.docx", "status": "error"},
                                            {"id": "f3", "name": "wachtwoorden.txt", "available": true}]})");
    // The address of f1 is the embedded store's own; that of f3 a path
    // of this computer, which is never fetched.
    if (action == "file-url" && data.string("fileId") == std::optional<std::string>("f1"))
      return JSONValue::object({{"url", fileAddress}, {"name", "verslag.pdf"}});
    if (action == "file-url")
      return JSONValue::object({{"url", "file://" + (temp.path() / "geheim.txt").string()}, {"name", "geheim.txt"}});
    return JSONValue::object();
  });
  ASSERT_NO_FATAL_FAILURE(openAccounts());
  // Karin's own file, which the preview opens and the deletion removes.
  fileAddress = local().storage().downloadUrl(storePdf("f1", "u-karin", "verslag.pdf"));
  std::ofstream(temp.path() / "geheim.txt") << "geheim";

  // A double-click on Karin's row opens her inspection on the progress.
  {
    QQuickItem* karin = shown("accountCell_u-karin_1");
    ASSERT_NE(karin, nullptr);
    const QPointF at = karin->mapToScene(QPointF(karin->width() / 2, karin->height() / 2));
    QTest::mouseDClick(app.harness->window(), Qt::LeftButton, {}, at.toPoint());
    app.harness->settle(150);
  }
  ASSERT_NE(shown("accountInspection"), nullptr);
  AccountInspectionModel* inspection = screen->inspectionModel();
  ASSERT_NE(inspection, nullptr);
  EXPECT_EQ(shown("inspectionTitle")->property("text").toString(), "Karin Jansen");
  ASSERT_NE(shown("inspectionCounts_p1"), nullptr);
  EXPECT_EQ(shown("inspectionCounts_p1")->property("text").toString(), "3 / 7");
  ASSERT_NE(shown("inspectionPage_chats"), nullptr);
  EXPECT_NE(shown("inspectionCopyId"), nullptr);
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(inspections.size(), 2u);
    EXPECT_EQ(inspections[0].string("action"), std::optional<std::string>("describe"));
    for (const auto& request : inspections) {
      EXPECT_EQ(request.string("accountId"), std::optional<std::string>("u-karin"));
      EXPECT_EQ(request.string("tenant"), std::optional<std::string>("lokaal"));
      EXPECT_EQ(request.string("schoolId"), std::optional<std::string>("linde"));
    }
  }
  app.harness->screenshot("admin-accounts-inspection");

  // The chats page, newest first, and its next part without the repeat.
  click("inspectionPage_chats");
  ASSERT_NE(shown("inspectionChat_c1"), nullptr);
  ASSERT_NE(shown("inspectionMore"), nullptr);
  click("inspectionMore");
  ASSERT_TRUE(QTest::qWaitFor([&] { return inspection->heldRecords().size() == 3 && !inspection->loading(); }, 10000));
  EXPECT_EQ(shown("inspectionMore", 500), nullptr);  // no cursor: the end
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(inspections.back().string("cursor"), std::optional<std::string>("p2"));
  }

  // A chat's messages, its answer drawn as Markdown: HTML in it is shown
  // as text, nothing of it loads or runs.
  click("inspectionChat_c1");
  ASSERT_NE(shown("inspectionChatTitle"), nullptr);
  EXPECT_EQ(shown("inspectionChatTitle")->property("text").toString(), "Huiswerk");
  QQuickItem* response = shown("inspectionResponse_m1");
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->property("source").toString(), "<b>Vet</b> <img src=x onerror=alert(1)>");
  ASSERT_TRUE(QTest::qWaitFor([&] { return response->height() > 0; }, 5000));
  EXPECT_EQ(testing::findItemBelow(response, [](QQuickItem* item) { return item->inherits("QQuickImage"); }), nullptr);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(inspections.back().string("action"), std::optional<std::string>("messages"));
    EXPECT_EQ(inspections.back().string("chatId"), std::optional<std::string>("c1"));
  }
  app.harness->screenshot("admin-accounts-inspection-chat");
  click("inspectionChatBack");
  ASSERT_NE(shown("inspectionChat_c3"), nullptr);  // the list as it was

  // The files page; a file opens in the preview from the address the
  // backend gives, and closing it lets go of the local copy.
  click("inspectionPage_files");
  ASSERT_NE(shown("inspectionDeleteFile_f1"), nullptr);
  EXPECT_FALSE(shown("inspectionOpenFile_f2")->isEnabled());  // not available
  click("inspectionOpenFile_f1");
  ASSERT_NE(shown("filePreviewPane"), nullptr);
  AccountFileService* files = inspection->fileService();
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(shown("previewName")->property("text").toString(), "verslag.pdf");
  const std::filesystem::path copy = files->previewURL().toLocalFile().toStdString();
  EXPECT_EQ(copy.filename(), "verslag.pdf");
  EXPECT_TRUE(copy.parent_path().filename().string().starts_with("native-account-preview-")) << copy;
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(inspections.back().string("action"), std::optional<std::string>("file-url"));
    EXPECT_EQ(inspections.back().string("fileId"), std::optional<std::string>("f1"));
  }
  app.harness->settle(300);
  app.harness->screenshot("admin-accounts-inspection-file-preview");
  click("backToFilesButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->previewURL().isEmpty() && shown("filePreviewPane", 200) == nullptr; },
                              5000));
  EXPECT_FALSE(std::filesystem::exists(copy.parent_path()));
  // An address of a file elsewhere on this computer is refused: its message
  // shows, nothing is copied and the list stays.
  click("inspectionOpenFile_f3");
  ASSERT_NE(shown("inspectionFilesError"), nullptr);
  EXPECT_TRUE(files->previewURL().isEmpty());
  EXPECT_EQ(inspection->heldRecords().size(), 3u);
  app.harness->screenshot("admin-accounts-inspection-file-refused");

  // A file record goes after the question, without a new request for the
  // list.
  std::size_t asked = 0;
  {
    std::lock_guard lock(mutex);
    asked = inspections.size();
  }
  click("inspectionDeleteFile_f1");
  ASSERT_NE(shown("inspectionDeleteName"), nullptr);
  EXPECT_EQ(shown("inspectionDeleteName")->property("text").toString(), "verslag.pdf");
  click("inspectionDeleteConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !local().database().get(DocumentPath("bestanden/f1")).exists(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return inspection->heldRecords().size() == 2; }, 5000));
  EXPECT_EQ(inspection->heldRecords().front().id, "f2");
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(inspections.size(), asked);
  }
  // A record that is not the account's own is refused and stays listed.
  click("inspectionDeleteFile_f2");
  click("inspectionDeleteConfirm");
  ASSERT_NE(shown("inspectionError"), nullptr);
  EXPECT_EQ(inspection->heldRecords().size(), 2u);

  click("inspectionClose");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->inspection() == nullptr; }, 5000));
}

TEST_F(AccountsRoadTest, TheSessionStatisticsCountThisMonthPerAccountAndTogether) {
  ASSERT_NO_FATAL_FAILURE(openAccounts());
  // Karin: three sessions of 100 seconds together this month and one of
  // last month; Piet: two of 91 seconds; Noa: none.
  const std::int64_t monthStart = AccountStatisticsModel::currentMonthStart().seconds;
  backend::WriteBatch sessions;
  const auto session = [&](const char* path, std::int64_t start, double seconds) {
    sessions.set(DocumentPath(path), {{"start", DocumentValue(backend::Timestamp{start, 0})}, {"duur", DocumentValue(seconds)}});
  };
  session("accounts/u-karin/sessies/a", monthStart, 30);
  session("accounts/u-karin/sessies/b", monthStart + 60, 30);
  session("accounts/u-karin/sessies/c", monthStart + 120, 40);
  session("accounts/u-karin/sessies/old", monthStart - 1, 5000);
  session("accounts/u-piet/sessies/a", monthStart + 10, 45);
  session("accounts/u-piet/sessies/b", monthStart + 20, 46);
  local().database().commit(sessions);

  // One account, from its row menu.
  {
    QQuickItem* karin = shown("accountCell_u-karin_1");
    ASSERT_NE(karin, nullptr);
    const QPointF at = karin->mapToScene(QPointF(karin->width() / 2, karin->height() / 2));
    QTest::mouseClick(app.harness->window(), Qt::RightButton, {}, at.toPoint());
    app.harness->settle(150);
  }
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("COMMON.SESSION_STATISTICS") + QChar(0x2026))));
  ASSERT_NE(shown("accountStatistics"), nullptr);
  ASSERT_NE(shown("statisticsAverage_u-karin"), nullptr);
  EXPECT_TRUE(shown("statisticsAverage_u-karin")->property("text").toString().endsWith("00:00:33"));
  EXPECT_TRUE(shown("statisticsCount_u-karin")->property("text").toString().endsWith(": 3"));
  ASSERT_NE(shown("statisticsTotals"), nullptr);
  EXPECT_EQ(shown("statisticsAccount_u-piet", 300), nullptr);
  click("statisticsClose");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->statistics() == nullptr; }, 5000));

  // Every account, from the toolbar, with the totals weighted by session.
  click("accountsStatistics");
  AccountStatisticsModel* all = screen->statisticsModel();
  ASSERT_NE(all, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !all->loading() && all->rows().size() == 3; }, 15000));
  ASSERT_NE(shown("statisticsAverage_u-piet"), nullptr);
  EXPECT_TRUE(shown("statisticsAverage_u-piet")->property("text").toString().endsWith("00:00:46"));
  EXPECT_TRUE(shown("statisticsAverage_u-noa")->property("text").toString().endsWith("00:00:00"));
  EXPECT_TRUE(shown("statisticsCount_u-noa")->property("text").toString().endsWith(": 0"));
  ASSERT_TRUE(all->showsTotals());
  EXPECT_EQ(all->totalCount(), "5");
  EXPECT_EQ(all->totalAverage(), "00:00:38");  // 191 seconds over 5 sessions
  app.harness->settle(100);
  app.harness->screenshot("admin-accounts-statistics");
}

TEST_F(AccountsRoadTest, TheBulkPageExportsCsvAndOfficeDocumentsAndGivesManyAccountsOneRole) {
  // The backend's export records; the first answer leaves one account out.
  local().localFunctions().registerHandler("manageAccountInspection", [this](const JSONValue& data,
                                                                             const backend::CallContext&) {
    std::lock_guard lock(mutex);
    inspections.push_back(data);
    JSONValue items = JSONValue::array();
    const auto& ids = *data.member("accountIds")->arrayValue();
    for (std::size_t i = inspections.size() == 1 ? 1 : 0; i < ids.size(); ++i) {
      const std::string id = *ids[i].stringValue();
      items.push_back(JSONValue::object({{"id", id},
                                         {"name", id == "u-karin" ? "=SOM(A1)" : id},
                                         {"email", id + "@linde.nl"},
                                         {"enabled", true},
                                         {"role", "leerling"}}));
    }
    return JSONValue::object({{"items", items}});
  });
  // The backend's document: stored among the administrator's own files,
  // except for Word, whose answer names a file of someone else.
  local().localFunctions().registerHandler("exporteerResponse", [this](const JSONValue& data,
                                                                       const backend::CallContext&) {
    std::string uid;
    {
      std::lock_guard lock(mutex);
      exports.push_back(data);
      uid = adminUid;
    }
    if (data.string("exportNaar") == std::optional<std::string>("word")) {
      storePdf("elders", "u-karin", "Karin.pdf");
      return JSONValue::object({{"fileId", "elders"}});
    }
    storePdf("export1", uid, "Accounts.pdf");
    return JSONValue::object({{"fileId", "export1"}});
  });
  ASSERT_NO_FATAL_FAILURE(openAccounts());
  click("accountsExport");
  ASSERT_NE(shown("accountBulk"), nullptr);
  AccountBulkModel* bulk = screen->bulkModel();
  ASSERT_NE(bulk, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bulk->loading() && bulk->rows().size() == 3; }, 10000));
  EXPECT_FALSE(bulk->canRun());
  EXPECT_FALSE(shown("bulkExport")->isEnabled());
  click("bulkSelectAll");
  EXPECT_EQ(bulk->selectedCount(), 3);
  ASSERT_NE(shown("bulkRow_u-noa"), nullptr);
  click("bulkRow_u-noa");  // untick Noa
  EXPECT_EQ(bulk->selectedCount(), 2);

  // CSV first. The first answer misses an account: its message, no file.
  EXPECT_EQ(shown("bulkFormat")->property("currentText").toString(), "CSV");
  click("bulkExport");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bulk->loading(); }, 10000));
  ASSERT_NE(shown("bulkError"), nullptr);
  EXPECT_TRUE(bulk->exportedFile().isEmpty());
  // The second covers both: "Accounts.csv" in a fresh folder, a formula in
  // a name made harmless; it opens with the desktop's application.
  click("bulkExport");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bulk->loading(); }, 10000));
  EXPECT_TRUE(bulk->error().isEmpty()) << bulk->error().toStdString();
  const std::filesystem::path csvFile = bulk->exportedFile().toStdString();
  EXPECT_EQ(csvFile.filename(), "Accounts.csv");
  EXPECT_TRUE(csvFile.parent_path().filename().string().starts_with("native-account-export-")) << csvFile;
  std::string csv;
  {
    std::ifstream in(csvFile, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    csv = all.str();
  }
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(csv.find("'=SOM(A1)"), std::string::npos) << csv;
  EXPECT_NE(csv.find("u-piet@linde.nl"), std::string::npos);
  EXPECT_EQ(csv.find("u-noa"), std::string::npos);
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(inspections.size(), 2u);
    EXPECT_EQ(inspections[1].string("action"), std::optional<std::string>("export"));
    EXPECT_TRUE(exports.empty());  // CSV is written here
  }
  click("bulkExportOpen");
  ASSERT_EQ(openedAddresses().size(), 1u);
  EXPECT_EQ(QUrl(QString::fromStdString(openedAddresses()[0])).toLocalFile().toStdString(), csvFile.string());
  app.harness->settle(100);
  app.harness->screenshot("admin-accounts-bulk-csv");

  // PDF from the picker: made by the backend, shown in the preview; the
  // CSV folder goes with the new export.
  click("bulkFormat");
  ASSERT_NO_FATAL_FAILURE(clickItem(listEntry("PDF")));
  EXPECT_EQ(bulk->format(), "pdf");
  click("bulkExport");
  ASSERT_NE(shown("filePreviewPane"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bulk->loading(); }, 10000));
  EXPECT_FALSE(std::filesystem::exists(csvFile.parent_path()));
  EXPECT_FALSE(shown("bulkExportOpen", 200) != nullptr);
  EXPECT_EQ(shown("previewName")->property("text").toString(), "Accounts.pdf");
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].string("exportNaar"), std::optional<std::string>("pdf"));
    EXPECT_EQ(exports[0].string("baseName"), std::optional<std::string>("Accounts"));
    EXPECT_EQ(exports[0].string("schoolId"), std::optional<std::string>("linde"));
    EXPECT_EQ(exports[0].member("items")->arrayValue()->size(), 2u);
    EXPECT_NE(exports[0].string("response").value_or("").find("=SOM\\(A1\\)"), std::string::npos);
  }
  app.harness->settle(400);
  app.harness->screenshot("admin-accounts-bulk-pdf-preview");
  const std::filesystem::path copy = bulk->fileService()->previewURL().toLocalFile().toStdString();
  click("backToFilesButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("filePreviewPane", 200) == nullptr; }, 5000));
  EXPECT_FALSE(std::filesystem::exists(copy.parent_path()));

  // Word: the answer names a file that is not the administrator's own:
  // the message shows, no preview opens, the ticks stay.
  click("bulkFormat");
  ASSERT_NO_FATAL_FAILURE(clickItem(listEntry("Word")));
  click("bulkExport");
  ASSERT_NE(shown("bulkFilesError"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bulk->loading(); }, 10000));
  EXPECT_EQ(shown("filePreviewPane", 200), nullptr);
  EXPECT_EQ(bulk->selectedCount(), 2);
  app.harness->screenshot("admin-accounts-bulk-export-refused");

  // While another operation of the administration model runs, the page
  // waits: no run, no ticks, no closing.
  ASSERT_TRUE(workspace->model().claimBusy());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("bulkRun")->isEnabled(); }, 5000));
  EXPECT_FALSE(shown("bulkRow_u-karin")->isEnabled());
  EXPECT_FALSE(shown("bulkSelectAll")->isEnabled());
  EXPECT_EQ(shown("bulkClose", 200), nullptr);
  workspace->model().setBusy(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("bulkRun")->isEnabled(); }, 5000));
  ASSERT_NE(shown("bulkClose"), nullptr);

  // Deleting is marked as such on the run and on its confirmation.
  EXPECT_FALSE(shown("bulkRun")->property("destructive").toBool());
  bulk->setAction("delete");
  app.harness->settle(50);
  EXPECT_TRUE(shown("bulkRun")->property("destructive").toBool());
  click("bulkRun");
  ASSERT_NE(shown("bulkConfirm"), nullptr);
  EXPECT_TRUE(shown("bulkConfirm")->property("destructive").toBool());
  click("bulkConfirmCancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bulk->confirmAsked(); }, 5000));
  EXPECT_TRUE(local().database().get(DocumentPath("accounts/u-karin")).exists());  // nothing ran

  // Both get the role Leerling after the confirmation, which names them.
  bulk->setAction("role");
  EXPECT_EQ(bulk->value(), "docent");  // the first role
  bulk->setValue("leerling");
  click("bulkRun");
  ASSERT_NE(shown("bulkConfirmMessage"), nullptr);
  const QString message = shown("bulkConfirmMessage")->property("text").toString();
  EXPECT_TRUE(message.contains("karin@linde.nl") && message.contains("piet@linde.nl")) << message.toStdString();
  EXPECT_FALSE(message.contains("noa@linde.nl"));
  app.harness->screenshot("admin-accounts-bulk");
  click("bulkConfirm");
  const auto roleOf = [&](const char* path) {
    const auto document = local().database().get(DocumentPath(path));
    const auto* value = document.get(backend::FieldPath("permissions"));
    return value && value->referenceValue() ? value->referenceValue()->path : std::string();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return roleOf("accounts/u-karin") == "permissies/leerling"; }, 10000));
  EXPECT_EQ(roleOf("accounts/u-noa"), "permissies/leerling");  // as seeded
  EXPECT_TRUE(QTest::qWaitFor([&] { return workspace->modelNotice().contains("2 / 2"); }, 5000))
      << workspace->modelNotice().toStdString();
  // The list is read again once the run has ended (the notice comes from
  // the run itself, a moment before): nothing ticked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bulk->selectedCount() == 0 && !bulk->loading(); }, 10000))
      << bulk->selectedCount();
  EXPECT_EQ(bulk->rows().size(), 3);
  click("bulkClose");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->bulk() == nullptr; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return cell("u-karin", 2) == "Leerling"; }, 10000));
}

TEST_F(AccountsRoadTest, TheLoginCodesScreenListsTheSchoolsLessonGroupsAndItsEditorCreatesOne) {
  ASSERT_NO_FATAL_FAILURE(openAccounts());
  const auto lessonGroup = [&](const char* id, const char* name, const char* status, std::int64_t order,
                               const char* school, std::optional<bool> loginCode) {
    backend::DocumentData data{
        {"_fl_meta_", fixtures::recordMeta("lesgroepen", "lokaal", status)},
        {"naam", DocumentValue(name)},
        {"schooljaar", DocumentValue("2025/2026")},
        {"order", DocumentValue(order)},
        {"school", DocumentValue(DocumentReference{tenant().name(), std::string("scholen/") + school})}};
    if (loginCode) data["inlogcode"] = DocumentValue(*loginCode);
    tenant().commit(backend::WriteBatch().set(DocumentPath(std::string("lesgroepen/") + id), std::move(data)));
  };
  lessonGroup("lg-b", "Biologie 3", "publish", 2, "linde", std::nullopt);
  lessonGroup("lg-a", "Aardrijkskunde 2", "publish", 1, "linde", false);
  lessonGroup("lg-c", "Concept", "draft", 3, "linde", true);
  lessonGroup("lg-x", "Elders", "publish", 0, "baken", true);

  workspace->select("lesgroepen");
  ASSERT_NE(shown("lessonGroupsScreen"), nullptr);
  auto* screenModel = qobject_cast<LessonGroupsScreenModel*>(workspace->screenModel());
  ASSERT_NE(screenModel, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screenModel->loading() && screenModel->records().size() == 3; }, 10000));
  // By order, drafts included, the other school's group not.
  std::vector<std::string> ids;
  for (const auto& record : screenModel->records()) ids.push_back(record.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"lg-a", "lg-b", "lg-c"}));
  // Only the published group that keeps its code shows one: this hour's.
  const auto before = std::chrono::system_clock::now();
  QQuickItem* code = shown("lessonGroupCode_lg-b");
  ASSERT_NE(code, nullptr);
  const std::string shownCode = code->property("text").toString().toStdString();
  // The hour may turn while the screen is read.
  EXPECT_TRUE(shownCode == groups::access::accessCode("lg-b", before) ||
              shownCode == groups::access::accessCode("lg-b", std::chrono::system_clock::now()))
      << shownCode;
  EXPECT_EQ(shown("lessonGroupCode_lg-a", 300), nullptr);
  EXPECT_EQ(shown("lessonGroupCode_lg-c", 300), nullptr);
  app.harness->screenshot("admin-lesson-groups-codes");
  // The search by name.
  screenModel->setQuery("  bio ");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("lessonGroup_lg-a", 100) == nullptr; }, 5000));
  EXPECT_NE(shown("lessonGroup_lg-b"), nullptr);
  screenModel->setQuery("");

  // A new lesson group with Karin as its teacher. While her record is a
  // draft the save is refused, the sheet stays with what was typed and
  // nothing is written; once she is published again it is saved. The keys
  // of a new group, which the window menu has too, open it here. Save
  // waits for its purpose; "login code" empties and hides the students;
  // Save asks first.
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
  ASSERT_NE(shown("lessonGroupEditor"), nullptr);
  LessonGroupEditorModel* editor = screenModel->editorModel();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->loading(); }, 10000));
  EXPECT_EQ(shown("lessonGroupTitle")->property("text").toString(), text("BEWERK_LESGROEP_DIALOG.TITLE_NEW"));
  EXPECT_EQ(shown("lessonGroupLoginCode", 300), nullptr);  // a new group names its purpose instead
  editor->setName("  Natuurkunde 4\n");
  EXPECT_FALSE(editor->valid());  // no teacher yet
  ASSERT_NE(shown("lessonGroupMember_teachers_karin"), nullptr);
  click("lessonGroupMember_teachers_karin");
  EXPECT_FALSE(editor->valid());  // no purpose yet
  EXPECT_FALSE(shown("lessonGroupSave")->isEnabled());
  click("lessonGroupPurpose");
  ASSERT_NO_FATAL_FAILURE(clickItem(listEntry(text("BEWERK_LESGROEP_DIALOG.PURPOSE.STUDENTS"))));
  EXPECT_EQ(editor->purpose(), "students");
  EXPECT_FALSE(editor->loginCode());
  // The students by a search that ignores case and blanks; the header
  // counts the chosen ones.
  ASSERT_NE(shown("lessonGroupMember_students_noa"), nullptr);
  click("lessonGroupSearch");
  for (const char c : std::string(" PIET ")) QTest::keyClick(app.harness->window(), c);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("lessonGroupMember_students_noa", 100) == nullptr; }, 5000));
  ASSERT_NE(shown("lessonGroupMember_students_piet"), nullptr)
      << editor->search().toStdString() << " / " << editor->students().size();
  click("lessonGroupMember_students_piet");
  EXPECT_EQ(editor->studentCount(), 1);
  EXPECT_EQ(shown("lessonGroupStudentsHeader")->property("text").toString(),
            workspace->text("BEWERK_LESGROEP_DIALOG.MEMBERS.STUDENTS", {{"count", "1"}}));
  app.harness->screenshot("admin-lesson-groups-editor");
  click("lessonGroupPurpose");
  ASSERT_NO_FATAL_FAILURE(clickItem(listEntry(text("BEWERK_LESGROEP_DIALOG.PURPOSE.LOGIN_CODE"))));
  EXPECT_EQ(editor->purpose(), "code");
  EXPECT_TRUE(editor->loginCode());
  EXPECT_EQ(editor->studentCount(), 0);
  EXPECT_EQ(shown("lessonGroupStudents", 300), nullptr);
  ASSERT_TRUE(editor->valid());
  tenant().commit(backend::WriteBatch().update(
      DocumentPath("medewerkers/karin"), {{backend::FieldPath("_fl_meta_.status"), DocumentValue("draft")}}));
  click("lessonGroupSave");
  ASSERT_NE(shown("lessonGroupSaveConfirm"), nullptr);
  click("lessonGroupSaveConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->saving(); }, 10000));
  EXPECT_FALSE(workspace->modelError().isEmpty());
  ASSERT_NE(shown("adminMessageBar"), nullptr);
  EXPECT_FALSE(shown("adminMessageBar")->property("error").toString().isEmpty());
  EXPECT_EQ(screenModel->editor(), editor);
  EXPECT_EQ(editor->name(), "  Natuurkunde 4\n");
  EXPECT_EQ(tenant().query(backend::Query(backend::CollectionPath("lesgroepen"))).documents.size(), 4u);
  tenant().commit(backend::WriteBatch().update(
      DocumentPath("medewerkers/karin"), {{backend::FieldPath("_fl_meta_.status"), DocumentValue("publish")}}));
  // Cancel in the confirmation saves nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("lessonGroupSave")->isEnabled(); }, 5000));
  click("lessonGroupSave");
  ASSERT_NE(shown("lessonGroupSaveCancel"), nullptr);
  click("lessonGroupSaveCancel");
  app.harness->settle(100);
  EXPECT_EQ(tenant().query(backend::Query(backend::CollectionPath("lesgroepen"))).documents.size(), 4u);
  click("lessonGroupSave");
  ASSERT_NE(shown("lessonGroupSaveConfirm"), nullptr);
  click("lessonGroupSaveConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screenModel->editor() == nullptr; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screenModel->records().size() == 4 && !screenModel->loading(); }, 10000));
  const auto created = std::find_if(screenModel->records().begin(), screenModel->records().end(),
                                    [](const AdminManagedRecord& r) { return r.id.rfind("lg-", 0) != 0; });
  ASSERT_NE(created, screenModel->records().end());
  EXPECT_EQ(lessonGroupName(*created), "Natuurkunde 4");
  const auto& teachers = created->data.at("medewerkers");
  ASSERT_NE(teachers.arrayValue(), nullptr);
  ASSERT_EQ(teachers.arrayValue()->size(), 1u);
  EXPECT_EQ(teachers.arrayValue()->front().referenceValue()->path, "medewerkers/karin");
  EXPECT_EQ(created->data.at("order").integerValue(), std::optional<std::int64_t>(3));  // after the three listed
  EXPECT_NE(shown(QStringLiteral("lessonGroupCode_%1").arg(QString::fromStdString(created->id))), nullptr);
  EXPECT_EQ(created->data.at("inlogcode"), DocumentValue(true));
  EXPECT_EQ(created->data.at("leerlingen"), DocumentValue(DocumentValue::Array{}));
  app.harness->screenshot("admin-lesson-groups-saved");

  const std::string createdID = created->id;  // the list is read again below

  // A stored group is titled with its name; Close always asks, and Cancel
  // keeps the sheet.
  click("lessonGroup_lg-b");
  ASSERT_NE(shown("lessonGroupEditor"), nullptr);
  EXPECT_EQ(shown("lessonGroupTitle")->property("text").toString(), "Biologie 3");
  EXPECT_EQ(shown("lessonGroupPurpose", 300), nullptr);
  ASSERT_NE(shown("lessonGroupLoginCode"), nullptr);
  click("lessonGroupClose");
  ASSERT_NE(shown("lessonGroupCloseCancel"), nullptr);
  click("lessonGroupCloseCancel");
  app.harness->settle(100);
  EXPECT_NE(screenModel->editor(), nullptr);
  click("lessonGroupClose");
  ASSERT_NE(shown("lessonGroupCloseConfirm"), nullptr);
  click("lessonGroupCloseConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screenModel->editor() == nullptr; }, 5000));

  // A group a school system keeps says which one and offers no members.
  {
    auto draftGroup = tenant().get(DocumentPath("lesgroepen/lg-c"), backend::Source::server).data.value();
    draftGroup["oorsprong"] = DocumentValue("eduv");
    tenant().commit(backend::WriteBatch().set(DocumentPath("lesgroepen/lg-c"), draftGroup));
  }
  screenModel->load();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return !screenModel->loading() &&
               std::any_of(screenModel->records().begin(), screenModel->records().end(),
                           [](const AdminManagedRecord& r) { return r.id == "lg-c" && r.data.contains("oorsprong"); });
      },
      10000));
  click("lessonGroup_lg-c");
  ASSERT_NE(shown("lessonGroupSynced"), nullptr);
  EXPECT_EQ(shown("lessonGroupSynced")->property("text").toString(),
            workspace->text("BEWERK_LESGROEP_DIALOG.SYNCED", {{"source", "Edu-V"}}));
  EXPECT_FALSE(shown("lessonGroupName")->isEnabled());
  EXPECT_EQ(shown("lessonGroupMember_teachers_karin", 300), nullptr);
  click("lessonGroupClose");
  ASSERT_NE(shown("lessonGroupCloseConfirm"), nullptr);
  click("lessonGroupCloseConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screenModel->editor() == nullptr; }, 5000));

  // Values the save refuses before it reads anything; nothing is written.
  const auto fresh = [](const char* id) { return AdminManagedRecord{id, {}}; };
  const auto good = [] {
    LessonGroupValues values;
    values.name = "Scheikunde";
    values.schoolYear = "2025/2026";
    values.teachers = std::vector<std::string>{"karin"};
    values.students = std::vector<std::string>{};
    return values;
  };
  AdminManagedRecord synced{"lg-b", screenModel->records()[1].data};
  synced.data["oorsprong"] = DocumentValue("somtoday");
  const struct {
    const char* label;
    AdminManagedRecord record;
    std::function<void(LessonGroupValues&)> spoil;
  } refused[] = {
      {"blank name", fresh("n1"), [](LessonGroupValues& v) { v.name = " \n "; }},
      {"long name", fresh("n2"), [](LessonGroupValues& v) { v.name = std::string(501, 'x'); }},
      {"short year", fresh("n3"), [](LessonGroupValues& v) { v.schoolYear = " 2025/26 "; }},
      {"order", fresh("n4"), [](LessonGroupValues& v) { v.order = 1'000'001; }},
      {"no teacher", fresh("n5"), [](LessonGroupValues& v) { v.teachers = std::vector<std::string>{}; }},
      {"teacher twice", fresh("n6"), [](LessonGroupValues& v) { v.teachers = std::vector<std::string>{"karin", "karin"}; }},
      {"unsafe member", fresh("n7"), [](LessonGroupValues& v) { v.students = std::vector<std::string>{"../karin"}; }},
      {"unsafe id", fresh("a/b"), [](LessonGroupValues&) {}},
      {"status", fresh("n8"), [](LessonGroupValues& v) { v.status = "archief"; }},
      {"synced name", synced, [](LessonGroupValues&) {}},
  };
  for (const auto& c : refused) {
    LessonGroupValues values = good();
    c.spoil(values);
    EXPECT_THROW(saveLessonGroup(workspace->model(), c.record, values, false), foundation::FileFailure) << c.label;
  }
  EXPECT_EQ(tenant().query(backend::Query(backend::CollectionPath("lesgroepen"))).documents.size(), 5u);

  // Its teacher leaves the school's active staff: the group keeps her and
  // stays saveable (only added members are checked), while a group that
  // would add her is refused, and so is adding more than 400 at once.
  {
    auto karin = tenant().get(DocumentPath("medewerkers/karin"), backend::Source::server).data.value();
    karin["isActive"] = DocumentValue(false);
    tenant().commit(backend::WriteBatch().set(DocumentPath("medewerkers/karin"), karin));
  }
  const auto storedGroup = [&] {
    return AdminManagedRecord{
        createdID, tenant().get(DocumentPath("lesgroepen/" + createdID), backend::Source::server).data.value()};
  };
  LessonGroupValues reorder;
  reorder.order = 7;
  reorder.teachers = std::vector<std::string>{"karin"};
  reorder.students = std::vector<std::string>{};
  EXPECT_NO_THROW(saveLessonGroup(workspace->model(), storedGroup(), reorder, false));
  EXPECT_EQ(storedGroup().data.at("order").integerValue(), std::optional<std::int64_t>(7));
  EXPECT_THROW(saveLessonGroup(workspace->model(), fresh("n9"), good(), false), foundation::FileFailure);
  LessonGroupValues crowd = reorder;
  crowd.students = std::vector<std::string>{};
  for (int i = 0; i < 401; ++i) crowd.students->push_back("leerling-" + std::to_string(i));
  EXPECT_THROW(saveLessonGroup(workspace->model(), storedGroup(), crowd, false), foundation::FileFailure);
  EXPECT_EQ(storedGroup().data.at("order").integerValue(), std::optional<std::int64_t>(7));
}

TEST_F(AccountsRoadTest, TheGroupsTableCountsStudentsPublishesMovesAndGuardsTheDeletion) {
  ASSERT_NO_FATAL_FAILURE(openAccounts());
  const auto ref = [&](const std::string& path) { return DocumentValue(DocumentReference{tenant().name(), path}); };
  backend::WriteBatch batch;
  const auto group = [&](const char* id, const char* name, const char* status, std::int64_t order) {
    batch.set(DocumentPath(std::string("groepen/") + id), {{"_fl_meta_", fixtures::recordMeta("groepen", "lokaal", status)},
                                                            {"naam", DocumentValue(name)},
                                                            {"schooljaar", DocumentValue("2025/2026")},
                                                            {"order", DocumentValue(order)},
                                                            {"school", ref("scholen/linde")}});
  };
  group("g-3b", "3B", "publish", 0);
  group("g-4a", "4A", "draft", 1);
  group("g-leeg", "Leeg", "publish", 2);
  for (const char* student : {"s1", "s2"})
    batch.set(DocumentPath(std::string("leerlingen/") + student), {{"_fl_meta_", fixtures::recordMeta("leerlingen")},
                                                                    {"naam", DocumentValue(student)},
                                                                    {"school", ref("scholen/linde")},
                                                                    {"stamgroep", ref("groepen/g-3b")}});
  tenant().commit(batch);
  const auto stored = [&](const char* path, const char* field) -> std::string {
    const auto document = tenant().get(DocumentPath(path));
    const auto* value = document.get(backend::FieldPath(field));
    if (value == nullptr) return "<none>";
    if (value->stringValue()) return *value->stringValue();
    return std::to_string(value->integerValue().value_or(-1));
  };

  workspace->select("groepen");
  ASSERT_NE(shown("groupsScreen"), nullptr);
  auto* groups = qobject_cast<GroupsScreenModel*>(workspace->screenModel());
  ASSERT_NE(groups, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !groups->loading() && groups->rowCount() == 3; }, 10000));
  const auto groupCell = [&](const char* id, int column) {
    QQuickItem* found = shown(QStringLiteral("groupCell_%1_%2").arg(id).arg(column), 5000);
    return found ? found->property("display").toString() : QStringLiteral("<none>");
  };
  EXPECT_EQ(groupCell("g-3b", 3), "2");
  EXPECT_EQ(groupCell("g-4a", 3), "0");
  EXPECT_EQ(groupCell("g-4a", 4), text("ADMIN.DRAFT"));
  app.harness->screenshot("admin-groups-table");
  // Each cell stands under its header.
  for (int column = 0; column < 6; ++column) {
    QQuickItem* header = shown(QStringLiteral("groupsHeader_%1").arg(column));
    QQuickItem* cellItem = shown(QStringLiteral("groupCell_g-3b_%1").arg(column));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(cellItem, nullptr);
    EXPECT_NEAR(cellItem->mapToScene(QPointF(0, 0)).x(), header->mapToScene(QPointF(0, 0)).x() + 8, 0.5) << column;
  }
  // By order first; a header click sorts by name, a second the other way.
  EXPECT_EQ(groups->shownIDs(), (std::vector<std::string>{"g-3b", "g-4a", "g-leeg"}));
  click("groupsHeader_1");
  click("groupsHeader_1");
  EXPECT_EQ(groups->shownIDs(), (std::vector<std::string>{"g-leeg", "g-4a", "g-3b"}));
  click("groupsHeader_0");
  EXPECT_EQ(groups->shownIDs(), (std::vector<std::string>{"g-3b", "g-4a", "g-leeg"}));
  // A click selects one group, Ctrl adds another, a plain click one again.
  ASSERT_NO_FATAL_FAILURE(app.click(shown("groupCell_g-3b_1")));
  ASSERT_NO_FATAL_FAILURE(app.click(shown("groupCell_g-4a_1"), Qt::ControlModifier));
  EXPECT_EQ(groups->selectedCount(), 2);
  EXPECT_TRUE(shown("groupCell_g-4a_1")->parentItem()->property("selected").toBool());
  ASSERT_NO_FATAL_FAILURE(app.click(shown("groupCell_g-leeg_1")));
  EXPECT_EQ(groups->selectedCount(), 1);
  EXPECT_FALSE(shown("groupCell_g-4a_1")->parentItem()->property("selected").toBool());

  const auto rightClick = [&](const char* id) {
    QQuickItem* target = shown(QStringLiteral("groupCell_%1_1").arg(id));
    ASSERT_NE(target, nullptr);
    const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(app.harness->window(), Qt::RightButton, {}, at.toPoint());
    app.harness->settle(150);
  };
  // The draft becomes visible.
  ASSERT_NO_FATAL_FAILURE(rightClick("g-4a"));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.VISIBLE"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("groepen/g-4a", "_fl_meta_.status") == "publish"; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return groupCell("g-4a", 4) == text("ADMIN.VISIBLE"); }, 10000));
  // The last group moves one place up: the two swap their orders.
  ASSERT_NO_FATAL_FAILURE(rightClick("g-leeg"));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.REORDER") + " \u2191")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("groepen/g-leeg", "order") == "1"; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("groepen/g-4a", "order") == "2"; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return groupCell("g-leeg", 0) == "1" && !workspace->model().busy(); }, 10000));

  // A group with students is not deleted, also through the Delete key.
  click("groupCell_g-3b_1");
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Delete));
  ASSERT_NE(shown("groupsDeleteMessage"), nullptr);
  click("groupsDeleteConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->modelError().contains("3B"); }, 5000))
      << workspace->modelError().toStdString();
  EXPECT_TRUE(tenant().get(DocumentPath("groepen/g-3b")).exists());
  // An empty one is, from its menu, after the question.
  ASSERT_NO_FATAL_FAILURE(rightClick("g-leeg"));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("COMMON.DELETE"))));
  ASSERT_NE(shown("groupsDeleteMessage"), nullptr);
  click("groupsDeleteConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tenant().get(DocumentPath("groepen/g-leeg")).exists(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->rowCount() == 2; }, 10000));

  // The search narrows by name; one without a match shows the empty notice.
  click("groupsSearch");
  for (const char key : std::string("4a")) QTest::keyClick(app.harness->window(), key);
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->shownIDs() == std::vector<std::string>{"g-4a"}; }, 5000));
  groups->setQuery("geen-treffer");
  ASSERT_NE(shown("groupsEmpty"), nullptr);
  groups->setQuery("");
  EXPECT_EQ(groups->rowCount(), 2);
}


TEST_F(AccountsRoadTest, TheGroupEditorCreatesAGroupAndChangesAStoredOne) {
  ASSERT_NO_FATAL_FAILURE(openAccounts());
  const auto ref = [&](const std::string& path) { return DocumentValue(DocumentReference{tenant().name(), path}); };
  backend::WriteBatch batch;
  batch.set(DocumentPath("groepen/g-5c"), {{"_fl_meta_", fixtures::recordMeta("groepen", "lokaal", "publish")},
                                           {"naam", DocumentValue("5C")},
                                           {"schooljaar", DocumentValue("2025/2026")},
                                           {"order", DocumentValue(std::int64_t{4})},
                                           {"school", ref("scholen/linde")},
                                           {"leerlingen", DocumentValue(DocumentValue::Array{ref("leerlingen/s9")})}});
  tenant().commit(batch);
  const auto field = [&](const std::string& path, const char* name) -> DocumentValue {
    const auto document = tenant().get(DocumentPath(path));
    const auto* value = document.get(backend::FieldPath(name));
    return value ? *value : DocumentValue();
  };

  workspace->select("groepen");
  ASSERT_NE(shown("groupsScreen"), nullptr);
  auto* groups = qobject_cast<GroupsScreenModel*>(workspace->screenModel());
  ASSERT_NE(groups, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !groups->loading() && groups->rowCount() == 1; }, 10000));

  // A new group: only name and school year; Save waits for both.
  click("groupsAdd");
  ASSERT_NE(shown("groupEditorSave"), nullptr);
  GroupEditorModel* editor = groups->editorModel();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isNew());
  EXPECT_EQ(editor->schoolYear(), editor->schoolYearHint());
  editor->setSchoolYear("2025/26");
  editor->setName("  6A \n");
  EXPECT_FALSE(shown("groupEditorSave")->property("enabled").toBool());
  editor->setSchoolYear("2026/2027 ");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("groupEditorSave")->property("enabled").toBool(); }, 3000));
  app.harness->screenshot("admin-groups-editor-new");
  click("groupEditorSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->rowCount() == 2 && groups->editor() == nullptr; }, 10000));
  std::string created;
  for (const auto& row : groups->rows())
    if (row.record.id != "g-5c") created = row.record.id;
  ASSERT_FALSE(created.empty());
  EXPECT_EQ(field("groepen/" + created, "naam"), DocumentValue("6A"));
  EXPECT_EQ(field("groepen/" + created, "schooljaar"), DocumentValue("2026/2027"));
  EXPECT_EQ(field("groepen/" + created, "order"), DocumentValue(std::int64_t{5}));  // after the largest
  EXPECT_EQ(field("groepen/" + created, "_fl_meta_.status"), DocumentValue("publish"));
  EXPECT_EQ(field("groepen/" + created, "school"), ref("scholen/linde"));

  // A double click edits the stored group: another order, not visible.
  {
    QQuickItem* cell = shown("groupCell_g-5c_1");
    ASSERT_NE(cell, nullptr);
    const QPointF at = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2));
    QTest::mouseDClick(app.harness->window(), Qt::LeftButton, {}, at.toPoint());
    app.harness->settle(150);
  }
  ASSERT_NE(shown("groupEditorVisible"), nullptr);
  editor = groups->editorModel();
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->isNew());
  EXPECT_EQ(editor->name(), "5C");
  EXPECT_EQ(editor->order(), 4);
  editor->setOrder(12);
  click("groupEditorVisible");
  EXPECT_FALSE(editor->published());
  app.harness->screenshot("admin-groups-editor-edit");
  click("groupEditorSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return field("groepen/g-5c", "order") == DocumentValue(std::int64_t{12}); }, 10000));
  EXPECT_EQ(field("groepen/g-5c", "_fl_meta_.status"), DocumentValue("draft"));
  // The students stay as stored.
  EXPECT_EQ(field("groepen/g-5c", "leerlingen"), DocumentValue(DocumentValue::Array{ref("leerlingen/s9")}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->editor() == nullptr && !workspace->model().busy(); }, 10000));

  // Cancel and Escape ask before dropping what was typed: Cancel in the
  // question keeps it, Discard drops it.
  click("groupsAdd");
  ASSERT_NE(shown("groupEditorCancel"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click("groupEditorName"));
  for (const char c : std::string("Weg")) QTest::keyClick(app.harness->window(), c);
  app.harness->settle(50);
  ASSERT_EQ(groups->editorModel()->name(), "Weg");
  for (const bool escape : {false, true}) {
    if (escape)
      QTest::keyClick(app.harness->window(), Qt::Key_Escape);
    else
      click("groupEditorCancel");
    ASSERT_NE(shown("unsavedChangesMessage"), nullptr) << escape;
    click("unsavedChangesCancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("unsavedChangesMessage", 0) == nullptr; }, 5000));
    ASSERT_NE(groups->editorModel(), nullptr);
    EXPECT_EQ(groups->editorModel()->name(), "Weg");
  }
  click("groupEditorCancel");
  click("unsavedChangesDiscard");
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->editor() == nullptr; }, 5000));
  EXPECT_EQ(groups->rowCount(), 2);

  // A group moved to another school meanwhile is not saved: the sheet stays
  // with what was typed and says why, and nothing is written.
  groups->editGroup("g-5c");
  ASSERT_NE(shown("groupEditorSave"), nullptr);
  groups->editorModel()->setName("5D");
  {
    backend::WriteBatch moved;
    moved.update(DocumentPath("groepen/g-5c"), {{backend::FieldPath("school"), ref("scholen/elders")}});
    tenant().commit(moved);
  }
  ASSERT_EQ(app.shown("groupEditorError"), nullptr);
  click("groupEditorSave");
  // The save has ended as the sheet shows it: the reason under the fields
  // and Save ready for another try.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QQuickItem* error = app.shown("groupEditorError");
        QQuickItem* save = app.shown("groupEditorSave");
        return error != nullptr && !error->property("text").toString().isEmpty() && save != nullptr &&
               save->isEnabled();
      },
      10000));
  ASSERT_NE(groups->editorModel(), nullptr);
  EXPECT_EQ(groups->editorModel()->name(), "5D");
  EXPECT_EQ(field("groepen/g-5c", "naam"), DocumentValue("5C"));
  click("groupEditorCancel");
  click("unsavedChangesDiscard");
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->editor() == nullptr; }, 5000));

  // Groups come from a file as well; a second import of the same file
  // finds them stored and skips them.
  const auto file = temp.path() / "groepen.csv";
  {
    std::ofstream out(file, std::ios::binary);
    out << "7B;2026/2027\n8C;2026/2027\n";
  }
  click("groupsImport");
  ASSERT_NE(shown("peopleImport"), nullptr);
  PeopleImportModel* importer = groups->importModel();
  ASSERT_NE(importer, nullptr);
  for (const char* expected : {"success", "skipped"}) {
    importer->chooseFile(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return importer->canImport(); }, 3000)) << importer->tableProblem().toStdString();
    click("peopleImportStart");
    ASSERT_NE(shown("peopleImportConfirmButton"), nullptr);
    click("peopleImportConfirmButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !importer->running() && !importer->reportText().isEmpty(); }, 10000))
        << workspace->modelError().toStdString();
    const bool first = std::string(expected) == "success";
    EXPECT_EQ(importer->reportText().toStdString(),
              workspace->texts().text("NATIVE.IMPORT_REPORT", {{"success", first ? "2" : "0"}, {"failed", "0"},
                                                               {"skipped", first ? "0" : "2"}}));
  }
  app.harness->screenshot("admin-groups-import");
  click("peopleImportClose");
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->importer() == nullptr && groups->rowCount() == 3; }, 10000));
}

}  // namespace
}  // namespace corvane::app::admin
