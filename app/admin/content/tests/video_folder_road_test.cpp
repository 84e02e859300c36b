// The folder picker of the video workflow in the administration area,
// offscreen on the embedded backend with "triggerN8nWorkflow" scripted: a
// central platform administrator opens the videos tile and the folder
// picker, goes into a subfolder whose listing fails, and cannot start
// "videoCreate" on the folder shown before; the retry lists it and the
// start then goes to the folder the backend gave.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <mutex>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include "admin/content/qml_registration.h"
#include "admin/content/video_library_model.h"
#include "admin/shell/admin_directory.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/qml_registration.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/temp_dir.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

// The constructor builds backend, scripted handler, gateway and workspace in that order, since
// each later part takes an earlier one. The view is left to the test body, which loads it once the
// workspace is in the hub.
class VideoFolderRoadTest : public ::testing::Test {
 protected:
  VideoFolderRoadTest() {
    backend::BackendConfig config;
    config.dataFolder = dir.path() / "backend";
    local = backend::LocalBackend::open(config);
    registerLocalAdminHandlers(*local);
    foundation::LocalSignIn(*local).seed();
    backend::WriteBatch central;
    central.set(DocumentPath("tenants/default"),
                {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                                                {"locale", DocumentValue("default")},
                                                                {"schema", DocumentValue("tenant")},
                                                                {"status", DocumentValue("publish")}})},
                 {"tenant", DocumentValue("default")},
                 {"titel", DocumentValue("Centraal")}});
    local->database().commit(central);
    // The handler captures this and shares mutex, started and failLessons with the test body, so
    // it holds the lock for its whole run. It tells requests apart by workflow first and by the
    // payload's path second.
    local->localFunctions().registerHandler(
        "triggerN8nWorkflow", [this](const JSONValue& data, const backend::CallContext&) {
          std::lock_guard lock(mutex);
          // A request without a workflow becomes "" and is answered like a folder listing, as is
          // anything else that is not "videoCreate".
          const std::string workflow = data.string("workflow").value_or("");
          if (workflow == "videoCreate") {
            // The whole request is kept, not just counted, so that the test can read which folder
            // the start was sent to.
            started.push_back(data);
            return JSONValue::object({{"workflow", "videoCreate"}, {"status", 200}, {"runId", "r1"}});
          }
          const JSONValue* payload = data.member("payload");
          const std::string path = payload != nullptr ? payload->string("path").value_or("") : "";
          // This check stands before the successful answer for the same path, so failLessons alone
          // decides which of the two the subfolder gives.
          if (path == "/Video Team/Lessen/" && failLessons)
            throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "offline");
          if (path == "/Video Team/Lessen/")
            return JSONValue::object(
                {{"workflow", "nextcloudListFolders"},
                 {"status", 200},
                 {"result", JSONValue::object({{"currentPath", "/Video Team/Lessen/"},
                                               {"parentPath", "/Video Team/"},
                                               {"folders", JSONValue::array({})}})}});
          // Any other path, also a missing one, lists "/Video Team/" with "Lessen" as its one
          // subfolder.
          return JSONValue::object(
              {{"workflow", "nextcloudListFolders"},
               {"status", 200},
               {"result", JSONValue::object(
                              {{"currentPath", "/Video Team/"},
                               {"folders", JSONValue::array({JSONValue::object(
                                               {{"name", "Lessen"}, {"path", "/Video Team/Lessen/"}})})}})}});
        });
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
    workspace = std::make_unique<AdminWorkspace>(
        fixtures::centralAdministratorSetup(*local, *gateway, JSONValue::object({{"super", true}, {"videos", true}})));
  }
  // The view goes first because its items may still use the workspace. The hub is cleared before
  // the workspace is destroyed, so it is not left with a dangling pointer; the reverse order of
  // the members alone would not do that.
  ~VideoFolderRoadTest() override {
    harness.reset();
    AdminHub::shared().setWorkspace(nullptr);
    workspace.reset();
    // Reading the faults here includes those raised during the teardown above, and it also happens
    // when a failed assertion ended the test early.
    for (const QString& fault : testing::ViewFaultWatch::seen()) ADD_FAILURE() << "view fault: " << fault.toStdString();
  }

  // Also the items of popups, which live in the window's overlay.
  QQuickItem* shown(const QString& name, int timeout = 8000) {
    // Set anew on each poll, so it is null when the time runs out; callers must check it or pass
    // it to click(), which does.
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          QQuickItem* top = harness->window()->contentItem();
          while (top->parentItem() != nullptr) top = top->parentItem();
          // An item of zero width has not been laid out and offers nothing to click. Being enabled
          // is not asked for, so a disabled button is found too.
          found = testing::findItemBelow(top, [&](QQuickItem* item) {
            return item->objectName() == name && item->isVisible() && item->width() > 0;
          });
          return found != nullptr;
        },
        timeout);
    return found;
  }
  // A failed assertion returns from this helper only, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void click(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    // Where the item is once the window's layouts are through.
    (void)QQuickTest::qWaitForPolish(harness->window(), 5000);
    // The click takes window coordinates, not the item's own: an item of 120 by 40 at (300, 200)
    // in the scene is clicked at (360, 220).
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
    harness->settle(120);
  }
  QQuickItem* folderRow(const QString& name) { return shown("videoFolderRow_" + name); }
  // Must not be called with the mutex held, as std::mutex cannot be locked twice by one thread.
  std::size_t startedCount() {
    std::lock_guard lock(mutex);
    return started.size();
  }

  UiThreadPoster poster;
  testing::ViewFaultWatch faults;
  // Declared before the backend and so destroyed after it, since the backend keeps its data in
  // this folder.
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  // What the scripted handler reads and records, before the workspace.
  std::mutex mutex;
  std::vector<JSONValue> started;
  bool failLessons = true;
  std::unique_ptr<AdminWorkspace> workspace;
  std::unique_ptr<testing::ViewHarness> harness;
};

TEST_F(VideoFolderRoadTest, AFailedListingCannotStartTheWorkflowOnTheFolderShownBefore) {
  // Created before the view is loaded, so that warnings from loading count too.
  testing::WarningCollector warnings;
  // The load below is given no workspace, so the hub has to hold it by then; the QML types must
  // likewise be registered on the engine first.
  AdminHub::shared().setWorkspace(workspace.get());
  harness = std::make_unique<testing::ViewHarness>();
  registerAdminQml(harness->engine());
  registerContentAdminQml(harness->engine());
  ASSERT_NE(harness->load(QUrl("qrc:/Corvane/Admin/AdminView.qml"), {}, {1100, 900}), nullptr)
      << harness->errors().join("\n").toStdString();
  harness->settle(300);
  ASSERT_NO_FATAL_FAILURE(click(shown("adminTile_videos")));
  ASSERT_NE(shown("videoLibraryScreen"), nullptr);
  auto* screen = qobject_cast<VideoLibraryModel*>(workspace->screenModel());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->platformSuper());

  // The picker lists the folder typed in the library's field.
  QQuickItem* field = shown("videoWorkflowFolder");
  ASSERT_NE(field, nullptr);
  // Emptied first, so that the typed characters alone make up the path.
  field->setProperty("text", QString());
  field->forceActiveFocus();
  for (const QChar c : QStringLiteral("/Video Team/")) QTest::keyClick(harness->window(), c.toLatin1());
  harness->settle(50);
  ASSERT_NO_FATAL_FAILURE(click(shown("videoChooseFolder")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->pickerOpen(); }, 5000));
  QQuickItem* choose = shown("videoFolderChoose");
  ASSERT_NE(choose, nullptr);
  // The picker can be open while its listing is still under way, so the path is read only once the
  // button is enabled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return choose->isEnabled(); }, 8000));
  EXPECT_EQ(screen->pickerPath(), "/Video Team/");

  // Its subfolder cannot be listed: the message and a retry, the folder
  // shown before stays, and the start does nothing.
  ASSERT_NO_FATAL_FAILURE(click(folderRow("Lessen")));
  // Waiting for the message also waits for the failed listing to end, so the checks after it see
  // the outcome.
  QQuickItem* error = shown("videoFolderError");
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(error->property("text").toString().isEmpty());
  EXPECT_EQ(screen->pickerPath(), "/Video Team/");
  ASSERT_NE(shown("videoFolderRetry"), nullptr);
  EXPECT_FALSE(choose->isEnabled());
  ASSERT_NO_FATAL_FAILURE(click(choose));
  // The click above only tests the disabled button; this call goes past it and tests that the
  // model itself refuses.
  screen->chooseFolder(screen->pickerPath());  // as a stale button would
  // There is no event to wait for when nothing should happen, so a wrong start gets this time to
  // reach the handler before the count is read.
  harness->settle(300);
  EXPECT_EQ(startedCount(), 0u);
  EXPECT_TRUE(screen->pickerOpen());
  (void)harness->screenshot("admin-video-folder-failed");

  // The retry lists the folder shown (the one the listing last gave);
  // the subfolder, listed once the server answers, is the one started.
  ASSERT_NO_FATAL_FAILURE(click(shown("videoFolderRetry")));
  // failLessons is still true here, so a retry that asked for the subfolder would fail again and
  // leave the button disabled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return choose->isEnabled(); }, 8000));
  EXPECT_EQ(screen->pickerPath(), "/Video Team/");
  {
    // The lock ends with this block, before the click whose listing needs the same mutex in the
    // handler.
    std::lock_guard lock(mutex);
    failLessons = false;
  }
  ASSERT_NO_FATAL_FAILURE(click(folderRow("Lessen")));
  // The button was already enabled for the folder shown before, so it proves the new listing only
  // together with the path.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->pickerPath() == "/Video Team/Lessen/" && choose->isEnabled(); },
                              8000));
  // A folder without subfolders says so.
  QQuickItem* empty = shown("videoFolderEmpty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->property("text").toString(), workspace->text("ADMIN.VIDEOS.WORKFLOW_NO_SUBFOLDERS"));
  ASSERT_NO_FATAL_FAILURE(click(choose));
  ASSERT_TRUE(QTest::qWaitFor([&] { return startedCount() == 1u; }, 8000));
  {
    // The wait above has made sure that the first entry exists.
    std::lock_guard lock(mutex);
    EXPECT_EQ(started[0].member("payload")->string("nextcloudFolderPath"), "/Video Team/Lessen/");
  }
  EXPECT_EQ(screen->folder(), "/Video Team/Lessen/");
  // Reached only when no assertion ended the test before, and then covers the whole run.
  for (const QString& w : warnings.warnings()) ADD_FAILURE() << w.toStdString();
}

}  // namespace
}  // namespace corvane::app::admin
