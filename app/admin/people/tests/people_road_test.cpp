// The employees and students screens on the window's road, offscreen, on
// the embedded backend: a board administrator opens the administration
// from the sidebar and the employees tile, sees the school's employees
// (drafts too) by last name, searches and sorts them, makes two of them
// teachers through the actions of the selection, refuses a stale change,
// and deletes one after the confirmation; on the students screen the group
// filter narrows the table, the row menu shows a student's welcome mails
// and moves a student to another group through the backend. The backend
// holds each change.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <cstdio>
#include <condition_variable>
#include <mutex>

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTest>

#include "admin/accounts/accounts_screen_model.h"
#include "admin/accounts/lesson_groups_screen_model.h"
#include "admin/accounts/groups_screen_model.h"
#include "admin/model/admin_services.h"
#include "admin/model/native_admin_model.h"
#include "admin/people/people_import_model.h"
#include "admin/people/people_operations.h"
#include "admin/people/people_screen_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "chatmodel/access_policy.h"
#include "corvane/backend/backend_error.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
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
using backend::DocumentReference;
using backend::DocumentValue;
using core::JSONValue;

class PeopleRoadTest : public ::testing::Test {
 protected:
  // `language`, when given, is the interface language chosen before.
  explicit PeopleRoadTest(std::string language = {}) : startLanguage(std::move(language)) {
    testing::addLocalModelRoutes(modelServer);
    app.chooseWorkFolder(temp.path() / "work");
  }

  backend::LocalBackend& local() { return app.local(); }
  backend::DocumentDatabase& tenant() { return local().database("lokaal"); }

  DocumentValue ref(const std::string& path) { return DocumentValue(DocumentReference{tenant().name(), path}); }
  DocumentValue refs(std::initializer_list<const char*> paths) {
    DocumentValue::Array out;
    for (const char* path : paths) out.push_back(ref(path));
    return DocumentValue(std::move(out));
  }

  // A board administrator of "lokaal"; the schools De Linde and Het Baken,
  // three employees and three students of De Linde in two groups, and one
  // employee of Het Baken only.
  void seed(const std::string& uid) {
    const JSONValue claims = JSONValue::object({{"medewerker", true}, {"badmin", true}});
    fixtures::grantClaims(local(), uid, claims);

    backend::WriteBatch batch;
    const auto meta = [](const char* schema, const char* status = "publish") {
      return fixtures::recordMeta(schema, "lokaal", status);
    };
    batch.set(DocumentPath("permissies/standaard"),
              {{"naam", DocumentValue("Standaard")},
               {"tenant", DocumentValue::fromJSON(JSONValue::parse(R"({"scholen": {"view": true}, "medewerkers": {"view": true}})"))}});
    batch.set(DocumentPath("scholen/linde"), {{"_fl_meta_", meta("scholen")},
                                              {"naam", DocumentValue("De Linde")},
                                              {"order", DocumentValue(1)},
                                              {"medewerkers", refs({"medewerkers/karin", "medewerkers/piet", "medewerkers/lot"})}});
    batch.set(DocumentPath("scholen/baken"),
              {{"_fl_meta_", meta("scholen")}, {"naam", DocumentValue("Het Baken")}, {"order", DocumentValue(2)}});
    const auto employee = [&](const char* id, const char* first, const char* last, const char* function,
                              const char* status) {
      batch.set(DocumentPath(std::string("medewerkers/") + id),
                {{"_fl_meta_", meta("medewerkers", status)},
                 {"voornaam", DocumentValue(first)},
                 {"achternaam", DocumentValue(last)},
                 {"naam", DocumentValue(std::string(first) + " " + last)},
                 {"email", DocumentValue(std::string(id) + "@linde.nl")},
                 {"functie", DocumentValue(function)},
                 {"isDocent", DocumentValue(false)},
                 {"hoofdvestiging", ref("scholen/linde")},
                 {"alleVestigingen", refs({"scholen/linde"})}});
    };
    employee("karin", "Karin", "Zwart", "Mentor", "publish");
    employee("piet", "Piet", "Aalders", "Conciërge", "publish");
    employee("lot", "Lot", "Mulder", "Stagiair", "draft");
    batch.set(DocumentPath("medewerkers/elders"), {{"_fl_meta_", meta("medewerkers")},
                                                   {"voornaam", DocumentValue("Eva")},
                                                   {"achternaam", DocumentValue("Elders")},
                                                   {"alleVestigingen", refs({"scholen/baken"})}});
    const auto group = [&](const char* id, const char* name, std::initializer_list<const char*> students) {
      batch.set(DocumentPath(std::string("groepen/") + id), {{"_fl_meta_", meta("groepen")},
                                                             {"naam", DocumentValue(name)},
                                                             {"order", DocumentValue(static_cast<std::int64_t>(name[1]))},
                                                             {"schooljaar", DocumentValue("2025/2026")},
                                                             {"school", ref("scholen/linde")},
                                                             {"leerlingen", refs(students)}});
    };
    group("g1", "1A", {"leerlingen/sam", "leerlingen/noor"});
    group("g2", "1B", {"leerlingen/ids"});
    const auto student = [&](const char* id, const char* first, const char* last, const char* number, const char* groupID) {
      batch.set(DocumentPath(std::string("leerlingen/") + id), {{"_fl_meta_", meta("leerlingen")},
                                                                {"voornaam", DocumentValue(first)},
                                                                {"achternaam", DocumentValue(last)},
                                                                {"naam", DocumentValue(std::string(first) + " " + last)},
                                                                {"leerlingnummer", DocumentValue(number)},
                                                                {"email", DocumentValue(std::string(id) + "@leerling.nl")},
                                                                {"school", ref("scholen/linde")},
                                                                {"stamgroep", ref(std::string("groepen/") + groupID)}});
    };
    student("sam", "Sam", "Berg", "1001", "g1");
    student("noor", "Noor", "Kok", "1002", "g1");
    student("ids", "Ids", "Vos", "1003", "g2");
    tenant().commit(batch);
    local().auth().signOut();
  }

  // The row of a person among the rows the table shows now, or -1.
  int rowOf(const QString& id) {
    auto* table = qobject_cast<QAbstractItemModel*>(screen->table());
    if (table == nullptr) return -1;
    const int role = table->roleNames().key("personId", -1);
    for (int row = 0; row < table->rowCount(); ++row)
      if (table->data(table->index(row, 0), role).toString() == id) return row;
    return -1;
  }
  QQuickItem* shown(const QString& name, int timeout = 15000) {
    QQuickItem* item = app.waitShown(name, timeout);
    if (item == nullptr || screen == nullptr || !name.startsWith(QStringLiteral("personCell_"))) return item;
    // The table keeps cells it no longer shows for reuse, not drawn but
    // still holding their last person and row: the cell meant is the one
    // at the person's row now.
    const int row = rowOf(name.section(QLatin1Char('_'), 1, 1));
    QQuickItem* live = testing::findItemBelow(app.harness->window()->contentItem(), [&](QQuickItem* candidate) {
      return candidate->objectName() == name && candidate->isVisible() && candidate->property("row").toInt() == row;
    });
    return live != nullptr ? live : item;
  }
  void click(const QString& name, Qt::KeyboardModifiers modifiers = {}) {
    QQuickItem* target = shown(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(app.harness->window(), Qt::LeftButton, modifiers, center.toPoint());
    app.harness->settle(100);
  }
  QQuickItem* menuEntry(const QString& label) { return app.menuEntry(label); }
  void clickItem(QQuickItem* target) {
    ASSERT_NE(target, nullptr);
    app.click(target);
    app.harness->settle(150);
  }
  void rightClick(const QString& name) {
    QQuickItem* target = shown(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(app.harness->window(), Qt::RightButton, {}, at.toPoint());
    app.harness->settle(150);
  }

  backend::DocumentData stored(const std::string& path) {
    const auto document = tenant().get(DocumentPath(path));
    return document.exists() ? *document.data : backend::DocumentData{};
  }
  QString text(const char* key) { return workspace->text(key); }
  QString cell(const char* id, int column) {
    QQuickItem* item = shown(QStringLiteral("personCell_%1_%2").arg(id).arg(column), 5000);
    return item ? item->property("display").toString() : QStringLiteral("<none>");
  }

  // GCC 12 takes the workspace's model pointer for a possible null once
  // this is inlined; the workspace always holds one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
  void open(const char* tile, const std::string& route = {}) {
    app.signIn([&](const std::string& uid) { seed(uid); });
    ASSERT_NE(shown("nav-admin"), nullptr);
    click("nav-admin");
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    workspace = AdminHub::shared().adminWorkspace();
    NativeAdminModel& model = workspace->model();
    // The application's own school and the two seeded ones.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const auto schools = model.schools();
          return std::any_of(schools.begin(), schools.end(), [](const AdminSchool& s) { return s.id == "linde"; });
        },
        10000));
    // Chosen in the toolbar's school picker, as the administrator does.
    ASSERT_NO_FATAL_FAILURE(app.choose(app.waitShown("adminSchoolPicker", 10000), "De Linde"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.schoolID() == "linde"; }, 5000));
    // The students tile is an item of the school edition's overview; the
    // route opens the same way in every edition.
    if (route.empty()) {
      ASSERT_NE(shown(tile), nullptr);
      click(tile);
    } else {
      workspace->select(QString::fromStdString(route));
    }
    ASSERT_NE(shown("peopleScreen"), nullptr);
    screen = qobject_cast<PeopleScreenModel*>(workspace->screenModel());
    ASSERT_NE(screen, nullptr);
  }
#pragma GCC diagnostic pop

  // Written by the scripted backend's handler thread; declared before the
  // application so they outlive its shutdown.
  std::mutex mutex;
  std::vector<JSONValue> moves;
  // When set, run once on the window's thread before a group move answers.
  std::function<void()> duringMove;

  UiThreadPoster poster;
  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  std::string startLanguage;
  testing::RoadApp app{temp.path(), modelServer.baseUrl(), [this](CorvaneApplication::Options& options) {
                         if (!startLanguage.empty())
                           foundation::SettingsStore(*options.settingsFile).set("native.language", JSONValue(startLanguage));
                       }};
  AdminWorkspace* workspace = nullptr;
  PeopleScreenModel* screen = nullptr;
};

// The employees and students screens in each interface language.
class PeopleLanguageRoadTest : public PeopleRoadTest, public ::testing::WithParamInterface<const char*> {
 protected:
  PeopleLanguageRoadTest() : PeopleRoadTest(GetParam()) {}
};

// At the window's minimum width the toolbar's search, group filter and
// buttons and the table lie inside the window in every language: the
// search gives up room first, then the buttons show their symbols only
// (their texts stay).
TEST_P(PeopleLanguageRoadTest, TheToolbarFitsTheWindowAtItsMinimumWidth) {
  ASSERT_NO_FATAL_FAILURE(open("adminTile_medewerkers"));
  ASSERT_EQ(app->l10n().language(), GetParam());
  QQuickItem* const window = app.harness->window()->contentItem();
  for (const char* route : {"", "leerlingen"}) {
    SCOPED_TRACE(*route == '\0' ? "employees" : route);
    if (*route != '\0') {
      workspace->select(route);
      ASSERT_TRUE(QTest::qWaitFor([&] { return shown("peopleGroupFilter", 2000) != nullptr; }, 10000));
    }
    app.harness->window()->resize(1400, 900);
    app.harness->settle(300);
    EXPECT_FALSE(shown("peopleToolbar")->property("compact").toBool());
    app.harness->window()->resize(900, 900);
    app.harness->settle(300);
    std::vector<const char*> names{"peopleSearch", "peopleAdd", "peopleImportOpen", "peopleActions", "peopleRefresh",
                                   "peopleTable"};
    if (*route != '\0') names.push_back("peopleGroupFilter");
    for (const char* name : names) {
      app.expectInside(name, window);
      app.expectInside(name, shown("peopleScreen"));
    }
    EXPECT_GE(shown("peopleSearch")->width(), 150);
    app.harness->screenshot(QStringLiteral("admin-people-900-%1-%2").arg(GetParam(), *route == '\0' ? "staff" : route));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, PeopleLanguageRoadTest, ::testing::Values("nl", "en", "de", "fr"),
                         [](const ::testing::TestParamInfo<const char*>& language) { return std::string(language.param); });

TEST_F(PeopleRoadTest, AnAdministratorSortsSearchesChangesAndDeletesEmployees) {
  ASSERT_NO_FATAL_FAILURE(open("adminTile_medewerkers"));
  EXPECT_EQ(workspace->selection(), "medewerkers");
  EXPECT_EQ(screen->kind(), PeopleKind::employees);
  // The school's three employees, the draft too, by last name; the other
  // school's employee is not there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 3 && !screen->loading(); }, 15000));
  EXPECT_EQ(screen->shownIDs(), (std::vector<std::string>{"piet", "lot", "karin"}));
  EXPECT_EQ(cell("karin", 0), "Karin");
  EXPECT_EQ(cell("karin", 3), "Mentor");
  EXPECT_EQ(cell("lot", 6), text("ADMIN.DRAFT"));
  EXPECT_EQ(cell("piet", 6), text("ADMIN.VISIBLE"));
  EXPECT_EQ(cell("piet", 8), "");  // no expiry date
  app.harness->settle(200);
  app.harness->screenshot("admin-people-employees");

  // The search finds by name or function, trimmed and in any case.
  screen->setQuery("  mentor ");
  EXPECT_EQ(screen->shownIDs(), (std::vector<std::string>{"karin"}));
  screen->setQuery("geen-treffer");
  ASSERT_NE(shown("peopleEmpty"), nullptr);
  screen->setQuery("");
  // A header click sorts by first name; a second click the other way.
  click("peopleHeader_0");
  EXPECT_EQ(screen->shownIDs(), (std::vector<std::string>{"karin", "lot", "piet"}));
  click("peopleHeader_0");
  EXPECT_EQ(screen->shownIDs(), (std::vector<std::string>{"piet", "lot", "karin"}));
  // The headers are on the Tab round; Space on one sorts as a click does.
  {
    // Looked up at each step: the header may make its titles anew.
    const auto titleFocused = [&] {
      auto* title = qobject_cast<QQuickItem*>(app.harness->find("peopleHeader_0"));
      return title != nullptr && title->hasActiveFocus();
    };
    ASSERT_NE(app.harness->find("peopleHeader_0"), nullptr);
    ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Tab));
    for (int i = 0; i < 60 && !titleFocused(); ++i) QTest::keyClick(app.harness->window(), Qt::Key_Tab);
    ASSERT_TRUE(titleFocused()) << "Tab never reached the first column's header";
    QTest::keyClick(app.harness->window(), Qt::Key_Space);
    EXPECT_EQ(screen->shownIDs(), (std::vector<std::string>{"karin", "lot", "piet"}));
    click("peopleHeader_0");
  }

  // Karin and Piet selected; the toolbar's actions make them teachers.
  click("personCell_karin_1");
  click("personCell_piet_1", Qt::ControlModifier);
  EXPECT_EQ(screen->selectedCount(), 2);
  click("peopleActions");
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.CHANGE_TEACHER_STATUS"))));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("COMMON.YES"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("medewerkers/karin").at("isDocent") == DocumentValue(true); }, 10000));
  EXPECT_EQ(stored("medewerkers/piet").at("isDocent"), DocumentValue(true));
  EXPECT_EQ(stored("medewerkers/lot").at("isDocent"), DocumentValue(false));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return workspace->modelNotice().toStdString() == workspace->model().adminText("ADMIN.UPDATE_SUCCESS"); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return cell("karin", 4).endsWith(": " + text("COMMON.YES")); }, 10000));
  EXPECT_EQ(screen->selectedCount(), 2);  // still loaded, still selected

  // Ctrl+Shift+N opens the editor of a new employee; Save waits for the
  // names, a valid address and a school.
  QTest::keyClick(app.harness->window(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_NE(shown("peopleEditorTitle"), nullptr);
  EXPECT_EQ(shown("peopleEditorTitle")->property("text").toString(), text("ADMIN.ADD_EMPLOYEE"));
  PersonEditorModel* editor = screen->editorModel();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->schoolID(), "linde");
  // Typed with blanks around the names and the address, as pasted text
  // often is: the address counts trimmed and lower-cased, and the names
  // are stored without the blanks.
  const auto typeInto = [&](const QString& name, const QString& typed) {
    ASSERT_NO_FATAL_FAILURE(click(name));
    QTest::keyClick(app.harness->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(app.harness->window(), Qt::Key_Backspace);
    for (const QChar c : typed) QTest::keyClick(app.harness->window(), c.toLatin1());
    app.harness->settle(50);
  };
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorFirstName", " Nina "));
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorLastName", "Dekker "));
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorEmail", "nina@linde"));
  EXPECT_FALSE(shown("peopleEditorSave")->property("enabled").toBool());
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorEmail", " Nina@Linde.nl "));
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorFunction", "Docent"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("peopleEditorSave")->property("enabled").toBool(); }, 3000));
  app.harness->screenshot("admin-people-editor");
  click("peopleEditorSave");
  const std::string nina = "medewerkers/" + employeeRecordKey("nina@linde.nl", "lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !stored(nina).empty(); }, 10000));
  EXPECT_EQ(stored(nina).at("email"), DocumentValue("nina@linde.nl"));
  EXPECT_EQ(stored(nina).at("voornaam"), DocumentValue("Nina"));
  EXPECT_EQ(stored(nina).at("achternaam"), DocumentValue("Dekker"));
  EXPECT_EQ(stored(nina).at("naam"), DocumentValue("Nina Dekker"));
  EXPECT_EQ(stored(nina).at("alleVestigingen"), refs({"scholen/linde"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 4 && screen->editor() == nullptr; }, 10000));

  // A double click edits the person of the row: Karin gets another function.
  {
    QQuickItem* karin = shown("personCell_karin_2");
    ASSERT_NE(karin, nullptr);
    const QPointF at = karin->mapToScene(QPointF(karin->width() / 2, karin->height() / 2));
    QTest::mouseDClick(app.harness->window(), Qt::LeftButton, {}, at.toPoint());
    app.harness->settle(150);
  }
  ASSERT_NE(shown("peopleEditorTitle"), nullptr);
  EXPECT_EQ(shown("peopleEditorTitle")->property("text").toString(), text("ADMIN.EDIT_EMPLOYEE"));
  editor = screen->editorModel();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->firstName(), "Karin");
  EXPECT_TRUE(editor->isTeacher());
  editor->setFunction("Teamleider");
  click("peopleEditorSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("medewerkers/karin").at("functie") == DocumentValue("Teamleider"); }, 10000));
  EXPECT_EQ(stored("medewerkers/karin").at("isDocent"), DocumentValue(true));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editor() == nullptr && cell("karin", 3) == "Teamleider"; }, 10000));

  // Someone else changes Lot after the table loaded her: her change is
  // refused whole, with the message, and the table reads her again.
  {
    backend::WriteBatch batch;
    batch.update(DocumentPath("medewerkers/lot"), {{backend::FieldPath("functie"), DocumentValue("Docent")}});
    tenant().commit(batch);
  }
  screen->applyAction({"lot"}, "publish", "");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->modelError().isEmpty(); }, 10000));
  EXPECT_EQ(*stored("medewerkers/lot").at("_fl_meta_").member("status"), DocumentValue("draft"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return cell("lot", 3) == "Docent"; }, 10000));
  ASSERT_NE(shown("adminMessageBar"), nullptr);
  EXPECT_FALSE(shown("adminMessageBar")->property("error").toString().isEmpty());

  // Karin's row menu sets an expiry date, a calendar month from today as
  // proposed.
  ASSERT_NO_FATAL_FAILURE(rightClick("personCell_karin_2"));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.SET_EXPIRY") + QString::fromUtf8("\u2026"))));
  ASSERT_NE(shown("peopleExpiryDate"), nullptr);
  const QString proposed = screen->proposedExpiry();
  EXPECT_EQ(shown("peopleExpiryDate")->property("text").toString(), proposed);
  EXPECT_EQ(screen->sheetNames(), "Karin Zwart");
  click("peopleExpiryApply");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto data = stored("medewerkers/karin");
        const auto found = data.find("vervaltOp");
        return found != data.end() && !found->second.isNull();
      },
      10000));
  EXPECT_EQ(stored("medewerkers/karin").at("vervaltOp"), DocumentValue(*startOfIsoDay(proposed.toStdString())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !cell("karin", 8).isEmpty(); }, 10000));

  // The Delete key asks first; cancelling keeps the employee.
  click("personCell_piet_1");
  QTest::keyClick(app.harness->window(), Qt::Key_Delete);
  ASSERT_NE(shown("peopleConfirmMessage"), nullptr);
  EXPECT_EQ(screen->confirmation(), "delete");
  EXPECT_TRUE(shown("peopleConfirmMessage")->property("text").toString().contains("1"));
  app.harness->screenshot("admin-people-delete");
  click("peopleConfirmCancel");
  EXPECT_EQ(screen->confirmation(), "");
  EXPECT_FALSE(stored("medewerkers/piet").empty());
  // Confirmed, Piet goes from the backend, the school and the table.
  QTest::keyClick(app.harness->window(), Qt::Key_Delete);
  ASSERT_NE(shown("peopleConfirmMessage"), nullptr);
  click("peopleConfirmAccept");
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("medewerkers/piet").empty(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 3; }, 10000));
  EXPECT_EQ(stored("scholen/linde").at("medewerkers"),
            refs({"medewerkers/karin", "medewerkers/lot", nina.c_str()}));
  EXPECT_EQ(screen->selectedCount(), 0);
}

TEST_F(PeopleRoadTest, StudentsNarrowByGroupShowTheirWelcomeMailsAndMoveGroups) {
  local().localFunctions().registerHandler(
      "moveStudentsToGroup", [this](const JSONValue& data, const backend::CallContext&) {
        std::lock_guard lock(mutex);
        moves.push_back(data);
        return JSONValue::object({{"results", JSONValue::array({JSONValue::object({{"success", true}})})}});
      });
  local().localFunctions().registerHandler("welkomMail", [](const JSONValue& data, const backend::CallContext&) {
    if (data.string("action") != "geschiedenisLeerling" || data.string("leerlingId") != "sam") {
      return JSONValue::object({{"mails", JSONValue::array({})}});
    }
    return JSONValue::parse(R"({"mails": [
      {"subject": "Welkom", "status": "verzonden", "createdAt": "2025-09-01T08:00:00Z"},
      {"subject": "Welkom", "status": "mislukt", "error": "adres onbekend", "createdAt": 5}]})");
  });
  ASSERT_NO_FATAL_FAILURE(open("", "leerlingen"));
  EXPECT_EQ(screen->kind(), PeopleKind::students);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 3 && !screen->loading(); }, 15000));
  EXPECT_EQ(screen->shownIDs(), (std::vector<std::string>{"sam", "noor", "ids"}));
  EXPECT_EQ(cell("sam", 0), "1001");
  EXPECT_EQ(cell("sam", 4), "1A");
  EXPECT_EQ(cell("ids", 4), "1B");
  // A student number finds the student.
  screen->setQuery("1002");
  EXPECT_EQ(screen->shownIDs(), (std::vector<std::string>{"noor"}));
  screen->setQuery("");
  screen->setGroupFilter("g1");
  EXPECT_EQ(screen->shownIDs(), (std::vector<std::string>{"sam", "noor"}));
  app.harness->settle(200);
  app.harness->screenshot("admin-people-students");
  screen->setGroupFilter("");

  // Sam's row menu shows the welcome mails the backend keeps for him.
  ASSERT_NO_FATAL_FAILURE(rightClick("personCell_sam_2"));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.VIEW_WELCOME_MAIL_HISTORY"))));
  ASSERT_NE(shown("peopleHistoryDetail_0"), nullptr);
  EXPECT_EQ(shown("peopleHistoryDetail_0")->property("text").toString(),
            QString::fromUtf8("verzonden \u00b7 2025-09-01T08:00:00Z"));
  EXPECT_EQ(screen->history().size(), 2);
  EXPECT_EQ(screen->history()[1].toMap()["detail"].toString(), QString::fromUtf8("mislukt \u00b7 adres onbekend"));
  click("peopleHistoryClose");
  EXPECT_FALSE(screen->historyOpen());

  // Ids's row menu moves him to 1A through the backend.
  ASSERT_NO_FATAL_FAILURE(rightClick("personCell_ids_2"));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.GROUP_MOVE.TITLE"))));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry("1A")));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        std::lock_guard lock(mutex);
        return !moves.empty();
      },
      10000));
  std::lock_guard lock(mutex);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].string("sourceGroupId"), std::optional<std::string>("g2"));
  EXPECT_EQ(moves[0].string("targetGroupId"), std::optional<std::string>("g1"));
  EXPECT_EQ(*moves[0].member("studentIds"), JSONValue(std::vector<std::string>{"ids"}));
  EXPECT_EQ(moves[0].string("tenant"), std::optional<std::string>("lokaal"));
}


TEST_F(PeopleRoadTest, AnEmployeesFileIsCheckedRowByRowThenImportedWithItsReport) {
  ASSERT_NO_FATAL_FAILURE(open("adminTile_medewerkers"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 3 && !screen->loading(); }, 15000));
  // Under the key of one row lies a record of another environment.
  {
    backend::WriteBatch batch;
    batch.set(DocumentPath("medewerkers/" + employeeRecordKey("vreemd@linde.nl", "lokaal")),
              {{"_fl_meta_", fixtures::recordMeta("medewerkers", "elders")}, {"naam", DocumentValue("Vreemd")}});
    tenant().commit(batch);
  }
  const auto write = [&](const char* name, const std::string& text) {
    const auto path = temp.path() / name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
  };

  click("peopleImportOpen");
  ASSERT_NE(shown("peopleImport"), nullptr);
  PeopleImportModel* importer = screen->importModel();
  ASSERT_NE(importer, nullptr);
  EXPECT_EQ(shown("peopleImportTarget")->property("text").toString(), "De Linde");

  // Row 2 opens a quote it never closes: read as written, the rows under it
  // would end up in its last cell. The file is refused, naming that line.
  importer->chooseFile(write("medewerkers.csv",
                             "Anna;de;Wit;anna@linde.nl;ja;Mentor\n"
                             "Bram;;Kaal;bram@linde.nl;ja;\"Docent wiskunde\n"
                             "Cees;;Smit;cees@linde.nl;nee;Conciërge\n"));
  ASSERT_NE(shown("peopleImportError"), nullptr);
  EXPECT_EQ(shown("peopleImportError")->property("text").toString().toStdString(),
            workspace->texts().text("NATIVE.CSV_REFUSED.UNCLOSED_QUOTE", {{"line", "2"}}));
  EXPECT_FALSE(importer->canImport());
  EXPECT_TRUE(importer->rowLines().isEmpty());

  // A header row and a row without a valid address: each refused row is
  // named with its reason and nothing can be imported.
  importer->chooseFile(write("medewerkers.csv",
                             "Voornaam;Tussenvoegsel;Achternaam;E-mail;Docent;Functie\n"
                             "Anna;de;Wit;anna@linde.nl;ja;Mentor\n"
                             "Bram;;Kaal;bram@linde;nee;Conciërge\n"));
  ASSERT_NE(shown("peopleImportProblem"), nullptr);
  const QString rowLine = QString::fromStdString(workspace->texts().text(
      "ADMIN.IMPORT_ROW.LINE", {{"row", "3"}, {"reason", workspace->texts().text("ADMIN.IMPORT_ROW.EMAIL")}}));
  const QString headerLine = QString::fromStdString(workspace->texts().text(
      "ADMIN.IMPORT_ROW.LINE", {{"row", "1"}, {"reason", workspace->texts().text("ADMIN.IMPORT_ROW.EMAIL")}}));
  EXPECT_TRUE(shown("peopleImportProblem")->property("text").toString().contains(rowLine));
  EXPECT_TRUE(shown("peopleImportProblem")->property("text").toString().contains(headerLine));
  EXPECT_FALSE(shown("peopleImportStart")->property("enabled").toBool());
  // The file has column headers: the first row is no longer checked, and
  // the rows are counted from the first one under the headers.
  click("peopleImportNoHeader");
  EXPECT_FALSE(importer->noHeader());
  const QString dataRowLine = QString::fromStdString(workspace->texts().text(
      "ADMIN.IMPORT_ROW.LINE", {{"row", "2"}, {"reason", workspace->texts().text("ADMIN.IMPORT_ROW.EMAIL")}}));
  EXPECT_EQ(importer->tableProblem(),
            QString::fromStdString(workspace->texts().text("NATIVE.IMPORT_INVALID")) + "\n" + dataRowLine);
  app.harness->screenshot("admin-people-import-refused");

  // The corrected file: three employees, one of them under another
  // environment's record.
  importer->chooseFile(write("medewerkers.csv",
                             "Voornaam;Tussenvoegsel;Achternaam;E-mail;Docent;Functie\n"
                             "Anna;de;Wit;anna@linde.nl;ja;Mentor\n"
                             "Vera;;Vreemd;vreemd@linde.nl;nee;Stagiair\n"
                             "Bram;;Kaal;Bram@Linde.nl;nee;Conciërge\n"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return importer->canImport(); }, 3000)) << importer->tableProblem().toStdString();
  EXPECT_EQ(importer->rowLines().size(), 3);
  click("peopleImportStart");
  ASSERT_NE(shown("peopleImportConfirmText"), nullptr);
  EXPECT_EQ(shown("peopleImportConfirmText")->property("text").toString(), "De Linde\n3");
  click("peopleImportConfirmButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !importer->running() && !importer->reportText().isEmpty(); }, 20000))
      << workspace->modelError().toStdString();
  EXPECT_EQ(importer->reportText().toStdString(),
            workspace->texts().text("NATIVE.IMPORT_REPORT", {{"success", "2"}, {"failed", "1"}, {"skipped", "0"}}));
  const QString failed = QString::fromStdString(workspace->texts().text(
      "ADMIN.IMPORT_ROW.LINE", {{"row", "2"}, {"reason", workspace->texts().text("ADMIN.IMPORT_ROW.FOREIGN")}}));
  ASSERT_NE(shown("peopleImportFailures"), nullptr);
  EXPECT_TRUE(shown("peopleImportFailures")->property("text").toString().contains(failed))
      << shown("peopleImportFailures")->property("text").toString().toStdString();
  app.harness->settle(200);
  app.harness->screenshot("admin-people-import-report");

  // What was written, and what was left alone.
  const auto anna = stored("medewerkers/" + employeeRecordKey("anna@linde.nl", "lokaal"));
  ASSERT_FALSE(anna.empty());
  EXPECT_EQ(anna.at("naam"), DocumentValue("Anna de Wit"));
  EXPECT_EQ(anna.at("isDocent"), DocumentValue(true));
  EXPECT_EQ(anna.at("alleVestigingen"), refs({"scholen/linde"}));
  EXPECT_EQ(stored("medewerkers/" + employeeRecordKey("bram@linde.nl", "lokaal")).at("email"),
            DocumentValue("bram@linde.nl"));
  EXPECT_EQ(stored("medewerkers/" + employeeRecordKey("vreemd@linde.nl", "lokaal")).at("naam"), DocumentValue("Vreemd"));
  // Closing the import shows the table read again with the new employees.
  click("peopleImportClose");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->importer() == nullptr && screen->rowCount() == 5; }, 10000));
}


TEST_F(PeopleRoadTest, AStudentsFileJoinsTheChosenGroupAndStoredStudentsMoveThroughTheBackend) {
  const std::string lisa = studentRecordKey("lisa@leerling.nl", "", "lokaal");
  const std::string bas = studentRecordKey("bas@leerling.nl", "", "lokaal");
  local().localFunctions().registerHandler(
      "moveStudentsToGroup", [this, bas](const JSONValue& data, const backend::CallContext&) {
        if (duringMove) {
          const auto once = std::exchange(duringMove, nullptr);
          if (QThread::currentThread() == qApp->thread()) {
            once();
          } else {
            QMetaObject::invokeMethod(qApp, once, Qt::BlockingQueuedConnection);
          }
        }
        std::lock_guard lock(mutex);
        moves.push_back(data);
        const bool refused = data.member("studentIds")->arrayValue()->front() == JSONValue(bas);
        return JSONValue::object({{"results", JSONValue::array({refused ? JSONValue::object({{"success", false}, {"error", "membership"}})
                                                                         : JSONValue::object({{"success", true}})})}});
      });
  ASSERT_NO_FATAL_FAILURE(open("", "leerlingen"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 3 && !screen->loading(); }, 15000));
  {
    // Two stored students of group 1A, found by their addresses.
    backend::WriteBatch batch;
    for (const auto& id : {lisa, bas})
      batch.set(DocumentPath("leerlingen/" + id), {{"_fl_meta_", fixtures::recordMeta("leerlingen")},
                                                   {"naam", DocumentValue("Oud")},
                                                   {"school", ref("scholen/linde")},
                                                   {"stamgroep", ref("groepen/g1")}});
    tenant().commit(batch);
  }
  click("peopleImportOpen");
  QQuickItem* groupChoice = shown("peopleImportGroup");
  ASSERT_NE(groupChoice, nullptr);
  PeopleImportModel* importer = screen->importModel();
  ASSERT_NE(importer, nullptr);
  // The school's two published groups, once read, to choose from.
  ASSERT_TRUE(QTest::qWaitFor([&] { return groupChoice->property("count").toInt() == 2; }, 10000));
  importer->setGroupID("g2");
  const auto path = temp.path() / "leerlingen.csv";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const std::string text = "2001,Mila,,Jansen,\n1004,Lisa,van,Berg,lisa@leerling.nl\n1005,Bas,,Smit,bas@leerling.nl\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  importer->chooseFile(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return importer->canImport(); }, 3000)) << importer->tableProblem().toStdString();
  click("peopleImportStart");
  ASSERT_NE(shown("peopleImportConfirmButton"), nullptr);
  click("peopleImportConfirmButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !importer->running() && !importer->reportText().isEmpty(); }, 20000))
      << workspace->modelError().toStdString();
  EXPECT_EQ(importer->reportText().toStdString(),
            workspace->texts().text("NATIVE.IMPORT_REPORT", {{"success", "2"}, {"failed", "1"}, {"skipped", "0"}}));
  const std::string refusal = foundation::L10n::localized("ADMIN.GROUP_MOVE.MEMBERSHIP");
  EXPECT_EQ(importer->failureLines(),
            QStringList{QString::fromStdString(workspace->texts().text("ADMIN.IMPORT_ROW.LINE", {{"row", "3"}, {"reason", refusal}}))});
  app.harness->settle(200);
  app.harness->screenshot("admin-people-import-students");
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(*moves[0].member("studentIds"), JSONValue(std::vector<std::string>{lisa}));
    EXPECT_EQ(*moves[0].member("sourceGroupId"), JSONValue("g1"));
    EXPECT_EQ(*moves[0].member("targetGroupId"), JSONValue("g2"));
  }
  const std::string mila = studentRecordKey("system__gen", "2001", "lokaal");
  EXPECT_EQ(stored("leerlingen/" + mila).at("email"), DocumentValue("system__gen"));
  EXPECT_EQ(stored("leerlingen/" + mila).at("stamgroep"), ref("groepen/g2"));
  EXPECT_EQ(stored("leerlingen/" + lisa).at("naam"), DocumentValue("Lisa van Berg"));
  EXPECT_EQ(stored("leerlingen/" + bas).at("naam"), DocumentValue("Oud"));  // nothing of a refused row
  EXPECT_EQ(stored("groepen/g2").at("leerlingen"),
            refs({"leerlingen/ids", ("leerlingen/" + mila).c_str(), ("leerlingen/" + lisa).c_str()}));

  // A stop while a row waits for the backend: the run ends at that row, the
  // next is not begun, and the screen says the import was stopped.
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const std::string text = "1005,Bas,,Smit,bas@leerling.nl\n2002,Noor,,Vis,\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  importer->chooseFile(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return importer->canImport(); }, 3000)) << importer->tableProblem().toStdString();
  bool stopShown = false;
  bool closeShown = true;
  duringMove = [&] {
    app.harness->settle(100);
    stopShown = shown("peopleImportStop") != nullptr;
    closeShown = shown("peopleImportClose") != nullptr;
    if (stopShown) click("peopleImportStop");
  };
  click("peopleImportStart");
  ASSERT_NE(shown("peopleImportConfirmButton"), nullptr);
  click("peopleImportConfirmButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !importer->running(); }, 15000));
  EXPECT_TRUE(stopShown);
  EXPECT_TRUE(closeShown);  // Close stays there while it runs
  EXPECT_EQ(importer->error().toStdString(), workspace->texts().text("ADMIN.IMPORT_STOPPED"));
  EXPECT_TRUE(importer->reportText().isEmpty());
  EXPECT_EQ(workspace->model().importCompleted(), 1);
  EXPECT_FALSE(tenant().get(DocumentPath("leerlingen/" + studentRecordKey("system__gen", "2002", "lokaal"))).exists());
  ASSERT_NE(shown("peopleImportError"), nullptr);
  app.harness->screenshot("admin-people-import-stopped");

  // Close while a row waits for the backend: the sheet goes at once, the
  // run ends at that row and the table reads again.
  QPointer<PeopleImportModel> running = importer;
  bool goneAtOnce = false;
  duringMove = [&] {
    app.harness->settle(100);
    click("peopleImportClose");
    goneAtOnce = screen->importer() == nullptr && app.shown("peopleImport") == nullptr;
  };
  click("peopleImportStart");
  ASSERT_NE(shown("peopleImportConfirmButton"), nullptr);
  click("peopleImportConfirmButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return running.isNull(); }, 15000))
      << "close asked: " << (duringMove == nullptr) << ", gone at once: " << goneAtOnce
      << ", running: " << (running ? running->isRunning() : false);
  EXPECT_TRUE(goneAtOnce);
  EXPECT_FALSE(tenant().get(DocumentPath("leerlingen/" + studentRecordKey("system__gen", "2002", "lokaal"))).exists());
  EXPECT_FALSE(workspace->model().busy());
}

// An employee's editor opened after a refused change shows no message of
// it; its teacher toggle is named for the edition; a stored employee's
// welcome mail goes out from it, while the model is busy the form, Save
// and another send wait with the progress at the bar. The row menu's
// expiry sheet offers its presets and takes no day before today nor an
// emptied field; the departments sheet says for how many and that the
// school has none.
TEST_F(PeopleRoadTest, TheEmployeeEditorAndSheetsGuardWhatTheySave) {
  std::mutex gate;
  std::condition_variable opened;
  bool hold = false;
  std::vector<JSONValue> mails;
  local().localFunctions().registerHandler("welkomMail", [&](const JSONValue& data, const backend::CallContext&) {
    std::unique_lock lock(gate);
    mails.push_back(data);
    opened.wait(lock, [&] { return !hold; });
    return JSONValue::object({{"sent", 1}, {"skipped", 0}});
  });
  ASSERT_NO_FATAL_FAILURE(open("adminTile_medewerkers"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 3 && !screen->loading(); }, 15000));

  // A change refused as stale leaves its message on the screen.
  {
    backend::WriteBatch batch;
    batch.update(DocumentPath("medewerkers/lot"), {{backend::FieldPath("functie"), DocumentValue("Docent")}});
    tenant().commit(batch);
  }
  screen->applyAction({"lot"}, "publish", "");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->modelError().isEmpty(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return cell("lot", 3) == "Docent"; }, 10000));
  {
    QQuickItem* karin = shown("personCell_karin_2");
    ASSERT_NE(karin, nullptr);
    const QPointF at = karin->mapToScene(QPointF(karin->width() / 2, karin->height() / 2));
    QTest::mouseDClick(app.harness->window(), Qt::LeftButton, {}, at.toPoint());
    app.harness->settle(150);
  }
  ASSERT_NE(shown("peopleEditorTitle"), nullptr);
  EXPECT_TRUE(workspace->modelError().isEmpty());
  EXPECT_EQ(shown("peopleEditorErrorRow", 500), nullptr);
  const bool school = workspace->model().services().edition() == "school";
  EXPECT_EQ(shown("peopleEditorTeacher")->property("text").toString(),
            text(school ? "MEDEWERKER_FORMULIER.FORM.IS_TEACHER_LABEL_SCHOOL" : "MEDEWERKER_FORMULIER.FORM.IS_TEACHER_LABEL_OTHER"));
  QQuickItem* sheet = shown("peopleEditorFrame");
  ASSERT_NE(sheet, nullptr);
  EXPECT_GE(sheet->width(), 460);
  EXPECT_LE(sheet->width(), 520);
  EXPECT_GE(sheet->height(), 360);

  // The address with a blank after it saves as typed trimmed, yet the
  // welcome mail waits for the address as it would be sent.
  QQuickItem* welcome = shown("peopleEditorWelcome");
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(welcome->property("text").toString(), text("MEDEWERKER_FORMULIER.FORM.SEND_WELCOME_MAIL"));
  EXPECT_TRUE(welcome->property("enabled").toBool());
  ASSERT_NO_FATAL_FAILURE(click("peopleEditorEmail"));
  QTest::keyClick(app.harness->window(), Qt::Key_End);
  QTest::keyClick(app.harness->window(), Qt::Key_Space);
  app.harness->settle(50);
  EXPECT_EQ(screen->editorModel()->email(), "karin@linde.nl ");
  EXPECT_FALSE(welcome->property("enabled").toBool());
  EXPECT_TRUE(shown("peopleEditorSave")->property("enabled").toBool());
  QTest::keyClick(app.harness->window(), Qt::Key_Backspace);
  app.harness->settle(50);
  ASSERT_TRUE(welcome->property("enabled").toBool());

  // Sent while the backend holds the answer: the model is busy, so the
  // form and Save wait and the bar shows the progress.
  {
    std::lock_guard lock(gate);
    hold = true;
  }
  click("peopleEditorWelcome");
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->model().busy(); }, 5000));
  app.harness->settle(100);
  ASSERT_NE(shown("peopleEditorBusy"), nullptr);
  EXPECT_FALSE(shown("peopleEditorSave")->property("enabled").toBool());
  EXPECT_FALSE(shown("peopleEditorForm")->property("enabled").toBool());
  EXPECT_TRUE(shown("peopleEditorCancel")->property("enabled").toBool());
  app.harness->screenshot("admin-people-editor-busy");
  {
    std::lock_guard lock(gate);
    hold = false;
  }
  opened.notify_all();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->model().busy(); }, 10000));
  {
    std::lock_guard lock(gate);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].string("action"), std::optional<std::string>("stuurNaarMedewerker"));
    EXPECT_EQ(*mails[0].member("medewerkerIds"), JSONValue(std::vector<std::string>{"karin"}));
  }
  EXPECT_EQ(workspace->modelNotice().toStdString(),
            workspace->model().adminText("ADMIN.WELCOME_MAIL_SENT", {{"sent", "1"}, {"skipped", "0"}}));
  EXPECT_NE(screen->editor(), nullptr);  // the sheet stays open
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("peopleEditorSave")->property("enabled").toBool(); }, 5000));
  click("peopleEditorCancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editor() == nullptr; }, 5000));

  // The expiry sheet: its subject, presets by calendar month, no day
  // before today, and an emptied field saves nothing.
  ASSERT_NO_FATAL_FAILURE(rightClick("personCell_karin_2"));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.SET_EXPIRY") + QString::fromUtf8("\u2026"))));
  ASSERT_NE(shown("peopleExpirySubject"), nullptr);
  EXPECT_EQ(shown("peopleExpirySubject")->property("text").toString(),
            workspace->text("ADMIN.SET_EXPIRY_FOR", {{"naam", "Karin Zwart"}}));
  EXPECT_EQ(shown("peopleExpiryDate")->property("text").toString(), screen->expiryInMonths(1));
  click("peopleExpiryPreset_6");
  EXPECT_EQ(shown("peopleExpiryDate")->property("text").toString(), screen->expiryInMonths(6));
  click("peopleExpiryPreset_3");
  EXPECT_EQ(shown("peopleExpiryDate")->property("text").toString(), screen->expiryInMonths(3));
  EXPECT_EQ(shown("peopleExpiryProblem", 300), nullptr);
  app.harness->screenshot("admin-people-expiry");
  QQuickItem* field = shown("peopleExpiryDate");
  for (const char* typed : {"2000-01-01", "2031-02-30", ""}) {
    field->setProperty("text", QString::fromLatin1(typed));
    app.harness->settle(50);
    EXPECT_FALSE(shown("peopleExpiryApply")->property("enabled").toBool()) << typed;
    EXPECT_NE(shown("peopleExpiryProblem"), nullptr) << typed;
    QTest::keyClick(app.harness->window(), Qt::Key_Return);
    app.harness->settle(50);
    EXPECT_EQ(screen->sheet(), "expiry") << typed;
  }
  click("peopleExpiryPreset_2");
  EXPECT_TRUE(shown("peopleExpiryApply")->property("enabled").toBool());
  const QString chosen = screen->expiryInMonths(2);
  QTest::keyClick(app.harness->window(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto data = stored("medewerkers/karin");
        const auto found = data.find("vervaltOp");
        return found != data.end() && !found->second.isNull();
      },
      10000));
  EXPECT_EQ(stored("medewerkers/karin").at("vervaltOp"), DocumentValue(*startOfIsoDay(chosen.toStdString())));

  // The departments sheet for one employee of a school without any.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->busy() && !cell("karin", 8).isEmpty(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(rightClick("personCell_karin_2"));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ASSIGN_DEPARTMENTS.TITLE") + QString::fromUtf8("\u2026"))));
  ASSERT_NE(shown("peopleDepartmentsMessage"), nullptr);
  EXPECT_EQ(shown("peopleDepartmentsMessage")->property("text").toString(),
            workspace->text("ASSIGN_DEPARTMENTS.MULTIPLE_EMPLOYEES_MESSAGE", {{"count", "1"}}));
  ASSERT_NE(shown("peopleDepartmentsNone"), nullptr);
  EXPECT_FALSE(shown("peopleDepartmentsApply")->property("enabled").toBool());
  EXPECT_EQ(shown("peopleDepartmentsApply")->property("text").toString(), text("ASSIGN_DEPARTMENTS.SAVE"));
  click("peopleDepartmentsCancel");
  EXPECT_EQ(screen->sheet(), "");

  // Once the school has departments: none ticked at first, and B then A
  // ticked saves them in the school's order.
  {
    backend::WriteBatch batch;
    batch.update(DocumentPath("scholen/linde"),
                 {{backend::FieldPath("afdelingen"), DocumentValue(DocumentValue::Array{DocumentValue("A"), DocumentValue("B"),
                                                                                       DocumentValue("C")})}});
    tenant().commit(batch);
  }
  click("peopleRefresh");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->departments().size() == 3 && !screen->loading(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(rightClick("personCell_karin_2"));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ASSIGN_DEPARTMENTS.TITLE") + QString::fromUtf8("\u2026"))));
  ASSERT_NE(shown("peopleDepartment_B"), nullptr);
  EXPECT_EQ(shown("peopleDepartmentsNone", 300), nullptr);
  EXPECT_FALSE(shown("peopleDepartment_A")->property("checked").toBool());
  click("peopleDepartment_B");
  click("peopleDepartment_A");
  click("peopleDepartment_C");
  click("peopleDepartment_C");
  ASSERT_TRUE(shown("peopleDepartmentsApply")->property("enabled").toBool());
  app.harness->screenshot("admin-people-departments");
  click("peopleDepartmentsApply");
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("medewerkers/karin").contains("afdelingen"); }, 10000));
  EXPECT_EQ(stored("medewerkers/karin").at("afdelingen"), (DocumentValue(DocumentValue::Array{DocumentValue("A"), DocumentValue("B")})));

  // A save the backend refuses (the record became another tenant's
  // meanwhile) ends as the sheet shows it: the reason in red, what was
  // typed kept, Save ready again, and nothing written.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->busy() && screen->sheet().isEmpty(); }, 10000));
  {
    QQuickItem* karin = shown("personCell_karin_2");
    ASSERT_NE(karin, nullptr);
    const QPointF at = karin->mapToScene(QPointF(karin->width() / 2, karin->height() / 2));
    QTest::mouseDClick(app.harness->window(), Qt::LeftButton, {}, at.toPoint());
  }
  ASSERT_NE(shown("peopleEditorTitle"), nullptr);
  ASSERT_NE(screen->editorModel(), nullptr);
  ASSERT_NO_FATAL_FAILURE(click("peopleEditorFirstName"));
  QTest::keyClick(app.harness->window(), Qt::Key_End);
  QTest::keyClick(app.harness->window(), Qt::Key_A);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editorModel()->firstName() == "Karina"; }, 5000))
      << screen->editorModel()->firstName().toStdString();
  {
    backend::WriteBatch batch;
    batch.update(DocumentPath("medewerkers/karin"), {{backend::FieldPath("_fl_meta_.locale"), DocumentValue("elders")}});
    tenant().commit(batch);
  }
  ASSERT_EQ(app.shown("peopleEditorErrorRow"), nullptr);
  click("peopleEditorSave");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QQuickItem* save = app.shown("peopleEditorSave");
        return app.shown("peopleEditorErrorRow") != nullptr && save != nullptr && save->isEnabled();
      },
      10000));
  EXPECT_FALSE(workspace->modelError().isEmpty());
  EXPECT_EQ(shown("peopleEditorFirstName")->property("text").toString(), "Karina");
  EXPECT_EQ(stored("medewerkers/karin").at("voornaam"), DocumentValue("Karin"));
}

// A new student, the table not narrowed to a group, starts in the first
// group and needs a number; a stored student keeps their number, and
// choosing another group says what the save does. The welcome-mail history
// of a student without mails says so; a failed load is said in the sheet.
TEST_F(PeopleRoadTest, TheStudentEditorExplainsAMoveAndTheHistoryItsOutcome) {
  local().localFunctions().registerHandler("welkomMail", [](const JSONValue& data, const backend::CallContext&) {
    if (data.string("leerlingId") == "ids") throw backend::BackendError(backend::BackendErrorCode::unavailable, "offline");
    return JSONValue::object({{"mails", JSONValue::array({})}});
  });
  ASSERT_NO_FATAL_FAILURE(open("", "leerlingen"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 3 && !screen->loading(); }, 15000));

  click("peopleAdd");
  ASSERT_NE(shown("peopleEditorTitle"), nullptr);
  PersonEditorModel* editor = screen->editorModel();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->groupID(), "g1");
  EXPECT_EQ(shown("peopleEditorGroup")->property("currentText").toString(), "1A");
  EXPECT_TRUE(shown("peopleEditorStudentNumber")->property("enabled").toBool());
  EXPECT_EQ(shown("peopleEditorWelcome", 300), nullptr);
  const auto typeInto = [&](const QString& name, const QString& typed) {
    ASSERT_NO_FATAL_FAILURE(click(name));
    for (const QChar c : typed) QTest::keyClick(app.harness->window(), c.toLatin1());
    app.harness->settle(50);
  };
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorFirstName", "Mila"));
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorLastName", "Smit"));
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorEmail", "mila@leerling.nl"));
  EXPECT_FALSE(shown("peopleEditorSave")->property("enabled").toBool());  // no number yet
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorStudentNumber", "2001"));
  EXPECT_TRUE(shown("peopleEditorSave")->property("enabled").toBool());
  // The typed student is not dropped unasked: Escape and Cancel ask, Cancel
  // in the question keeps the editor with what was typed, Discard closes.
  for (const bool escape : {true, false}) {
    if (escape)
      QTest::keyClick(app.harness->window(), Qt::Key_Escape);
    else
      click("peopleEditorCancel");
    ASSERT_NE(shown("unsavedChangesMessage"), nullptr) << escape;
    if (escape) app.harness->screenshot("admin-people-editor-unsaved");
    click("unsavedChangesCancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("unsavedChangesMessage", 0) == nullptr; }, 5000));
    ASSERT_NE(screen->editorModel(), nullptr);
    EXPECT_EQ(screen->editorModel()->firstName(), "Mila");
  }
  QTest::keyClick(app.harness->window(), Qt::Key_Escape);
  click("unsavedChangesDiscard");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editor() == nullptr; }, 5000));

  {
    QQuickItem* sam = shown("personCell_sam_2");
    ASSERT_NE(sam, nullptr);
    const QPointF at = sam->mapToScene(QPointF(sam->width() / 2, sam->height() / 2));
    QTest::mouseDClick(app.harness->window(), Qt::LeftButton, {}, at.toPoint());
    app.harness->settle(150);
  }
  ASSERT_NE(shown("peopleEditorTitle"), nullptr);
  editor = screen->editorModel();
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(shown("peopleEditorStudentNumber")->property("enabled").toBool());
  editor->setStudentNumber("9999");
  EXPECT_EQ(editor->studentNumber(), "1001");
  EXPECT_EQ(shown("peopleEditorMoveEffect", 300), nullptr);
  // The group picker, by keyboard: the next group is 1B.
  QQuickItem* picker = shown("peopleEditorGroup");
  ASSERT_NE(picker, nullptr);
  picker->forceActiveFocus();
  QTest::keyClick(app.harness->window(), Qt::Key_Down);
  app.harness->settle(100);
  ASSERT_EQ(editor->groupID(), "g2");
  ASSERT_NE(shown("peopleEditorMoveEffect"), nullptr);
  EXPECT_EQ(shown("peopleEditorMoveEffect")->property("text").toString(),
            workspace->text("ADMIN.GROUP_MOVE.EFFECT", {{"source", "1A"}, {"target", "1B"}}));
  app.harness->screenshot("admin-people-student-move");
  QTest::keyClick(app.harness->window(), Qt::Key_Up);
  app.harness->settle(100);
  EXPECT_EQ(editor->groupID(), "g1");
  EXPECT_EQ(shown("peopleEditorMoveEffect", 300), nullptr);
  click("peopleEditorCancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editor() == nullptr; }, 5000));

  // Noor has no welcome mails; Ids's cannot be read.
  ASSERT_NO_FATAL_FAILURE(rightClick("personCell_noor_2"));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.VIEW_WELCOME_MAIL_HISTORY"))));
  ASSERT_NE(shown("peopleHistoryEmpty"), nullptr);
  EXPECT_EQ(shown("peopleHistoryEmpty")->property("text").toString(), text("ADMIN.NO_WELCOME_MAIL_HISTORY"));
  {
    // The sheet's heading.
    const QString title = workspace->text("ADMIN.WELCOME_MAIL_HISTORY_TITLE", {{"naam", "Noor Kok"}});
    EXPECT_NE(testing::findItemBelow(app.harness->window()->contentItem(),
                                     [&](QQuickItem* item) { return item->isVisible() && item->property("text").toString() == title; }),
              nullptr);
  }
  QTest::keyClick(app.harness->window(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->historyOpen(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(rightClick("personCell_ids_2"));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.VIEW_WELCOME_MAIL_HISTORY"))));
  ASSERT_NE(shown("peopleHistoryFailure"), nullptr);
  EXPECT_FALSE(screen->historyFailure().isEmpty());
  EXPECT_EQ(shown("peopleHistoryEmpty", 300), nullptr);
  EXPECT_TRUE(workspace->modelError().isEmpty());
  app.harness->screenshot("admin-people-history-failed");
  click("peopleHistoryClose");
  EXPECT_FALSE(screen->historyOpen());
}

// The tenant keeps students twelve months (its retention record, in the
// default database where the editor of the tenant saves it). A board
// administrator opens the administration from the sidebar, the students
// from the route the overview opens, and adds a student: the stored record
// ends twelve months from now, with nothing loaded or chosen by hand.
TEST_F(PeopleRoadTest, ANewStudentEndsWhenTheTenantsRetentionSays) {
  app.signIn([&](const std::string& uid) {
    backend::WriteBatch retention;
    retention.set(DocumentPath("dataRetentie/r1"),
                  {{"_fl_meta_", fixtures::recordMeta("dataRetentie")},
                   {"bewaartermijn", DocumentValue::fromJSON(JSONValue::parse(
                                         R"([{"collectie": "leerlingen", "retentie": "12"},
                                             {"collectie": "medewerkers", "retentie": 24}])"))}});
    local().database().commit(retention);
    seed(uid);
  });
  ASSERT_NE(shown("nav-admin"), nullptr);
  click("nav-admin");
  ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
  workspace = AdminHub::shared().adminWorkspace();
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->model().loaded(); }, 15000));
  EXPECT_EQ(workspace->model().retention().at("leerlingen"), "12");
  EXPECT_EQ(workspace->model().retention().at("medewerkers"), "24");
  workspace->select(QStringLiteral("leerlingen"));
  ASSERT_NE(shown("peopleScreen"), nullptr);
  screen = qobject_cast<PeopleScreenModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  click("peopleAdd");
  ASSERT_NE(shown("peopleEditorTitle"), nullptr);
  PersonEditorModel* editor = screen->editorModel();
  ASSERT_NE(editor, nullptr);
  editor->setSchoolID("linde");
  editor->setGroupID("g2");
  editor->setStudentNumber("2001");
  editor->setFirstName("Mila");
  editor->setLastName("Smit");
  editor->setEmail("mila@leerling.nl");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("peopleEditorSave")->property("enabled").toBool(); }, 3000));
  const auto before = std::chrono::system_clock::now();
  click("peopleEditorSave");
  const std::string mila = "leerlingen/" + studentRecordKey("mila@leerling.nl", "2001", "lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !stored(mila).empty(); }, 10000)) << workspace->modelError().toStdString();
  const auto expiry = stored(mila).at("vervaltOp").timestampValue();
  ASSERT_TRUE(expiry.has_value()) << "no end date stored";
  const auto expected = chatmodel::retentionEndDate(std::string_view("12"), before);
  ASSERT_TRUE(expected);
  const auto days = std::chrono::duration_cast<std::chrono::hours>(expiry->toTimePoint() - *expected).count() / 24;
  EXPECT_EQ(days, 0);
}

// A fresh installation's own account, as made: it adds a group and a
// student in the administration, gives the student a password to sign in
// on this computer, and the student signs in through the window and
// reaches the chat screens; the installation's account's password stays
// its own.
TEST_F(PeopleRoadTest, AStudentMadeInTheAdministrationSignsInOnThisComputer) {
  const std::string admin = app.signIn();
  const auto typeInto = [&](const QString& name, const QString& text) {
    QQuickItem* field = shown(name, 5000);
    ASSERT_NE(field, nullptr) << name.toStdString();
    for (int attempt = 0; attempt < 3 && !field->hasActiveFocus(); ++attempt) {
      ASSERT_NO_FATAL_FAILURE(app.click(field));
      (void)QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000);
    }
    ASSERT_TRUE(field->hasActiveFocus()) << name.toStdString();
    for (const QChar c : text) QTest::keyClick(app.harness->window(), c.toLatin1());
    app.harness->settle(50);
  };
  const auto openTile = [&](const QString& tile) {
    if (app.shown("adminOverview") == nullptr) click("adminBack");
    ASSERT_NE(shown(tile), nullptr) << tile.toStdString();
    click(tile);
  };
  ASSERT_NE(shown("nav-admin"), nullptr);
  click("nav-admin");
  ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
  workspace = AdminHub::shared().adminWorkspace();
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->model().loaded(); }, 15000));

  // The installation's own account is among the school's employees.
  ASSERT_NO_FATAL_FAILURE(openTile("adminTile_medewerkers"));
  ASSERT_NE(shown("peopleScreen"), nullptr);
  screen = qobject_cast<PeopleScreenModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading() && rowOf(QString::fromStdString(admin)) >= 0; }, 10000))
      << screen->failure().toStdString();
  screen = nullptr;

  // A group of the installation's school.
  ASSERT_NO_FATAL_FAILURE(openTile("adminTile_groepen"));
  ASSERT_NE(shown("groupsScreen"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("groupsAdd", 1000) && shown("groupsAdd")->isEnabled(); }, 10000));
  click("groupsAdd");
  ASSERT_NO_FATAL_FAILURE(typeInto("groupEditorName", "1A"));
  click("groupEditorSave");
  std::string groupID;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const auto& group : tenant().query(backend::Query(backend::CollectionPath("groepen"))).documents)
          if (const auto* name = group.get(backend::FieldPath("naam")); name && *name == DocumentValue("1A"))
            groupID = group.id();
        return !groupID.empty();
      },
      10000))
      << workspace->modelError().toStdString();

  // The student, in that group.
  ASSERT_NO_FATAL_FAILURE(openTile("adminTile_leerlingen"));
  ASSERT_NE(shown("peopleScreen"), nullptr);
  screen = qobject_cast<PeopleScreenModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading() && !screen->groups().isEmpty(); }, 10000));
  click("peopleAdd");
  ASSERT_NE(shown("peopleEditorTitle"), nullptr);
  EXPECT_EQ(app.shown("peopleEditorLocalSignIn"), nullptr) << "a new person is saved first";
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorStudentNumber", "4711"));
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorFirstName", "Mila"));
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorLastName", "Smit"));
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorEmail", "mila@leerling.nl"));
  // The home group from the list.
  ASSERT_NO_FATAL_FAILURE(app.click(shown("peopleEditorGroup")));
  app.harness->settle(150);
  QQuickItem* choice = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        choice = testing::findItemBelow(app.harness->window()->contentItem(), [](QQuickItem* item) {
          return item->isVisible() && item->inherits("QQuickItemDelegate") && item->property("text").toString() == "1A";
        });
        return choice != nullptr;
      },
      5000));
  ASSERT_NO_FATAL_FAILURE(app.click(choice));
  app.harness->settle(150);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editorModel() && screen->editorModel()->valid(); }, 3000))
      << screen->editorModel()->groupID().toStdString();
  click("peopleEditorSave");
  const std::string mila = studentRecordKey("mila@leerling.nl", "4711", "lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !stored("leerlingen/" + mila).empty() && screen->editor() == nullptr; }, 10000))
      << workspace->modelError().toStdString();

  // Opened again: the password to sign in with.
  ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(QString::fromStdString(mila)) >= 0; }, 10000));
  {
    QQuickItem* cellItem = shown(QString::fromStdString("personCell_" + mila + "_1"));
    ASSERT_NE(cellItem, nullptr);
    const QPointF at = cellItem->mapToScene(QPointF(cellItem->width() / 2, cellItem->height() / 2));
    QTest::mouseDClick(app.harness->window(), Qt::LeftButton, {}, at.toPoint());
    app.harness->settle(150);
  }
  ASSERT_NE(shown("peopleEditorLocalSignIn"), nullptr);
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorPassword", "kort"));
  EXPECT_FALSE(shown("peopleEditorSetPassword")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorPassword", "-maar-nu-lang"));
  ASSERT_TRUE(shown("peopleEditorSetPassword")->isEnabled());
  app.harness->screenshot("people-local-password");
  click("peopleEditorSetPassword");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return workspace->modelNotice().toStdString() == workspace->model().adminText("ADMIN.LOCAL_SIGN_IN.SAVED"); },
      10000))
      << workspace->modelError().toStdString();
  EXPECT_EQ(shown("peopleEditorPassword")->property("text").toString(), QString()) << "the typed password is gone";
  EXPECT_EQ(stored("leerlingen/" + mila).at("heeftAccount"), DocumentValue(true));
  click("peopleEditorCancel");

  // The student signs in through the window and reaches the chat screens.
  auto* session = app->sessionHost()->sessionModel();
  session->signOut();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens() == nullptr; }, 10000));
  session->signIn("mila@leerling.nl", "kort-maar-nu-lang", "lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens() != nullptr; }, 20000))
      << session->errorMessage().toStdString();
  EXPECT_TRUE(session->errorMessage().isEmpty()) << session->errorMessage().toStdString();
  EXPECT_NE(app.waitShown("startComposer"), nullptr);
  EXPECT_EQ(app.shown("nav-admin"), nullptr) << "a student has no administration";
  app.harness->screenshot("people-student-signed-in");
}

// Five hundred people of De Linde (300 employees, 200 students in four
// groups, each with a login account): the employees table loads them all
// and sorts, the students, accounts and groups tables load, a status change
// of three selected rows is visible after the reload, an employee and a
// student editor save, and a stale change is refused with its message while
// the typed search stays.
TEST_F(PeopleRoadTest, FiveHundredSeededPeopleLoadSortAndTakeABulkAction) {
  ASSERT_NO_FATAL_FAILURE(open("adminTile_medewerkers"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 3 && !screen->loading(); }, 15000));
  const auto number = [](const char* prefix, int i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%03d", prefix, i);
    return std::string(buffer);
  };
  // Beside the three seeded employees and students: 297 employees whose
  // first names run the other way of their last names, 197 students in the
  // groups 2A and 2B, and an account for each of the 500.
  std::vector<std::pair<std::string, std::string>> accounts{{"karin@linde.nl", "Karin Zwart"},
                                                            {"piet@linde.nl", "Piet Aalders"},
                                                            {"lot@linde.nl", "Lot Mulder"},
                                                            {"sam@leerling.nl", "Sam Berg"},
                                                            {"noor@leerling.nl", "Noor Kok"},
                                                            {"ids@leerling.nl", "Ids Vos"}};
  {
    backend::WriteBatch batch;
    for (int i = 0; i < 297; ++i) {
      const std::string id = number("e", i);
      const std::string first = number("Voornaam", 296 - i);
      const std::string last = number("Achternaam", i);
      batch.set(DocumentPath("medewerkers/" + id), {{"_fl_meta_", fixtures::recordMeta("medewerkers", "lokaal", "publish")},
                                                    {"voornaam", DocumentValue(first)},
                                                    {"achternaam", DocumentValue(last)},
                                                    {"naam", DocumentValue(first + " " + last)},
                                                    {"email", DocumentValue(id + "@linde.nl")},
                                                    {"functie", DocumentValue("Docent")},
                                                    {"isDocent", DocumentValue(true)},
                                                    {"hoofdvestiging", ref("scholen/linde")},
                                                    {"alleVestigingen", refs({"scholen/linde"})}});
      accounts.emplace_back(id + "@linde.nl", first + " " + last);
    }
    tenant().commit(batch);
  }
  {
    backend::WriteBatch batch;
    for (const auto& [id, name] : {std::pair{"g3", "2A"}, std::pair{"g4", "2B"}})
      batch.set(DocumentPath(std::string("groepen/") + id), {{"_fl_meta_", fixtures::recordMeta("groepen")},
                                                             {"naam", DocumentValue(name)},
                                                             {"order", DocumentValue(static_cast<std::int64_t>(name[1]))},
                                                             {"schooljaar", DocumentValue("2025/2026")},
                                                             {"school", ref("scholen/linde")}});
    for (int i = 0; i < 197; ++i) {
      const std::string id = number("s", i);
      const std::string first = number("Leerling", i);
      batch.set(DocumentPath("leerlingen/" + id), {{"_fl_meta_", fixtures::recordMeta("leerlingen")},
                                                   {"voornaam", DocumentValue(first)},
                                                   {"achternaam", DocumentValue("Student")},
                                                   {"naam", DocumentValue(first + " Student")},
                                                   {"leerlingnummer", DocumentValue(std::to_string(2000 + i))},
                                                   {"email", DocumentValue(id + "@leerling.nl")},
                                                   {"school", ref("scholen/linde")},
                                                   {"stamgroep", ref(i % 2 ? "groepen/g4" : "groepen/g3")}});
      accounts.emplace_back(id + "@leerling.nl", first + " Student");
    }
    tenant().commit(batch);
  }
  for (std::size_t from = 0; from < accounts.size(); from += 250) {
    backend::WriteBatch batch;
    for (std::size_t i = from; i < std::min(accounts.size(), from + 250); ++i)
      batch.set(DocumentPath("accounts/" + number("u", static_cast<int>(i))),
                {{"email", DocumentValue(accounts[i].first)},
                 {"displayName", DocumentValue(accounts[i].second)},
                 {"enabled", DocumentValue("Yes")},
                 {"isAnoniem", DocumentValue(false)},
                 {"laatsteInlog", DocumentValue(backend::Timestamp{1'700'000'000 + static_cast<std::int64_t>(i), 0})},
                 {"_fl_meta_", DocumentValue(DocumentValue::Map{{"locale", DocumentValue("lokaal")}})}});
    local().database().commit(batch);
  }
  ASSERT_EQ(accounts.size(), 500u);

  // The refresh reads all 300 employees, by last name.
  click("peopleRefresh");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 300 && !screen->loading(); }, 30000))
      << screen->rowCount() << " " << screen->failure().toStdString();
  auto ids = screen->shownIDs();
  EXPECT_EQ(ids.front(), "piet");
  EXPECT_EQ(ids[1], "e000");
  EXPECT_EQ(ids.back(), "karin");
  EXPECT_EQ(cell("e000", 0), "Voornaam296");
  app.harness->settle(200);
  app.harness->screenshot("admin-participants-employees");
  // By first name, then the other way.
  click("peopleHeader_0");
  ids = screen->shownIDs();
  EXPECT_EQ((std::vector<std::string>(ids.begin(), ids.begin() + 4)),
            (std::vector<std::string>{"karin", "lot", "piet", "e296"}));
  EXPECT_EQ(ids.back(), "e000");
  click("peopleHeader_0");
  ids = screen->shownIDs();
  EXPECT_EQ(ids.front(), "e000");
  EXPECT_EQ(ids.back(), "karin");
  click("peopleHeader_0");
  ASSERT_EQ(screen->shownIDs()[3], "e296");
  app.harness->settle(200);
  app.harness->screenshot("admin-participants-sorted");

  // Three selected rows become drafts through the toolbar's actions; the
  // table read again shows it, the row after them is left alone.
  click("personCell_e296_1");
  click("personCell_e295_1", Qt::ControlModifier);
  click("personCell_e294_1", Qt::ControlModifier);
  EXPECT_EQ(screen->selectedCount(), 3);
  click("peopleActions");
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.STATUS"))));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.DRAFT"))));
  const auto status = [&](const std::string& path) {
    const auto data = stored(path);
    const auto found = data.find("_fl_meta_");
    return found == data.end() ? DocumentValue() : *found->second.member("status");
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return status("medewerkers/e294") == DocumentValue("draft"); }, 15000));
  EXPECT_EQ(status("medewerkers/e296"), DocumentValue("draft"));
  EXPECT_EQ(status("medewerkers/e295"), DocumentValue("draft"));
  EXPECT_EQ(status("medewerkers/e293"), DocumentValue("publish"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading() && cell("e294", 6) == text("ADMIN.DRAFT"); }, 15000));
  EXPECT_EQ(cell("e296", 6), text("ADMIN.DRAFT"));
  EXPECT_EQ(cell("e293", 6), text("ADMIN.VISIBLE"));
  EXPECT_EQ(screen->rowCount(), 300);
  app.harness->settle(200);
  app.harness->screenshot("admin-participants-bulk");

  // An employee's editor saves a new function.
  screen->editPerson("e010");
  ASSERT_NE(shown("peopleEditorTitle"), nullptr);
  PersonEditorModel* editor = screen->editorModel();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->firstName(), "Voornaam286");
  editor->setFunction("Teamleider");
  click("peopleEditorSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("medewerkers/e010").at("functie") == DocumentValue("Teamleider"); }, 10000));
  // The table reads again after the save and keeps its rows meanwhile (so
  // loading() stays false): the wait is for that read to show the saved
  // function, or it could read the change made elsewhere below and find
  // nothing to refuse.
  const auto tableFunction = [&](const QString& id) {
    auto* table = qobject_cast<QAbstractItemModel*>(screen->table());
    const int row = rowOf(id);
    return table != nullptr && row >= 0 ? table->data(table->index(row, 3)).toString() : QStringLiteral("<none>");
  };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return screen->editor() == nullptr && tableFunction("e010") == "Teamleider" && !screen->busy(); }, 10000))
      << tableFunction("e010").toStdString();
  EXPECT_EQ(screen->rowCount(), 300);

  // Someone else changes e293 after the table loaded it: with the search
  // typed, its status change is refused whole, with the message, and the
  // search stays as typed. The table scrolled far down first, the search
  // shows its first match in view.
  QQuickItem* peopleTable = shown("peopleTable");
  ASSERT_NE(peopleTable, nullptr);
  peopleTable->setProperty("contentY", 4000.0);
  app.harness->settle(200);
  ASSERT_GT(peopleTable->property("contentY").toDouble(), 1000.0);
  click("peopleSearch");
  for (const char key : std::string("Voornaam")) QTest::keyClick(app.harness->window(), key);
  app.harness->settle(200);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 297; }, 5000)) << screen->rowCount();
  {
    const QString first = QString::fromStdString(screen->shownIDs().front());
    QQuickItem* firstCell = shown(QStringLiteral("personCell_%1_1").arg(first), 5000);
    ASSERT_NE(firstCell, nullptr) << first.toStdString();
    const QPointF at = firstCell->mapToItem(peopleTable, QPointF(0, 0));
    EXPECT_GE(at.y(), 0.0);
    EXPECT_LE(at.y() + firstCell->height(), peopleTable->height());
  }
  for (const char key : std::string("00")) QTest::keyClick(app.harness->window(), key);
  app.harness->settle(200);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowCount() == 10; }, 5000)) << screen->rowCount();
  {
    backend::WriteBatch batch;
    batch.update(DocumentPath("medewerkers/e293"), {{backend::FieldPath("functie"), DocumentValue("Mentor")}});
    tenant().commit(batch);
  }
  click("personCell_e293_1");
  ASSERT_TRUE(screen->isSelected("e293"));
  EXPECT_EQ(screen->selectedCount(), 1);
  click("peopleActions");
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.STATUS"))));
  ASSERT_NO_FATAL_FAILURE(clickItem(menuEntry(text("ADMIN.DRAFT"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->modelError().isEmpty(); }, 10000));
  EXPECT_EQ(status("medewerkers/e293"), DocumentValue("publish"));
  EXPECT_EQ(stored("medewerkers/e293").at("functie"), DocumentValue("Mentor"));
  ASSERT_NE(shown("adminMessageBar"), nullptr);
  EXPECT_FALSE(shown("adminMessageBar")->property("error").toString().isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading() && cell("e293", 3) == "Mentor"; }, 10000));
  EXPECT_EQ(screen->query(), "Voornaam00");
  EXPECT_EQ(shown("peopleSearch")->property("text").toString(), "Voornaam00");
  EXPECT_EQ(screen->rowCount(), 10);
  app.harness->settle(200);
  app.harness->screenshot("admin-participants-refused");

  // The students, from the overview: all 200, and a student's editor saves
  // a new first name.
  click("adminBack");
  ASSERT_NE(shown("adminTile_accounts"), nullptr);
  workspace->select("leerlingen");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        screen = qobject_cast<PeopleScreenModel*>(workspace->screenModel());
        return screen != nullptr && screen->kind() == PeopleKind::students && screen->rowCount() == 200 &&
               !screen->loading();
      },
      30000));
  EXPECT_EQ(cell("sam", 0), "1001");
  screen->editPerson("s007");
  ASSERT_NE(shown("peopleEditorTitle"), nullptr);
  editor = screen->editorModel();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->groupID(), "g4");
  editor->setFirstName("Fenna");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("peopleEditorSave")->property("enabled").toBool(); }, 3000));
  click("peopleEditorSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored("leerlingen/s007").at("naam") == DocumentValue("Fenna Student"); }, 10000))
      << workspace->modelError().toStdString();
  EXPECT_EQ(stored("leerlingen/s007").at("stamgroep"), ref("groepen/g4"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editor() == nullptr && screen->rowCount() == 200; }, 10000));

  // The accounts of the published people: all 500 but those of Lot and of
  // the three made drafts above, the most recent sign-in first.
  click("adminBack");
  click("adminTile_accounts");
  ASSERT_NE(shown("accountsScreen"), nullptr);
  auto* accountsScreen = qobject_cast<AccountsScreenModel*>(workspace->screenModel());
  ASSERT_NE(accountsScreen, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !accountsScreen->loading() && accountsScreen->rowCount() == 496; }, 30000))
      << accountsScreen->rowCount();
  ASSERT_NE(shown("accountCell_u499_0"), nullptr);
  EXPECT_EQ(shown("accountCell_u499_0")->property("display").toString(), "Leerling196 Student");
  app.harness->settle(200);
  app.harness->screenshot("admin-participants-accounts");

  // The four groups, each with its students counted.
  click("adminBack");
  workspace->select("groepen");
  ASSERT_NE(shown("groupsScreen"), nullptr);
  auto* groups = qobject_cast<GroupsScreenModel*>(workspace->screenModel());
  ASSERT_NE(groups, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !groups->loading() && groups->rowCount() == 4; }, 15000)) << groups->rowCount();
  ASSERT_NE(shown("groupCell_g3_3"), nullptr);
  EXPECT_EQ(shown("groupCell_g3_3")->property("display").toString(), "99");
  EXPECT_EQ(shown("groupCell_g4_3")->property("display").toString(), "98");
  app.harness->settle(200);
  app.harness->screenshot("admin-participants-groups");
}

}  // namespace
}  // namespace corvane::app::admin

namespace corvane::app::admin {
namespace {

// A teacher the administrator made and let sign in on this computer, who is
// no administrator, opens their own lesson groups from the window: they see
// the groups they teach in (and may not change one made by another) and not
// the others; they make a group, with themselves as its teacher, and change
// it. The backend holds each change.
TEST_F(PeopleRoadTest, ATeacherMadeInTheAdministrationManagesTheirOwnLessonGroups) {
  const std::string admin = app.signIn();
  const auto typeInto = [&](const QString& name, const QString& text) {
    QQuickItem* field = shown(name, 5000);
    ASSERT_NE(field, nullptr) << name.toStdString();
    for (int attempt = 0; attempt < 3 && !field->hasActiveFocus(); ++attempt) {
      ASSERT_NO_FATAL_FAILURE(app.click(field));
      (void)QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000);
    }
    ASSERT_TRUE(field->hasActiveFocus()) << name.toStdString();
    for (const QChar c : text) QTest::keyClick(app.harness->window(), c.toLatin1());
    app.harness->settle(50);
  };
  ASSERT_NE(shown("nav-admin"), nullptr);
  click("nav-admin");
  ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
  workspace = AdminHub::shared().adminWorkspace();
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->model().loaded(); }, 15000));
  EXPECT_FALSE(workspace->ownLessonGroups()) << "an administrator administers";

  // The teacher, made in the employees screen.
  ASSERT_NE(shown("adminTile_medewerkers"), nullptr);
  click("adminTile_medewerkers");
  ASSERT_NE(shown("peopleScreen"), nullptr);
  screen = qobject_cast<PeopleScreenModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading(); }, 10000)) << screen->failure().toStdString();
  click("peopleAdd");
  ASSERT_NE(shown("peopleEditorTitle"), nullptr);
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorFirstName", "Ruud"));
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorLastName", "Visser"));
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorEmail", "ruud@school.nl"));
  click("peopleEditorTeacher");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editorModel() && screen->editorModel()->valid(); }, 3000));
  click("peopleEditorSave");
  const std::string ruud = employeeRecordKey("ruud@school.nl", "lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !stored("medewerkers/" + ruud).empty() && screen->editor() == nullptr; }, 10000))
      << workspace->modelError().toStdString();
  EXPECT_EQ(stored("medewerkers/" + ruud).at("isDocent"), DocumentValue(true));
  ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(QString::fromStdString(ruud)) >= 0; }, 10000));
  {
    QQuickItem* cellItem = shown(QString::fromStdString("personCell_" + ruud + "_1"));
    ASSERT_NE(cellItem, nullptr);
    const QPointF at = cellItem->mapToScene(QPointF(cellItem->width() / 2, cellItem->height() / 2));
    QTest::mouseDClick(app.harness->window(), Qt::LeftButton, {}, at.toPoint());
    app.harness->settle(150);
  }
  ASSERT_NE(shown("peopleEditorLocalSignIn"), nullptr);
  ASSERT_NO_FATAL_FAILURE(typeInto("peopleEditorPassword", "lesgroepen-2026"));
  click("peopleEditorSetPassword");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return workspace->modelNotice().toStdString() == workspace->model().adminText("ADMIN.LOCAL_SIGN_IN.SAVED"); },
      10000))
      << workspace->modelError().toStdString();
  click("peopleEditorCancel");
  const std::string schoolPath = stored("medewerkers/" + ruud).at("hoofdvestiging").referenceValue()->path;
  screen = nullptr;

  // Two groups of another teacher: one Ruud teaches in, one he does not.
  const auto lessonGroup = [&](const char* id, const char* name, bool ruudTeaches) {
    DocumentValue::Array teachers;
    if (ruudTeaches) teachers.push_back(ref("medewerkers/" + ruud));
    backend::DocumentData meta = *fixtures::recordMeta("lesgroepen").mapValue();
    meta["createdBy"] = DocumentValue(admin);
    tenant().commit(backend::WriteBatch().set(
        DocumentPath(std::string("lesgroepen/") + id),
        {{"_fl_meta_", DocumentValue(std::move(meta))},
         {"naam", DocumentValue(name)},
         {"schooljaar", DocumentValue("2025/2026")},
         {"order", DocumentValue(std::int64_t{1})},
         {"inlogcode", DocumentValue(true)},
         {"school", ref(schoolPath)},
         {"medewerkers", DocumentValue(std::move(teachers))},
         {"leerlingen", DocumentValue(DocumentValue::Array{})}}));
  };
  lessonGroup("lg-taught", "Biologie 2", true);
  lessonGroup("lg-other", "Scheikunde 5", false);

  // Ruud signs in; the window offers him the sign-in codes, not the administration.
  auto* session = app->sessionHost()->sessionModel();
  session->signOut();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens() == nullptr; }, 10000));
  workspace = nullptr;
  session->signIn("ruud@school.nl", "lesgroepen-2026", "lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens() != nullptr; }, 20000))
      << session->errorMessage().toStdString();
  QQuickItem* entry = shown("nav-admin");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->property("text").toString().toStdString(), app->l10n().text("SHARED.NAVIGATION.INLOGCODES"));
  click("nav-admin");
  ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
  workspace = AdminHub::shared().adminWorkspace();
  EXPECT_TRUE(workspace->ownLessonGroups());
  EXPECT_TRUE(workspace->model().ownLessonMode());
  ASSERT_NE(shown("lessonGroupsScreen"), nullptr);
  EXPECT_EQ(app.shown("adminBack"), nullptr) << "the lesson groups are the one page";
  EXPECT_EQ(app.shown("adminSectionList"), nullptr);
  auto* groups = qobject_cast<LessonGroupsScreenModel*>(workspace->screenModel());
  ASSERT_NE(groups, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->model().loaded() && !groups->loading() && groups->records().size() == 1; },
                              15000))
      << groups->error().toStdString();
  EXPECT_EQ(groups->records().front().id, "lg-taught");
  EXPECT_EQ(app.shown("lessonGroup_lg-other"), nullptr);
  ASSERT_NE(shown("lessonGroup_lg-taught"), nullptr);
  EXPECT_FALSE(groups->rows().front().toMap().value("canEdit").toBool()) << "another teacher's group";
  app.harness->screenshot("admin-own-lesson-groups");

  // A new group, with Ruud as its teacher.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("lessonGroupsNew", 100) && shown("lessonGroupsNew")->isEnabled(); }, 10000));
  click("lessonGroupsNew");
  ASSERT_NE(shown("lessonGroupEditor"), nullptr);
  LessonGroupEditorModel* editor = groups->editorModel();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->loading(); }, 10000)) << editor->loadError().toStdString();
  // The employees of Ruud's school (the installation's own account too);
  // a teacher's new group starts with them alone.
  std::vector<std::string> chosen;
  for (const auto& teacher : editor->teachers())
    if (teacher.toMap().value("selected").toBool()) chosen.push_back(teacher.toMap().value("id").toString().toStdString());
  EXPECT_EQ(editor->teachers().size(), 2);
  EXPECT_EQ(chosen, std::vector<std::string>{ruud});
  ASSERT_NO_FATAL_FAILURE(typeInto("lessonGroupName", "Natuurkunde 4"));
  click("lessonGroupPurpose");
  QQuickItem* purpose = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        purpose = testing::findItemBelow(app.harness->window()->contentItem(), [&](QQuickItem* item) {
          return item->isVisible() && item->inherits("QQuickItemDelegate") &&
                 item->property("text").toString() == workspace->text("BEWERK_LESGROEP_DIALOG.PURPOSE.LOGIN_CODE");
        });
        return purpose != nullptr;
      },
      5000));
  ASSERT_NO_FATAL_FAILURE(app.click(purpose));
  app.harness->settle(150);
  ASSERT_TRUE(editor->valid());
  click("lessonGroupSave");
  ASSERT_NE(shown("lessonGroupSaveConfirm"), nullptr);
  click("lessonGroupSaveConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->editor() == nullptr; }, 10000)) << workspace->modelError().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !groups->loading() && groups->records().size() == 2; }, 10000));
  const auto made = std::find_if(groups->records().begin(), groups->records().end(),
                                 [](const AdminManagedRecord& r) { return r.id != "lg-taught"; });
  ASSERT_NE(made, groups->records().end());
  const std::string madeID = made->id;
  const auto madeData = stored("lesgroepen/" + madeID);
  EXPECT_EQ(madeData.at("naam"), DocumentValue("Natuurkunde 4"));
  const auto users = local().trustedDatabase(backend::kDefaultDatabase).query(
      backend::Query(backend::CollectionPath("localUsers")).whereEqualTo("email", DocumentValue("ruud@school.nl")));
  ASSERT_EQ(users.documents.size(), 1u);
  EXPECT_EQ(*madeData.at("_fl_meta_").member("createdBy"), DocumentValue(users.documents.front().id()));
  EXPECT_EQ(madeData.at("medewerkers"), DocumentValue(DocumentValue::Array{ref("medewerkers/" + ruud)}));

  // His own group he changes.
  click(QString::fromStdString("lessonGroup_" + madeID));
  ASSERT_NE(shown("lessonGroupEditor"), nullptr);
  editor = groups->editorModel();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->loading(); }, 10000));
  EXPECT_NE(shown("lessonGroupDelete"), nullptr) << "his role removes his own groups";
  ASSERT_NO_FATAL_FAILURE(typeInto("lessonGroupName", " B"));
  click("lessonGroupSave");
  ASSERT_NE(shown("lessonGroupSaveConfirm"), nullptr);
  click("lessonGroupSaveConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->editor() == nullptr; }, 10000)) << workspace->modelError().toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return stored("lesgroepen/" + madeID).at("naam") == DocumentValue("Natuurkunde 4 B"); },
                              10000));
  // The other teacher's group he may not open.
  click("lessonGroup_lg-taught");
  app.harness->settle(150);
  EXPECT_EQ(groups->editor(), nullptr);
  EXPECT_EQ(stored("lesgroepen/lg-other").at("naam"), DocumentValue("Scheikunde 5"));
  app.harness->screenshot("admin-own-lesson-groups-saved");
}

}  // namespace
}  // namespace corvane::app::admin
