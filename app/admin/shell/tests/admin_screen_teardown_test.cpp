// A registered screen the workspace left (handed to deleteLater) may still
// have a job running when the workspace itself goes, before the event loop
// deleted the screen. Its job reads the administration model and changes
// its busy flag, which the workspace observes: the screen must go while the
// workspace is whole, and the workspace's hand-back must not outlive it.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screens.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin {
namespace {

// What the screen saw as it went.
struct Seen {
  std::atomic<int> started{0};
  std::atomic<int> gone{0};
  std::atomic<int> goneWithWholeOwner{0};
};

// A screen whose one job waits until the screen stops it, then reads the
// administration model and flips its busy flag, as a screen's job does.
class WorkingScreen final : public QObject {
 public:
  WorkingScreen(AdminWorkspace& owner, QObject* parent, Seen& seen) : QObject(parent), seen_(seen) {
    NativeAdminModel* model = &owner.model();
    jobs_.run(
        this,
        [model, &seen](std::stop_token stop) {
          seen.started.fetch_add(1);
          std::mutex mutex;
          std::condition_variable_any wake;
          std::unique_lock lock(mutex);
          wake.wait(lock, stop, [] { return false; });
          model->setBusy(!model->busy());
          return 0;
        },
        [](int) {}, [](std::exception_ptr) {});
  }
  ~WorkingScreen() override {
    // Still the workspace while its own destructor runs; a bare QObject
    // once only the base is left (its members gone).
    if (qobject_cast<AdminWorkspace*>(parent()) != nullptr) seen_.goneWithWholeOwner.fetch_add(1);
    seen_.gone.fetch_add(1);
  }

 private:
  Seen& seen_;
  AdminJobs jobs_;  // last: joined first
};

class AdminScreenTeardownTest : public ::testing::Test {
 protected:
  AdminScreenTeardownTest() {
    local = fixtures::openSeededBackend(dir.path() / "backend");
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
  }
  ~AdminScreenTeardownTest() override { clearAdminScreens(); }

  UiThreadPoster poster;
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
};

TEST_F(AdminScreenTeardownTest, AScreenLeftWithAJobRunningGoesBeforeTheWorkspacesModels) {
  Seen seen;
  registerAdminScreen(AdminRoute::medewerkers, {"qrc:/unused.qml", [&seen](AdminWorkspace& owner, QObject* parent) {
                                                  return static_cast<QObject*>(new WorkingScreen(owner, parent, seen));
                                                }});
  const core::JSONValue claims = core::JSONValue::object({{"admin", true}});
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    auto workspace = std::make_unique<AdminWorkspace>(fixtures::signedInSetup(*local, *gateway, claims));
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->model().loaded(); }, 10000));
    workspace->select("medewerkers");
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.started.load() == round + 1; }, 5000));
    // Left: the screen waits for the event loop to delete it, its job runs.
    workspace->select("accounts");
    ASSERT_EQ(workspace->screenModel(), nullptr);
    workspace.reset();
    ASSERT_EQ(seen.gone.load(), round + 1);
    // What the job's change handed to the GUI thread finds no workspace.
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(seen.goneWithWholeOwner.load(), kRounds);
}

}  // namespace
}  // namespace corvane::app::admin
