// The workspace road of the toolbar, the editors and the dialogs, before a
// workspace is attached and with positions the chat does not hold.
#include <gtest/gtest.h>

#include <QObject>
// The agent's headers name a member emit(), which Qt's keyword would eat.
#undef emit
#include "chatrun/chat_run_coordinator.h"
#include "chatscreen/workspace_model_port.h"
#include "corvane/agent/runner/goals.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/error.h"

namespace corvane::chatscreen {
namespace {

class WorkspaceModelPortTest : public ::testing::Test {
 protected:
  WorkspaceModelPort::Services services() {
    WorkspaceModelPort::Services s;
    s.runtime = &runtime;
    s.scope = scope;
    s.messages = [this](const std::string&) { return messages; };
    return s;
  }

  agent::RuntimeStore runtime{std::nullopt, core::DataProtection::keyless()};
  agent::AccountScope scope{"uid-1", "school-a", "production"};
  chatrun::ChatRunCoordinator coordinator{chatrun::ChatRunCoordinator::Services{}};
  std::vector<chatmodel::ChatMessage> messages = std::vector<chatmodel::ChatMessage>(2);
};

TEST_F(WorkspaceModelPortTest, AGoalWithoutAWorkspaceIsRefusedAndNothingIsStored) {
  WorkspaceModelPort port(coordinator, services());
  EXPECT_THROW(port.storeGoal("chat-1", "Een essay", {{"Drie bronnen", false}}, std::nullopt), Error);
  EXPECT_FALSE(agent::runner::GoalStore(runtime).loadGoal(agent::ChatScope{scope, "chat-1"}).has_value());
}

TEST_F(WorkspaceModelPortTest, ARestoreToAPositionTheChatDoesNotHoldRemovesNothing) {
  WorkspaceModelPort port(coordinator, services());
  for (const std::int64_t position : {std::int64_t{-1}, std::int64_t{2}, std::int64_t{1} << 40}) {
    bool answered = false;
    std::optional<std::string> prompt = "unset";
    port.restore(position, "chat-1", [&](std::optional<std::string> removed) {
      answered = true;
      prompt = std::move(removed);
    });
    EXPECT_TRUE(answered) << position;
    EXPECT_FALSE(prompt.has_value()) << position;
  }
}

TEST_F(WorkspaceModelPortTest, AChatOutsideAProjectHasNoProjectName) {
  WorkspaceModelPort port(coordinator, services());
  EXPECT_EQ(port.projectName("chat-1"), std::nullopt);
  // Without a workspace the inspector is closed on its first panel.
  EXPECT_EQ(port.inspectorState("chat-1"), workspace::InspectorState{});
}

}  // namespace
}  // namespace corvane::chatscreen
