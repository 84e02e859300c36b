// The assistants administration in the running application, offscreen, on
// the embedded backend with the assistant management scripted: a board
// administrator opens the route, finds the school's assistants (a record
// without a valid id left out), searches them, opens one in the editor,
// changes its name and saves (only the changed field goes out, with the
// revision it was loaded at), and a save the backend refuses keeps the
// editor open with the message and the typed text.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <mutex>

#include <QQuickItem>
#include <QTest>

#include "admin/assistants/assistants_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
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
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

class AssistantsAdminRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addLocalModelRoutes(modelServer); }

  void signInAsBoard() {
    app.chooseWorkFolder(temp.path() / "work");
    app.signIn([&](const std::string& uid) {
      const JSONValue claims = JSONValue::object({{"medewerker", true}, {"badmin", true}});
      fixtures::grantClaims(app.local(), uid, claims);
      auto& functions = app.local().localFunctions();
      functions.registerHandler("manageAssistant", [this](const JSONValue& data, const backend::CallContext&) {
        std::lock_guard lock(mutex);
        requests.push_back(data);
        const std::string action = data.string("action").value_or("");
        if (action == "management-list")
          return JSONValue::parse(R"({"records": [
            {"id": "a1", "naam": "Rekenhulp", "status": "publish"},
            {"id": "a/b", "naam": "Kapot"},
            {"id": "a2", "naam": "Taalmaatje", "status": "draft"}]})");
        if (action == "editor")
          return JSONValue::parse(R"({"record": {"id": "a1", "type": "assistent", "naam": "Rekenhulp",
              "beschrijving": "Helpt bij sommen", "systeemPrompt": "Leg stap voor stap uit.", "model": "gpt-4o",
              "_fl_meta_": {"status": "publish"}}, "revision": "r1", "update": true, "delete": true})");
        if (action == "save" && refuseSaves)
          throw backend::FunctionsError(backend::FunctionsErrorCode::failedPrecondition, "Iemand anders heeft deze assistent gewijzigd");
        return JSONValue::object({{"ok", true}});
      });
      app.local().auth().signOut();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
    admin = AdminHub::shared().adminWorkspace();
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

  std::vector<JSONValue> requestsOf(const char* action) {
    std::lock_guard lock(mutex);
    std::vector<JSONValue> out;
    for (const auto& request : requests)
      if (request.string("action") == std::optional<std::string>(action)) out.push_back(request);
    return out;
  }

  testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer modelServer;
  std::mutex mutex;
  std::vector<JSONValue> requests;
  bool refuseSaves = false;  // read by the handler under `mutex`
  testing::RoadApp app{temp.path(), modelServer.baseUrl()};
  AdminWorkspace* admin = nullptr;
};

TEST_F(AssistantsAdminRoadTest, ABoardAdministratorEditsAndSavesAnAssistant) {
  ASSERT_NO_FATAL_FAILURE(signInAsBoard());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-admin")));
  ASSERT_NE(app.waitShown("adminOverview"), nullptr);
  admin->select("assistenten");
  ASSERT_NE(app.waitShown("assistantsAdminScreen"), nullptr);
  auto* screen = qobject_cast<AssistantsAdminModel*>(admin->screenModel());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading() && screen->records().size() == 2; }, 10000))
      << screen->listError().toStdString();
  {
    const auto lists = requestsOf("management-list");
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(lists[0].string("tenant"), "lokaal");
    EXPECT_EQ(lists[0].string("env"), "production");
    EXPECT_EQ(lists[0].string("schoolId"), admin->model().schoolID());
  }
  ASSERT_NE(app.waitShown("assistantsAdminRow_a2"), nullptr);
  screen->setSearch(" reken ");
  app.harness->settle(100);
  EXPECT_EQ(app.shown("assistantsAdminRow_a2"), nullptr);
  ASSERT_NE(app.waitShown("assistantsAdminRow_a1"), nullptr);
  app.harness->settle(200);
  (void)app.harness->screenshot("admin-assistants-list");

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("assistantsAdminRow_a1")));
  ASSERT_NE(app.waitShown("assistantsAdminEditor"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->editorOpen() && !screen->editorLoading(); }, 10000));
  EXPECT_EQ(screen->revision(), std::optional<std::string>("r1"));
  EXPECT_TRUE(screen->writable());
  EXPECT_FALSE(screen->canSaveEditor());  // nothing changed yet
  // A public copy of the assistant as loaded.
  ASSERT_TRUE(screen->canCopy());
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("assistantsEditorCopy")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("assistantsCopyPublic")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return requestsOf("management-copy").size() == 1 && !screen->busy(); }, 10000));
  {
    const JSONValue copy = requestsOf("management-copy")[0];
    EXPECT_EQ(copy.string("id"), "a1");
    EXPECT_EQ(copy.string("expectedRevision"), "r1");
    EXPECT_EQ(copy.string("visibility"), "openbaar");
    EXPECT_EQ(copy.string("copyId").value_or("").size(), 36u);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->notice().isEmpty(); }, 5000));
  app.harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(typeInto("assistantsEditorField_naam", "Rekencoach"));
  ASSERT_TRUE(screen->canSaveEditor()) << screen->fields().value(0).toMap().value("value").toString().toStdString();
  (void)app.harness->screenshot("admin-assistants-editor");

  // The backend refuses the first save: the editor stays with its text.
  {
    std::lock_guard lock(mutex);
    refuseSaves = true;
  }
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("assistantsEditorSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->error().isEmpty(); }, 10000));
  EXPECT_EQ(screen->error(), "Iemand anders heeft deze assistent gewijzigd");
  EXPECT_TRUE(screen->editorOpen());
  ASSERT_NE(app.waitShown("assistantsEditorError"), nullptr);
  EXPECT_EQ(app.shown("assistantsEditorField_naam")->property("text").toString(), "Rekencoach");

  {
    std::lock_guard lock(mutex);
    refuseSaves = false;
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->canSaveEditor(); }, 5000))
      << requestsOf("save").size() << " busy " << screen->busy();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("assistantsEditorSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->editorOpen(); }, 10000)) << screen->error().toStdString();
  const auto saves = requestsOf("save");
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[1], JSONValue::parse((R"({"id": "a1", "record": {"naam": "Rekencoach"}, "status": "publish",
      "expectedRevision": "r1", "action": "save", "tenant": "lokaal", "env": "production", "schoolId": ")" +
                                        admin->model().schoolID() + "\"}").c_str()));
  EXPECT_EQ(screen->notice().toStdString(), admin->text("ADMIN.CHANGES_SAVED").toStdString());
  // The list is read again after the editor closes.
  EXPECT_TRUE(QTest::qWaitFor([&] { return requestsOf("management-list").size() >= 2; }, 5000));
}

}  // namespace
}  // namespace corvane::app::admin
