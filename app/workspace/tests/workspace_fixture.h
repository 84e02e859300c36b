#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/backend/backend.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/temp_dir.h"
#include "ui/ui_thread_poster.h"
#include "workspace/basic_runtime_access.h"
#include "workspace/offline_policy.h"
#include "workspace/workspace_model.h"

namespace corvane::workspace::fixtures {

inline constexpr int kWaitMs = 5000;

// A run coordinator that records what it is handed.
class RecordingRunner final : public ChatRunner {
 public:
  bool isRunning(const std::string& chatId) const override { return running.contains(chatId); }
  bool submit(const Submission& submission) override {
    submissions.push_back(submission);
    return accept;
  }
  void stop(const std::string& chatId, const std::string& reason) override { stops.emplace_back(chatId, reason); }
  void leavePlanMode(const std::string& chatId) override { leftPlanMode.push_back(chatId); }
  void setNotice(const std::string& text) override { notices.push_back(text); }

  std::set<std::string> running;
  bool accept = true;
  std::vector<Submission> submissions;
  std::vector<std::pair<std::string, std::string>> stops;
  std::vector<std::string> leftPlanMode;
  std::vector<std::string> notices;
};

// The window's services on the embedded local backend in a temporary
// folder, an in-memory runtime store, preferences in a temporary file and
// a hand-moved clock. The callables answer through the local backend's
// handlers, which a test scripts and counts.
class WorkspaceFixture : public ::testing::Test {
 protected:
  WorkspaceFixture();
  ~WorkspaceFixture() override;

  WorkspaceUser user(std::string uid = "u1", std::string tenant = "school-a") const;
  WorkspaceModel::Services services(bool backgroundChecks = false);
  std::unique_ptr<WorkspaceModel> makeModel(bool backgroundChecks = false, std::string uid = "u1",
                                            std::string tenant = "school-a");

  // Scripted callables: the answer, or a failure when `fails`.
  void answer(const std::string& name, core::JSONValue data, bool fails = false);
  int calls(const std::string& name) const;

  foundation::FlamelinkStore records(const std::string& uid = "u1", const std::string& tenant = "school-a") {
    return foundation::FlamelinkStore(*local, uid, tenant);
  }
  void cloudChat(const std::string& id, foundation::RecordFields fields, const std::string& uid = "u1");
  void localChat(const std::string& id, agent::LocalDocument fields);

  static const core::JSONValue& allAllowed();

  corvane::testing::TempDir dir;
  app::UiThreadPoster poster;
  core::ManualClock clock;
  std::unique_ptr<backend::Backend> local;  // the embedded local backend
  std::unique_ptr<agent::RuntimeStore> store;
  std::unique_ptr<BasicRuntimeAccess> runtime;
  std::unique_ptr<foundation::SettingsStore> preferences;
  RecordingRunner runner;
  std::vector<std::optional<std::string>> folderPicks;  // answers of the folder picker, in order

 private:
  struct Script {
    core::JSONValue data;
    bool fails = false;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Script> scripts_;
  std::map<std::string, int> calls_;
};

}  // namespace corvane::workspace::fixtures
