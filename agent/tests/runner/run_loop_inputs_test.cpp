// The request's inputs as the run loop applies them: plan mode, the tool
// selector, seed to-dos, attached images and a personal-data block.
#include <algorithm>

#include <gtest/gtest.h>

#include "corvane/agent/model/agent_todo.h"
#include "runner_test_support.h"

namespace corvane::agent::test {
namespace {

using core::JSONValue;

// Builds a tool that does nothing but count its runs. The counter is captured by reference, so it
// has to outlive the tool and the run that uses it.
std::shared_ptr<const AgentTool> namedTool(std::string name, ToolKind kind, int& runs) {
  return std::make_shared<FunctionTool>(definitionOf(std::move(name)), kind,
                                        [&runs](const JSONValue&, ToolContext&) {
                                          ++runs;
                                          return ToolOutput::text("ran");
                                        });
}

std::vector<std::string> offered(const ModelRequest& request) {
  std::vector<std::string> names;
  for (const auto& definition : request.tools) names.push_back(definition.name);
  return names;
}

class RunLoopInputsTest : public RunnerFixture {};

TEST_F(RunLoopInputsTest, PlanModeOffersOnlyReadOnlyAndListedToolsAndRefusesTheRest) {
  int planRuns = 0, goalRuns = 0, writeRuns = 0, unknownRuns = 0;
  // The tools are picked so that kind and name disagree: propose_plan is tracked but must be
  // offered, update_goal is read-only but must be held back. A filter that went by kind alone
  // would get both wrong.
  AgentRunRequest req = request(
      "Plan it", {lookupTool(runs_), namedTool("propose_plan", ToolKind::tracked, planRuns),
                  namedTool("update_goal", ToolKind::readOnly, goalRuns),
                  namedTool("write_file", ToolKind::repeatable, writeRuns),
                  namedTool("mystery", ToolKind::unknown, unknownRuns)});
  req.planMode = true;
  req.seedTodos = {"ignored in plan mode"};
  // The scripted model calls two tools it was not offered. Leaving a tool out of the request is
  // therefore not enough; the dispatch has to refuse it as well.
  ScriptedModel model({ScriptedTurn::toolCalls({call("c1", "write_file"), call("c2", "update_goal"),
                                                call("c3", "lookup")}),
                       ScriptedTurn::answer("Here is the plan.")});
  EventLog log;
  const AgentRunResult result = run(req, model, log);
  ASSERT_TRUE(result.success) << result.message;

  const auto requests = model.requests();
  // A second request shows that the refusals went back to the model as results and did not end the
  // run.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(offered(requests[0]), (std::vector<std::string>{"lookup", "propose_plan"}));
  EXPECT_EQ(writeRuns, 0);
  EXPECT_EQ(goalRuns, 0);
  EXPECT_EQ(runs_.lookup, 1);
  const auto& sent = requests[1].messages;
  // Finds the result a call got in the second request. The "<missing>" text makes an absent result
  // fail the comparison legibly.
  auto resultOf = [&](const std::string& id) -> std::string {
    for (const auto& m : sent) {
      if (m.toolCallID == id) return m.text();
    }
    return "<missing>";
  };
  for (const std::string name : {"write_file", "update_goal"}) {
    const std::string id = name == "write_file" ? "c1" : "c2";
    EXPECT_EQ(resultOf(id), "Refused: " + name +
                                " is not available in plan mode, which is read-only. Nothing was "
                                "changed. Describe the change as a step in the plan instead.");
  }
  // The call had no query, so nothing follows the space; with the query "x" the same tool answers
  // "found x".
  EXPECT_EQ(resultOf("c3"), "found ");
  const auto trace = log.trace();
  // Plan mode drops the seed to-dos set above, so no event announces them.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "todos"), 0);
}

TEST_F(RunLoopInputsTest, ToolSelectorReplacesTheToolsAndNeverSeesRequestOnlyMessages) {
  AgentRunRequest req = request("Go", {lookupTool(runs_)});
  AgentMessage hidden = AgentMessage::human("stored nudge", "hidden-1");
  // Marks the message as one meant for a model request alone. It sits in the history here to check
  // that the selector's view leaves it out.
  hidden.requestOnly = true;
  req.history = {AgentMessage::human("earlier", "h-1"), hidden};
  std::vector<std::vector<std::string>> seen;
  int touchRuns = 0;
  auto touch = namedTool("touch", ToolKind::repeatable, touchRuns);
  // Called once for each model step. The ids are recorded before the choice, so a size of 1 means
  // the first step: that one gets no tools, the next gets touch, which is not in the request's own
  // list.
  req.toolSelector = [&](const std::vector<AgentMessage>& messages) {
    std::vector<std::string> ids;
    for (const auto& m : messages) ids.push_back(m.id);
    seen.push_back(ids);
    return seen.size() == 1 ? AgentRunRequest::ToolList{} : AgentRunRequest::ToolList{touch};
  };
  ScriptedModel model({ScriptedTurn::toolCalls({call("c1", "lookup")}), ScriptedTurn::answer("ok")});
  EventLog log;
  ASSERT_TRUE(run(req, model, log).success);
  const auto requests = model.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].tools.empty());
  EXPECT_EQ(offered(requests[1]), std::vector<std::string>{"touch"});
  ASSERT_EQ(seen.size(), 2u);
  // Dropping the hidden message must not cost the rest of the history, so the earlier stored
  // message still has to come first.
  for (const auto& ids : seen) {
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "hidden-1"), ids.end());
    EXPECT_EQ(ids.front(), "h-1");
  }
  // The selector only chooses what is offered; the run's own table still
  // dispatches the call.
  EXPECT_EQ(runs_.lookup, 1);
}

TEST_F(RunLoopInputsTest, SeedTodosAreCutToThirtyOfAtMostFiveHundredCharacters) {
  AgentRunRequest req = request("Go");
  for (int i = 0; i < 35; ++i) req.seedTodos.push_back("todo " + std::to_string(i));
  req.seedTodos[0] = std::string(600, 'x');
  ScriptedModel model({ScriptedTurn::answer("ok")});
  EventLog log;
  ASSERT_TRUE(run(req, model, log).success);
  const auto trace = log.trace();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0], "status:initialiseren");
  EXPECT_EQ(trace[1], "todos");
  const auto latest = store_->checkpoint(scope_.threadID());
  ASSERT_TRUE(latest);
  ASSERT_EQ(latest->state.todos.size(), 30u);
  EXPECT_EQ(latest->state.todos[0].content, std::string(500, 'x'));
  EXPECT_EQ(latest->state.todos[29].content, "todo 29");
  EXPECT_EQ(latest->state.todos[29].status, AgentTodo::Status::pending);

  // The same thread without new seeds: to-dos stored by the earlier run do not cause another
  // event.
  EventLog quiet;
  ScriptedModel again({ScriptedTurn::answer("ok")});
  ASSERT_TRUE(run(request("Again", {}, "message-2"), again, quiet).success);
  const auto quietTrace = quiet.trace();
  EXPECT_EQ(std::count(quietTrace.begin(), quietTrace.end(), "todos"), 0);
}

TEST_F(RunLoopInputsTest, AttachedImagesTravelAsReferencesAndReachTheModelInline) {
  const std::string image = "data:image/png;base64,iVBORw0KGgo=";
  AgentRunRequest req = request("What is this?");
  req.images = {{"photo.png", image}};
  ScriptedModel model({ScriptedTurn::answer("A pixel.")});
  EventLog log;
  ASSERT_TRUE(run(req, model, log).success);
  const auto requests = model.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& sent = requests[0].messages;
  // The prompt is the last message of the request and has three parts: its text, a label with the
  // file name, and the image itself. The label is how the model learns the name.
  const AgentMessage& human = sent.back();
  const auto* parts = human.content.arrayValue();
  ASSERT_NE(parts, nullptr);
  ASSERT_EQ(parts->size(), 3u);
  EXPECT_EQ((*parts)[1].string("text"), "Attached image: photo.png");
  EXPECT_EQ(human.imageURLs(), std::vector<std::string>{image});
  // The checkpoint keeps only the reference.
  const auto latest = store_->checkpoint(scope_.threadID());
  ASSERT_TRUE(latest);
  std::vector<std::string> stored;
  // Walks all stored messages rather than the last one, so an inline copy left in any of them
  // would show up here as a second URL or one without the reference prefix.
  for (const auto& m : latest->state.messages) {
    for (const auto& url : m.imageURLs()) stored.push_back(url);
  }
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(stored[0].starts_with("desktop-image:"));
}

TEST_F(RunLoopInputsTest, PersonalDataBlockCarriesTheTextAndTheRedactedPrompt) {
  struct Case {
    // A JSON value rather than a string, so that a wrongly typed field can be tried too: the
    // number 7 must give no redacted prompt instead of an error.
    JSONValue redacted;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {{JSONValue("My name is [NAME]"), "My name is [NAME]"},
                                   {JSONValue(7), std::nullopt}};
  int n = 0;
  for (const Case& c : cases) {
    ScriptedModel model({ScriptedTurn::fail(AgentError::provider(
        "failed-precondition", "Je bericht bevat persoonsgegevens.",
        JSONValue::object({{"code", "PII_BLOCKED"}, {"redactedPrompt", c.redacted}})))});
    EventLog log;
    const AgentRunResult result =
        run(request("Ik ben Jan", {}, "pii-" + std::to_string(n++)), model, log);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.status, RunStatus::error);
    EXPECT_EQ(result.message, "Je bericht bevat persoonsgegevens.");
    // The block's text is given as the response too, and the run reports no error code although
    // the provider's details hold one.
    EXPECT_EQ(result.response, result.message);
    EXPECT_EQ(result.redactedPrompt, c.expected);
    EXPECT_FALSE(result.errorCode);
  }
}

}  // namespace
}  // namespace corvane::agent::test
