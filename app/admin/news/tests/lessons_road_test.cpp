// The lessons screen in the running application, offscreen, on the
// embedded backend with "saveLesson" scripted: a board administrator opens
// it from the administration overview's tile, sees the selected school's
// lessons newest first, copies a published lesson (written as a draft under
// a new id, listed after the reload), publishes a draft, shares a lesson
// with a group, has a refused write leave an error and the lessons as they
// were (also when another lesson of the same change is written), and
// deletes the copy after confirmation; the table sorts by a header click,
// narrows by the search typed above it and selects by clicks.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>

#include <QQuickItem>
#include <QTest>

#include "admin/news/lessons_screen_model.h"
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

DocumentValue lessonMeta(const char* status, std::int64_t createdSeconds) {
  return DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                          {"schema", DocumentValue("lessen")},
                                          {"status", DocumentValue(status)},
                                          {"locale", DocumentValue("lokaal")},
                                          {"createdDate", DocumentValue(backend::Timestamp{createdSeconds, 0})}});
}

class LessonsRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addLocalModelRoutes(modelServer); }

  backend::DocumentDatabase& tenantDb() { return app.local().database("lokaal"); }
  backend::DocumentDatabase& centralDb() { return app.local().database(); }

  void signInAsBoard() {
    app.chooseWorkFolder(temp.path() / "work");
    app.signIn([&](const std::string& uid) {
      const JSONValue claims = JSONValue::object({{"medewerker", true}, {"badmin", true}});
      fixtures::grantClaims(app.local(), uid, claims);
      const DocumentValue school(DocumentReference{tenantDb().name(), "scholen/lokale-school"});
      const DocumentValue otherSchool(DocumentReference{tenantDb().name(), "scholen/elders"});
      backend::WriteBatch batch;
      batch.set(DocumentPath("permissies/standaard"),
                {{"naam", DocumentValue("Standaard")},
                 {"tenant", DocumentValue::fromJSON(JSONValue::parse(
                                R"({"scholen": {"view": true}, "lessen": {"view": true}})"))}});
      batch.set(DocumentPath("lessen/les-a"), {{"_fl_meta_", lessonMeta("publish", 1740800000)},
                                               {"id", DocumentValue("les-a")},
                                               {"naam", DocumentValue("Breuken")},
                                               {"model", DocumentValue("gpt-4o")},
                                               {"gemaaktDoor", DocumentValue("Karin Jansen")},
                                               {"school", school},
                                               {"vervaltOp", DocumentValue(backend::Timestamp{1900000000, 0})}});
      batch.set(DocumentPath("lessen/les-b"), {{"_fl_meta_", lessonMeta("draft", 1741100000)},
                                               {"id", DocumentValue("les-b")},
                                               {"naam", DocumentValue("Procenten")},
                                               {"gemaaktDoor", DocumentValue("Piet Bakker")},
                                               {"school", school}});
      batch.set(DocumentPath("lessen/les-c"), {{"_fl_meta_", lessonMeta("publish", 1741200000)},
                                               {"naam", DocumentValue("Andere school")},
                                               {"school", otherSchool}});
      batch.set(DocumentPath("groepen/g1"), {{"_fl_meta_", fixtures::recordMeta("groepen")},
                                             {"naam", DocumentValue("Groep 7")},
                                             {"school", school}});
      tenantDb().commit(batch);
      scriptSaveLesson();
      app.local().auth().signOut();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    admin = AdminHub::shared().adminWorkspace();
  }

  // "saveLesson" as the backend answers it: a record with only its id
  // changes the status; a whole record is written with the status given.
  void scriptSaveLesson() {
    app.local().localFunctions().registerHandler("saveLesson", [this](const JSONValue& data, const backend::CallContext&) {
      {
        std::lock_guard lock(mutex);
        saveRequests.push_back(data);
        if (refuse) return JSONValue::object({{"success", false}});
        const auto* asked = data.member("record");
        if (!refuseID.empty() && asked && asked->string("id") == refuseID) return JSONValue::object({{"success", false}});
      }
      const JSONValue& record = *data.member("record");
      const std::string id = record.string("id").value_or("");
      const std::string status = data.string("status").value_or("");
      if (record.objectValue()->size() == 1) {
        tenantDb().commit(backend::WriteBatch().update(
            DocumentPath("lessen/" + id), {{FieldPath("_fl_meta_.status"), DocumentValue(status)}}));
      } else {
        const auto existing = tenantDb().get(DocumentPath("lessen/" + id));
        backend::DocumentData stored = existing.data ? *existing.data : backend::DocumentData{};
        for (const auto& [key, value] : *record.objectValue()) {
          if (const auto path = value.isObject() ? value.string("__ref") : std::nullopt)
            stored[key] = DocumentValue(DocumentReference{tenantDb().name(), *path});
          else if (value.isArray()) {
            DocumentValue::Array refs;
            for (const auto& element : *value.arrayValue())
              refs.emplace_back(DocumentReference{tenantDb().name(), element.string("__ref").value_or("")});
            stored[key] = DocumentValue(std::move(refs));
          } else {
            stored[key] = DocumentValue::fromJSON(value);
          }
        }
        if (!existing.data) {
          stored["_fl_meta_"] = lessonMeta(status.c_str(), 1741300000);
        } else {
          DocumentValue::Map meta = *stored["_fl_meta_"].mapValue();
          meta["status"] = DocumentValue(status);
          stored["_fl_meta_"] = DocumentValue(std::move(meta));
        }
        tenantDb().commit(backend::WriteBatch().set(DocumentPath("lessen/" + id), stored));
      }
      return JSONValue::object({{"success", true}});
    });
  }

  LessonsScreenModel* screen() const { return qobject_cast<LessonsScreenModel*>(admin->screenModel()); }
  QString text(const char* key) const { return admin->text(key); }

  std::vector<std::string> shownIDs() const { return screen()->shownIDs(); }

  // A left click on a shown item, with the keys held. The table lays its
  // cells out again first: a cell found before that may stand for another
  // row once it has.
  void clickNamed(const QString& name, Qt::KeyboardModifiers modifiers = {}) {
    app.harness->settle(100);
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(name, 5000), modifiers));
    app.harness->settle(100);
  }
  static QString cellOf(const std::string& id, int column = 0) {
    return QString::fromStdString("lessonCell_" + id + "_" + std::to_string(column));
  }

  void rightClick(const QString& name) {
    QQuickItem* target = app.waitShown(name, 5000);
    ASSERT_NE(target, nullptr) << name.toStdString();
    const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(app.harness->window(), Qt::RightButton, {}, at.toPoint());
    app.harness->settle(150);
  }

  // Clicks the menu entry and waits for the write and the reload after it.
  bool chooseAndWait(const QString& label) {
    QQuickItem* entry = app.menuEntry(label);
    if (entry == nullptr) return false;
    bool ended = false;
    const auto connection = QObject::connect(screen(), &LessonsScreenModel::finished, [&](bool) { ended = true; });
    app.click(entry);
    const bool waited = QTest::qWaitFor([&] { return ended; }, 10000);
    QObject::disconnect(connection);
    return waited && waitLoaded();
  }

  bool waitLoaded() {
    bool done = false;
    const auto connection = QObject::connect(screen(), &LessonsScreenModel::loaded, [&] { done = true; });
    const bool waited = QTest::qWaitFor([&] { return done; }, 10000);
    QObject::disconnect(connection);
    app.harness->settle(100);
    return waited;
  }

  std::size_t requests() {
    std::lock_guard lock(mutex);
    return saveRequests.size();
  }
  JSONValue lastRequest() {
    std::lock_guard lock(mutex);
    return saveRequests.empty() ? JSONValue() : saveRequests.back();
  }

  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  // What the scripted handler records, declared before the application: a
  // handler still answering while it closes reaches them.
  std::mutex mutex;
  std::vector<JSONValue> saveRequests;
  bool refuse = false;
  std::string refuseID;  // one lesson whose writes are refused
  testing::RoadApp app{temp.path(), modelServer.baseUrl()};
  AdminWorkspace* admin = nullptr;
};

TEST_F(LessonsRoadTest, ABoardAdministratorCopiesPublishesSharesAndDeletesLessons) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("adminTile_lessen", 10000)));
  ASSERT_NE(app.waitShown("lessonsScreen"), nullptr);
  ASSERT_NE(screen(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->loading(); }, 10000));
  EXPECT_EQ(admin->model().schoolID(), "lokale-school");
  // The school's lessons only, newest first.
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"les-b", "les-a"})) << screen()->failure().toStdString();
  ASSERT_NE(app.waitShown(cellOf("les-a")), nullptr);
  app.harness->settle(200);
  (void)app.harness->screenshot("admin-news-lessons");

  EXPECT_EQ(app.shown(cellOf("les-a", 0))->property("display").toString(), "Breuken");
  EXPECT_EQ(app.shown(cellOf("les-a", 4))->property("display").toString(), text("LESSONS.VISIBLE_TO_STUDENTS"));
  EXPECT_EQ(app.shown(cellOf("les-b", 4))->property("display").toString(), text("LESSONS.DRAFT"));
  EXPECT_EQ(app.shown(cellOf("les-b", 1))->property("display").toString(), "");

  // A header click sorts by that column, a second click the other way; the
  // date's header brings back the newest first after two clicks.
  clickNamed("lessonsHeader_2");
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"les-a", "les-b"}));  // Karin before Piet
  clickNamed("lessonsHeader_2");
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"les-b", "les-a"}));
  clickNamed("lessonsHeader_4");
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"les-b", "les-a"}));  // the draft first
  EXPECT_EQ(screen()->sortColumn(), 4);
  EXPECT_TRUE(screen()->sortAscending());
  clickNamed("lessonsHeader_3");
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"les-a", "les-b"}));
  clickNamed("lessonsHeader_3");
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"les-b", "les-a"}));
  EXPECT_FALSE(screen()->sortAscending());

  // The search typed above the table narrows by name, model or maker,
  // trimmed and in any case; nothing found shows the empty table's text.
  clickNamed("lessonsSearch");
  for (const char c : std::string("  KARIN ")) QTest::keyClick(app.harness->window(), c);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownIDs() == std::vector<std::string>{"les-a"}; }, 5000))
      << screen()->query().toStdString();
  screen()->setQuery("gpt-4");
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"les-a"}));
  screen()->setQuery("geen-treffer");
  EXPECT_NE(app.waitShown("lessonsEmpty", 5000), nullptr);
  screen()->setQuery("");
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"les-b", "les-a"}));

  // A click selects a row alone, Ctrl adds another; the toolbar's actions
  // then apply to both, and Ctrl on a selected row takes it away again.
  EXPECT_FALSE(app.waitShown("lessonsActions")->isEnabled());
  clickNamed(cellOf("les-a", 1));
  clickNamed(cellOf("les-b", 2), Qt::ControlModifier);
  EXPECT_EQ(screen()->selectedCount(), 2);
  EXPECT_TRUE(app.shown(cellOf("les-b", 0))->property("selected").toBool());
  EXPECT_TRUE(app.shown("lessonsActions")->isEnabled());
  EXPECT_EQ(screen()->idsFor(-1), (QStringList{"les-a", "les-b"}));
  clickNamed(cellOf("les-a", 0), Qt::ControlModifier);
  EXPECT_EQ(screen()->selection(), (std::set<std::string>{"les-b"}));
  EXPECT_FALSE(app.shown(cellOf("les-a", 0))->property("selected").toBool());
  // The Delete key asks for the selection; cancelled, nothing goes.
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Delete));
  ASSERT_NE(app.waitShown("lessonsDeleteCancel"), nullptr);
  EXPECT_EQ(screen()->deleteMessage(), admin->text("ADMIN.DELETE_LESSONS_MESSAGE", {{"count", "1"}}));
  app.click(app.waitShown("lessonsDeleteCancel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->deleteAsked(); }, 5000));
  EXPECT_EQ(requests(), 0u);
  clickNamed(cellOf("les-b", 0));

  // Copy of the published lesson: a draft under a fresh id with the
  // lesson's fields, without its metadata or expiry.
  ASSERT_NO_FATAL_FAILURE(rightClick(cellOf("les-a")));
  ASSERT_TRUE(chooseAndWait(text("LESSONS.COPY")));
  const JSONValue copy = lastRequest();
  EXPECT_EQ(copy.string("status"), "draft");
  EXPECT_EQ(copy.string("tenant"), "lokaal");
  EXPECT_EQ(copy.string("env"), "production");
  const JSONValue& record = *copy.member("record");
  const std::string copyID = record.string("id").value_or("");
  EXPECT_NE(copyID, "les-a");
  EXPECT_EQ(copyID.size(), 36u);
  EXPECT_EQ(record.string("naam"), "Breuken");
  EXPECT_EQ(record.member("school")->string("__ref"), "scholen/lokale-school");
  EXPECT_EQ(record.member("_fl_meta_"), nullptr);
  EXPECT_EQ(record.member("vervaltOp"), nullptr);
  EXPECT_EQ(admin->modelNotice(), text("ADMIN.LESSON_CREATED"));
  EXPECT_EQ(shownIDs().size(), 3u);
  EXPECT_TRUE(tenantDb().get(DocumentPath("lessen/les-a")).exists());

  // Publishing the draft sends its id alone; an already published lesson
  // of the same choice is not written again.
  app.click(app.waitShown(cellOf("les-b")));
  screen()->clickRow(2, true);  // and the copy's neighbour, les-a (published)
  const std::size_t before = requests();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("lessonsActions")));
  app.harness->settle(150);
  ASSERT_TRUE(chooseAndWait(text("LESSONS.VISIBLE_TO_STUDENTS")));
  EXPECT_EQ(requests(), before + 1);
  EXPECT_EQ(lastRequest(), JSONValue::parse(R"({"record": {"id": "les-b"}, "tenant": "lokaal", "env": "production",
                                                "status": "publish"})"));
  EXPECT_EQ(*tenantDb().get(DocumentPath("lessen/les-b")).get(FieldPath("_fl_meta_.status"))->stringValue(), "publish");

  // Sharing les-b with the school's group publishes it with the group's
  // reference and the administrator's own employee record kept or set.
  screen()->openSharing("les-b");
    ASSERT_NE(app.waitShown("lessonShare_groepen/g1"), nullptr);
  app.click(app.shown("lessonShare_groepen/g1"));
  app.harness->settle(100);
  {
    bool ended = false;
    const auto connection = QObject::connect(screen(), &LessonsScreenModel::finished, [&](bool) { ended = true; });
    app.click(app.waitShown("lessonShareSave"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
    QObject::disconnect(connection);
  }
  EXPECT_EQ(lastRequest().string("status"), "publish");
  EXPECT_EQ(lastRequest().member("record")->member("gedeeldMetGroepen")->arrayValue()->at(0).string("__ref"),
            "groepen/g1");
  EXPECT_EQ(admin->modelNotice(), text("ADMIN.LESSON_SHARED"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("lessonShareSave") == nullptr; }, 5000));
  ASSERT_TRUE(waitLoaded());

  // A refused write: the message shows, nothing changes.
  {
    std::lock_guard lock(mutex);
    refuse = true;
  }
  ASSERT_NO_FATAL_FAILURE(rightClick(cellOf("les-a")));
  ASSERT_TRUE(chooseAndWait(text("LESSONS.DRAFT")));
  EXPECT_EQ(admin->modelError(), text("ASSISTANTS.OWNERSHIP.ERROR"));
  EXPECT_EQ(*tenantDb().get(DocumentPath("lessen/les-a")).get(FieldPath("_fl_meta_.status"))->stringValue(), "publish");
  EXPECT_EQ(shownIDs().size(), 3u);
  {
    std::lock_guard lock(mutex);
    refuse = false;
  }

  // Two lessons set to draft at once, the first written refused: its
  // message stays after the second is written, and only the second changes.
  std::string first;
  std::string second;
  for (const auto& loaded : screen()->records()) {
    if (loaded.id != "les-a" && loaded.id != "les-b") continue;
    (first.empty() ? first : second) = loaded.id;
  }
  ASSERT_FALSE(second.empty());
  {
    std::lock_guard lock(mutex);
    refuseID = first;
  }
  app.click(app.waitShown(cellOf(first)));
  {
    const auto shown = shownIDs();
    const auto at = std::find(shown.begin(), shown.end(), second);
    ASSERT_NE(at, shown.end());
    screen()->clickRow(static_cast<int>(at - shown.begin()), true);
  }
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("lessonsActions")));
  app.harness->settle(150);
  ASSERT_TRUE(chooseAndWait(text("LESSONS.DRAFT")));
  EXPECT_EQ(admin->modelError(), text("ASSISTANTS.OWNERSHIP.ERROR"));
  EXPECT_EQ(*tenantDb().get(DocumentPath("lessen/" + first)).get(FieldPath("_fl_meta_.status"))->stringValue(), "publish");
  EXPECT_EQ(*tenantDb().get(DocumentPath("lessen/" + second)).get(FieldPath("_fl_meta_.status"))->stringValue(), "draft");
  {
    std::lock_guard lock(mutex);
    refuseID.clear();
  }

  // Deleting the copy after confirmation; cancelling first deletes nothing.
  ASSERT_NO_FATAL_FAILURE(rightClick(cellOf(copyID)));
  ASSERT_NO_FATAL_FAILURE(app.click(app.menuEntry(text("LESSONS.DELETE"))));
  ASSERT_NE(app.waitShown("lessonsDeleteCancel"), nullptr);
  EXPECT_EQ(screen()->deleteMessage(), admin->text("ADMIN.DELETE_LESSONS_MESSAGE", {{"count", "1"}}));
  app.click(app.waitShown("lessonsDeleteCancel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->deleteAsked(); }, 5000));
  EXPECT_TRUE(tenantDb().get(DocumentPath("lessen/" + copyID)).exists());

  ASSERT_NO_FATAL_FAILURE(rightClick(cellOf(copyID)));
  ASSERT_NO_FATAL_FAILURE(app.click(app.menuEntry(text("LESSONS.DELETE"))));
  ASSERT_NE(app.waitShown("lessonsDeleteConfirm"), nullptr);
  {
    bool ended = false;
    const auto connection = QObject::connect(screen(), &LessonsScreenModel::finished, [&](bool) { ended = true; });
    app.click(app.shown("lessonsDeleteConfirm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
    QObject::disconnect(connection);
  }
  ASSERT_TRUE(waitLoaded());
  EXPECT_FALSE(tenantDb().get(DocumentPath("lessen/" + copyID)).exists());
  EXPECT_EQ(admin->modelNotice(), text("ADMIN.LESSONS_DELETED"));
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"les-b", "les-a"}));
}

}  // namespace
}  // namespace corvane::app::admin
