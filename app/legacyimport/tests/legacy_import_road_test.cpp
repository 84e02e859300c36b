// The whole application offscreen on the embedded backend, with a synthetic
// data folder of the earlier desktop application under the configuration
// home: at sign-in the window asks once whether to transfer it; the transfer
// brings the chats, projects and recordings over and the notice counts them.
// Without the earlier key in the keyring nothing is imported and the sheet
// says why.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <QQuickItem>
#include <QTest>

#include "corvane/core/secret_store.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/l10n.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "legacy_fixture.h"
#include "legacyimport/legacy_import_coordinator.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/scripted_model.h"
#include "testing/view_harness.h"
#include "workspace/workspace_model.h"

namespace corvane::app {
namespace {

namespace fs = std::filesystem;
using testing::ViewFaultWatch;

// The keyring of the road: the application's own items, and the earlier
// application's item held back until the test lets it go (so the transfer
// can be seen while it runs).
class GatedKeyring final : public core::SecretStore {
 public:
  core::SecretLookup copyData(const core::SecretItemId& id) override {
    if (id.service.find("Safe Storage") != std::string::npos) {
      std::unique_lock lock(mutex_);
      opened_.wait(lock, [&] { return open_; });
    }
    return inner.copyData(id);
  }
  core::SecretResult add(const core::SecretItemId& id, const core::SecretItemAttributes& a, core::ByteView d) override {
    return inner.add(id, a, d);
  }
  core::SecretResult remove(const core::SecretItemId& id) override { return inner.remove(id); }
  core::FileLock lockForCreate() override { return {}; }
  std::string description() const override { return "gated"; }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

  core::MemorySecretStore inner;

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = true;

 public:
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
};

core::SymmetricKey earlierKey() {
  core::Bytes bytes(32, 0x42);
  return *core::SymmetricKey::fromBytes(bytes);
}

class LegacyImportRoadTest : public ::testing::Test {
 protected:
  // A failed step never leaves the transfer waiting for the keyring.
  ~LegacyImportRoadTest() override { secrets.open(); }

  // Signs in with the earlier data written for the account; `withKeyring`
  // puts the earlier application's safe-storage item into the keyring.
  void signInWithEarlierData(bool withKeyring) {
    app.chooseWorkFolder(temp / "work");
    uid = app.signIn([&](const std::string& id) {
      const agent::AccountScope scope{id, "lokaal", "production"};
      expected = legacy::fixture::writeEarlierData(temp / "config" / "velmora-desktop", scope, earlierKey(),
                                                   withKeyring ? &secrets : nullptr, (temp / "work").string(),
                                                   foundation::firebaseConfig(foundation::currentDesktopBrand()).projectID);
      before = legacy::fixture::checksums(temp / "config" / "velmora-desktop");
    });
    coordinator = app.workspace->findChild<legacyimport::LegacyImportCoordinator*>();
    ASSERT_NE(coordinator, nullptr);
  }

  std::int64_t rows(const std::string& table) {
    return *app->runtime().store().db().queryOne("SELECT COUNT(*) AS n FROM " + table)->integer("n");
  }

  ViewFaultWatch faultWatch;
  corvane::testing::TempDir temp;
  testing::ScriptedModel model{"Overzetten"};
  GatedKeyring secrets;
  testing::RoadApp app{temp.path(), model.baseUrl(), [this](CorvaneApplication::Options& options) {
                         options.secrets = &secrets;
                       }};
  std::unique_ptr<testing::ViewHarness>& harness = app.harness;
  legacyimport::LegacyImportCoordinator* coordinator = nullptr;
  legacy::fixture::Counts expected;
  std::map<std::string, std::string> before;
  std::string uid;
};

TEST_F(LegacyImportRoadTest, AsksOnceAndTheTransferBringsTheEarlierDataOver) {
  ASSERT_NO_FATAL_FAILURE(signInWithEarlierData(true));
  QQuickItem* transfer = app.waitShown("legacyImportTransfer");
  ASSERT_NE(transfer, nullptr) << "the question did not show";
  EXPECT_EQ(coordinator->phase(), "asking");
  QQuickItem* body = app.shown("legacyImportBody");
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->property("text").toString().contains("Velmora Desktop"));
  harness->settle(200);
  harness->screenshot("import-question");

  // While the transfer runs the sheet offers no answer and Escape does not
  // close it.
  secrets.close();
  ASSERT_NO_FATAL_FAILURE(app.click(transfer));
  ASSERT_NE(app.waitShown("legacyImportWorking", 5000), nullptr);
  EXPECT_EQ(coordinator->phase(), "working");
  EXPECT_EQ(app.shown("legacyImportTransfer"), nullptr);
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  harness->settle(200);
  EXPECT_EQ(coordinator->phase(), "working");
  ASSERT_NE(app.shown("legacyImportWorking"), nullptr);
  harness->screenshot("import-working");
  secrets.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->phase() == "idle"; }, 30000)) << coordinator->phase().toStdString();
  ASSERT_TRUE(coordinator->lastResult().has_value());
  const auto& result = *coordinator->lastResult();
  EXPECT_EQ(result.threads, expected.threads);
  EXPECT_EQ(result.checkpoints, expected.checkpoints);
  EXPECT_EQ(result.offlineChats, expected.offlineChats);
  EXPECT_EQ(result.offlineMessages, expected.offlineMessages);
  EXPECT_EQ(result.projects, expected.projects);
  EXPECT_EQ(result.goals, expected.goals);
  EXPECT_EQ(result.recordings, expected.recordings);
  EXPECT_EQ(result.skipped, 0);
  // The counts reach the user as the window's notice.
  const std::string notice = app.workspace->notice().value_or("");
  EXPECT_NE(notice.find(std::to_string(result.chats)), std::string::npos) << notice;
  EXPECT_NE(notice.find(std::to_string(result.recordings)), std::string::npos) << notice;
  EXPECT_EQ(coordinator->resultText().toStdString(), notice);
  // The window shows what arrived: the imported project is the user's.
  EXPECT_EQ(app->runtime().store().desktopProjects({uid, "lokaal", "production"}).size(), 1u);
  EXPECT_EQ(rows("threads"), expected.threads);
  harness->settle(300);
  harness->screenshot("import-result");

  // Asked once: the same account is not asked again, and the earlier data
  // is exactly as it was.
  coordinator->start();
  harness->settle(300);
  EXPECT_EQ(coordinator->phase(), "idle");
  EXPECT_EQ(app.shown("legacyImportTransfer"), nullptr);
  EXPECT_EQ(legacy::fixture::checksums(temp / "config" / "velmora-desktop"), before);
}

TEST_F(LegacyImportRoadTest, WithoutTheEarlierKeyNothingIsImportedAndTheSheetSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(signInWithEarlierData(false));
  QQuickItem* transfer = app.waitShown("legacyImportTransfer");
  ASSERT_NE(transfer, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(transfer));
  QQuickItem* message = app.waitShown("legacyImportMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(coordinator->phase(), "failed");
  EXPECT_EQ(message->property("text").toString(),
            QString::fromStdString(foundation::L10n::localized("NATIVE.IMPORT.FAILED")));
  EXPECT_EQ(rows("threads"), 0);
  EXPECT_EQ(rows("local_chats"), 0);
  EXPECT_FALSE(fs::exists(temp / "data" / "velmora-linux" / "recordings" / "rec-00001"));
  harness->settle(200);
  harness->screenshot("import-key-missing");
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("legacyImportClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->phase() == "idle"; }, 5000));
  EXPECT_EQ(legacy::fixture::checksums(temp / "config" / "velmora-desktop"), before);
}

}  // namespace
}  // namespace corvane::app
