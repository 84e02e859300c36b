// The command safety settings on the real command manager and runtime
// store: loaded, changed one field at a time within the policy, rules
// removed, and every failure shown without losing what is stored.
#include "commands/command_settings_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"
#include "corvane/testing/temp_dir.h"
#include "ui/ui_thread_poster.h"

namespace corvane::commands_ui {
namespace {

class CommandSettingsModelTest : public ::testing::Test {
 protected:
  CommandSettingsModelTest() {
    std::filesystem::create_directories(folder);
    approved = store.approveRoot(folder.string());
    commands::CommandManagerConfiguration configuration;
    configuration.readLoginShellPath = false;
    configuration.sandboxOverride = agent::SandboxInfo{sandbox, std::nullopt, std::nullopt};
    manager = std::make_unique<commands::CommandManager>(std::move(configuration));
  }

  void attach(CommandSettingsModel& model) {
    CommandSettingsAccess access;
    access.manager = manager.get();
    access.store = &store;
    access.scope = [] { return agent::AccountScope{"anna", "school", "production"}; };
    access.policy = [this] { return policy; };
    access.text = [](std::string_view key, const foundation::TextParams&) { return std::string(key); };
    model.setAccess(std::move(access));
  }

  // Runs the model's work and delivers its answers.
  static void settle(CommandSettingsModel& model) {
    model.waitForWork();
    QCoreApplication::processEvents();
  }

  app::UiThreadPoster poster;
  corvane::testing::TempDir temp;
  std::filesystem::path folder = temp.path() / "project";
  agent::RuntimeStore store{std::nullopt, core::DataProtection()};
  std::string approved;
  bool sandbox = true;
  agent::CommandAdminPolicy policy;
  std::unique_ptr<commands::CommandManager> manager;
};

TEST_F(CommandSettingsModelTest, AFolderWithoutSettingsShowsTheDefaultsAndSavesOneFieldAtATime) {
  CommandSettingsModel model;
  attach(model);
  model.setFolder(QString::fromStdString(approved));
  EXPECT_FALSE(model.loaded());
  settle(model);
  ASSERT_TRUE(model.loaded());
  EXPECT_EQ(model.mode(), "ask");
  EXPECT_TRUE(model.rules().isEmpty());
  EXPECT_TRUE(model.error().isEmpty());

  model.setAllowPackageInstalls(true);
  settle(model);
  EXPECT_TRUE(model.allowPackageInstalls());
  model.setMode("sandbox_auto");
  settle(model);
  EXPECT_EQ(model.mode(), "sandbox_auto");
  // The earlier field stayed: each save carries its own field only.
  EXPECT_TRUE(model.allowPackageInstalls());

  // A second form on the same folder reads what was stored.
  CommandSettingsModel again;
  attach(again);
  again.setFolder(QString::fromStdString(approved));
  settle(again);
  EXPECT_EQ(again.mode(), "sandbox_auto");
  EXPECT_TRUE(again.allowPackageInstalls());
}

TEST_F(CommandSettingsModelTest, ARefusedSaveShowsTheErrorAndKeepsTheStoredValue) {
  CommandSettingsModel model;
  attach(model);
  model.setFolder(QString::fromStdString(approved));
  settle(model);
  // The device asks for every command: an automatic mode is refused.
  policy = agent::CommandAdminPolicy().applyingDeviceMode("ask");
  ASSERT_FALSE(policy.autoRunAllowed);
  EXPECT_FALSE(model.modes()[1].toMap()["enabled"].toBool());
  EXPECT_TRUE(model.modes()[0].toMap()["enabled"].toBool());
  EXPECT_FALSE(model.packageToggleEnabled());
  model.setMode("trusted");
  settle(model);
  EXPECT_EQ(model.error(), "DESKTOP_COMMAND_SAFETY.SAVE_ERROR");
  EXPECT_EQ(model.mode(), "ask");

  // The next successful save clears the error.
  model.setUseSandbox(false);
  settle(model);
  EXPECT_TRUE(model.error().isEmpty());
  EXPECT_FALSE(model.useSandbox());
  EXPECT_FALSE(model.networkToggleEnabled());
}

TEST_F(CommandSettingsModelTest, AFolderThatIsNotApprovedFailsToLoadAndStaysUnloaded) {
  CommandSettingsModel model;
  attach(model);
  const auto other = temp.path() / "elsewhere";
  std::filesystem::create_directories(other);
  model.setFolder(QString::fromStdString(other.string()));
  settle(model);
  EXPECT_FALSE(model.loaded());
  EXPECT_EQ(model.error(), "DESKTOP_COMMAND_SAFETY.LOAD_ERROR");
}

TEST_F(CommandSettingsModelTest, WithoutASandboxItsOptionsAreOff) {
  sandbox = false;
  commands::CommandManagerConfiguration configuration;
  configuration.readLoginShellPath = false;
  configuration.sandboxOverride = agent::SandboxInfo{false, std::nullopt, std::string("none")};
  manager = std::make_unique<commands::CommandManager>(std::move(configuration));
  CommandSettingsModel model;
  attach(model);
  model.setFolder(QString::fromStdString(approved));
  // Not loaded yet: no sandbox known, so its options are off already.
  EXPECT_FALSE(model.sandboxToggleEnabled());
  settle(model);
  EXPECT_FALSE(model.sandboxToggleEnabled());
  EXPECT_FALSE(model.packageToggleEnabled());
  EXPECT_FALSE(model.modes()[2].toMap()["enabled"].toBool());
  EXPECT_TRUE(model.modes()[1].toMap()["enabled"].toBool());
}

TEST_F(CommandSettingsModelTest, AnAnswerForAFolderNoLongerShownIsDropped) {
  CommandSettingsModel model;
  attach(model);
  model.setFolder(QString::fromStdString(approved));
  model.waitForWork();
  // The folder changes before the first answer is delivered.
  model.setFolder(QString());
  QCoreApplication::processEvents();
  EXPECT_FALSE(model.loaded());
  EXPECT_FALSE(model.hasFolder());
}

}  // namespace
}  // namespace corvane::commands_ui
