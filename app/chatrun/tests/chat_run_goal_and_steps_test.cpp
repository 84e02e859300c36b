/*
 * Runs whole chat turns against a scripted model server and checks two things: how a chat's goal
 * shapes a run, and what happens when a run reaches its step limit. The goal tests store a goal
 * first, submit a prompt, and read the tools and the system message out of the request the server
 * received. The step tests share a fixture that brings a run to its pause; each test then gives
 * its own answer, allow or decline. The script is set before submit, because the server takes its
 * turns from it in order.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "chat_run_harness.h"
#include "corvane/agent/runner/goals.h"
#include "corvane/files/file_tools.h"
#include "corvane/integrations/tools/integration_tools.h"

namespace corvane::chatrun::testing {
namespace {

using core::JSONValue;
using Status = agent::DesktopGoal::Status;

// Goals are stored under a scope, and a run finds a goal only under the same one. The uid and
// tenant therefore come from the harness; with other values the "active" case would see no goal at
// all.
agent::ChatScope scopeOf(const std::string& chatId) {
  return agent::ChatScope{{ChatRunHarness::kUid, ChatRunHarness::kTenant, "production"}, chatId};
}

// The file tools and the planning tools, chosen the way the tool box
// chooses them from the turn's selection.
agent::AgentRunRequest::ToolList planningToolbox(agent::ToolContext&, const app::ToolSelection& selection) {
  auto tools = files::FileTools::tools(selection.hasWorkspace, selection.planMode, false);
  integrations::IntegrationToolOptions options;
  options.offline = selection.offline;
  options.planMode = selection.planMode;
  // This flag carries the goal's state into the tool choice. Without it the planning tools would
  // be chosen alike for an active and a paused goal.
  options.goalActive = selection.goalActive;
  for (auto& tool : integrations::IntegrationTools::planningTools(options)) tools.push_back(std::move(tool));
  return tools;
}

// Collects tools[i].function.name from a request body. A body without a tools array gives an empty
// list, and a function without a name is kept as "".
std::vector<std::string> offeredTools(const JSONValue& body) {
  std::vector<std::string> names;
  if (const auto* tools = body.member("tools"); tools != nullptr && tools->isArray()) {
    for (const auto& tool : *tools->arrayValue()) {
      if (const auto* function = tool.member("function")) names.push_back(function->string("name").value_or(""));
    }
  }
  return names;
}

bool offers(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// One row of the goal test. The name ends the chat id and is also the test's name, so it must be
// unique and hold just letters, digits or underscores.
struct GoalCase {
  const char* name;
  std::optional<Status> stored;  // none: the chat has no goal
  bool offered;                  // update_goal among the run's tools
};

class ChatRunGoalTest : public ::testing::TestWithParam<GoalCase> {};

// The tool and the prompt follow different rules: update_goal needs an active goal, while the
// goal's text reaches the system message for any stored goal, so also when it is paused or
// achieved.
TEST_P(ChatRunGoalTest, TheGoalToolIsOfferedOnlyForAnActiveGoalAndThePromptCarriesTheGoal) {
  ChatRunHarness h(false, planningToolbox);
  const std::string chatId = std::string("chat-goal-") + GetParam().name;
  h.createChat(chatId);
  agent::runner::GoalStore goals(h.store());
  if (GetParam().stored) {
    // Only "paused" is passed as an explicit status. The other two follow from the criterion: met
    // = false gives active, met = true gives achieved, both with std::nullopt as status.
    const bool achieved = *GetParam().stored == Status::achieved;
    goals.setGoal("Schrijf het verslag over vulkanen", {{"Het verslag staat in de map", achieved}},
                  *GetParam().stored == Status::paused ? std::optional<Status>(Status::paused) : std::nullopt,
                  scopeOf(chatId));
    // Checks the derived status before the run, so a wrong setup fails here and not as a puzzling
    // tool list later.
    ASSERT_EQ(goals.loadGoal(scopeOf(chatId))->status, *GetParam().stored);
  }
  h.script({ScriptedTurn::answer("Goed.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Begin"), chatId, h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto bodies = h.chatRequestBodies();
  ASSERT_FALSE(bodies.empty());
  const auto names = offeredTools(bodies[0]);
  // Proves that the toolbox was used, so a missing update_goal below cannot come from an empty
  // tool list.
  EXPECT_TRUE(offers(names, "write_file"));
  EXPECT_EQ(offers(names, "update_goal"), GetParam().offered);
  EXPECT_EQ(systemText(bodies[0]).find("Schrijf het verslag over vulkanen") != std::string::npos,
            GetParam().stored.has_value());
}

INSTANTIATE_TEST_SUITE_P(Goals, ChatRunGoalTest,
                         ::testing::Values(GoalCase{"none", std::nullopt, false}, GoalCase{"active", Status::active, true},
                                           GoalCase{"paused", Status::paused, false},
                                           GoalCase{"achieved", Status::achieved, false}),
                         [](const ::testing::TestParamInfo<GoalCase>& c) { return std::string(c.param.name); });

// The model's first turn calls update_goal, its second answers in text. The change must show up in
// two places: in the stored goal, read back through GoalStore, and in the workspace's record of
// updateGoal calls.
TEST(ChatRunGoal, TheModelReachesTheGoalAndTheWorkspaceHearsOfIt) {
  ChatRunHarness h(false, planningToolbox);
  h.createChat("chat-reach");
  agent::runner::GoalStore goals(h.store());
  goals.setGoal("Maak de notities", {{"notes.txt bestaat", false}}, std::nullopt, scopeOf("chat-reach"));
  // The goal has a single criterion, addressed as number 1. The call reports it as met and claims
  // the whole goal as achieved in the same step.
  h.script({ScriptedTurn::tool(JSONValue::object(
                {{"name", "update_goal"},
                 {"arguments", JSONValue::object({{"criteria", JSONValue::array({JSONValue::object(
                                                                   {{"number", 1}, {"met", true}})})},
                                                  {"achieved", true}})}})),
            ScriptedTurn::answer("Het doel is bereikt.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Ga door"), "chat-reach", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  EXPECT_EQ(goals.loadGoal(scopeOf("chat-reach"))->status, Status::achieved);
  // Guards the back() calls below, which are undefined on an empty vector.
  ASSERT_FALSE(h.workspace().goals.empty());
  EXPECT_EQ(h.workspace().goals.back().first, "chat-reach");
  EXPECT_EQ(h.workspace().goals.back().second.status, Status::achieved);
}

}  // namespace
}  // namespace corvane::chatrun::testing

#include "chatrun/chat_run_texts.h"
#include "corvane/backend/document_value.h"

namespace corvane::chatrun::testing {
namespace {

std::string field(const backend::DocumentData& data, const char* key) {
  const auto it = data.find(key);
  return it != data.end() && it->second.stringValue() ? *it->second.stringValue() : std::string("<missing>");
}

// Looks one map deeper, as in deepAgent.status. A missing outer map and a missing inner key both
// read as "<missing>", so a failed check prints that instead of crashing.
std::string nestedField(const backend::DocumentData& data, const char* map, const char* key) {
  const auto it = data.find(map);
  if (it == data.end() || it->second.mapValue() == nullptr) return "<missing>";
  return field(*it->second.mapValue(), key);
}

ScriptedTurn writeFile(const std::string& path) {
  return ScriptedTurn::tool(JSONValue::object(
      {{"name", "write_file"}, {"arguments", JSONValue::object({{"file_path", path}, {"content", "regel\n"}})}}));
}

// A run whose limit is two steps, asked for three files: it pauses at its
// limit and waits for the user.
class StepLimitScenario : public ::testing::Test {
 protected:
  // The last argument is the step limit. The empty tool source leaves the runs with the file
  // tools, which is all that write_file needs.
  ChatRunHarness h{false, {}, false, 2};
  std::string messageId;

  // Three tool turns against a limit of two leave the third file unwritten. The pause counts as an
  // ended run, which is why waitForRuns(1) returns here. A fatal failure in SetUp keeps the test
  // body from running, so both tests can rely on messageId and on the open offer.
  void SetUp() override {
    h.createChat("chat-limit");
    h.script({writeFile("/een.txt"), writeFile("/twee.txt"), writeFile("/drie.txt"), ScriptedTurn::answer("Alles staat er.")});
    ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Maak drie bestanden"), "chat-limit", h.model(),
                                       h.folder()));
    ASSERT_TRUE(h.waitForRuns(1));
    ASSERT_TRUE(h.coordinator().recursionApprovals().contains("chat-limit"));
    messageId = h.coordinator().recursionApprovals().at("chat-limit").message;
    const auto paused = *h.message(messageId);
    // The record stays "streaming" during the pause although isRunning is already false; the
    // waiting shows in deepAgent.status and in recursionApprovals.
    ASSERT_EQ(field(paused, "status"), "streaming");
    ASSERT_EQ(nestedField(paused, "deepAgent", "status"), "wacht_op_goedkeuring");
    ASSERT_FALSE(h.coordinator().isRunning("chat-limit"));
    ASSERT_EQ(h.workspace().notifications.back(), "DESKTOP_NOTIFICATIONS.RECURSION_APPROVAL");
    ASSERT_FALSE(std::filesystem::exists(std::filesystem::path(h.folder()) / "drie.txt"));
  }
};

// Continuing must reuse the paused record: the same id, one message in the chat, and the answer of
// the fourth scripted turn as its response.
TEST_F(StepLimitScenario, AllowingMoreStepsContinuesTheRunIntoTheSameRecord) {
  const std::size_t asked = h.chatRequests();
  h.coordinator().allowMoreSteps("chat-limit");
  EXPECT_TRUE(h.coordinator().recursionApprovals().empty());
  EXPECT_TRUE(h.coordinator().isRunning("chat-limit"));
  // The count runs on from SetUp: the pause was the first ended run, the continued one is the
  // second.
  ASSERT_TRUE(h.waitForRuns(2));
  EXPECT_GT(h.chatRequests(), asked);
  const auto messages = h.messagesOfChat("chat-limit");
  ASSERT_EQ(messages.size(), 1u);  // no second record
  EXPECT_EQ(field(messages[0], "id"), messageId);
  EXPECT_EQ(field(messages[0], "status"), "afgerond");
  EXPECT_EQ(field(messages[0], "response"), "Alles staat er.");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(h.folder()) / "drie.txt"));
  EXPECT_TRUE(h.coordinator().pendingJobs().empty());
}

TEST_F(StepLimitScenario, DecliningMoreStepsEndsTheRunAsStopped) {
  const std::size_t asked = h.chatRequests();
  h.coordinator().declineMoreSteps("chat-limit");
  EXPECT_TRUE(h.coordinator().recursionApprovals().empty());
  EXPECT_TRUE(h.coordinator().pendingJobs().empty());
  EXPECT_FALSE(h.coordinator().isRunning("chat-limit"));
  // The offer and the job are gone as soon as declineMoreSteps returns, but the record may change
  // later, so it is polled while events are processed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return field(*h.message(messageId), "status") == "gestopt"; }, 10000));
  const auto record = *h.message(messageId);
  EXPECT_EQ(field(record, "response"), std::string(keys::kStoppedBeforeCompletion));
  EXPECT_EQ(nestedField(record, "deepAgent", "status"), "gestopt");
  EXPECT_EQ(h.chatRequests(), asked);  // the model is not asked again
  // trackerRemove records the chat id, whereas trackerFinish records the message id, so
  // "chat-limit" here shows that the tracker entry was removed and not finished.
  EXPECT_EQ(h.workspace().tracker.back(), (std::pair<std::string, TrackerEnd>{"chat-limit", TrackerEnd::removed}));
  // A second answer to the same offer changes nothing.
  h.coordinator().allowMoreSteps("chat-limit");
  EXPECT_FALSE(h.coordinator().isRunning("chat-limit"));
}

}  // namespace
}  // namespace corvane::chatrun::testing
