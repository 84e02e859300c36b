/*
 * Drives whole runs against a scripted model, whose turns are handed out in order, one per call,
 * including calls made to summarise. A run stores its conversation as checkpoints, sends requests
 * built from it, dispatches the tool calls and reports events along the way. The tests then
 * compare three views of the same run: the result, the events, and what the store and the recorded
 * requests hold. Where the order of things matters, a tool or the model itself acts from inside
 * the run, or the test waits for a model call first.
 */
#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "corvane/agent/runner/request_history.h"
#include "corvane/agent/runner/token_estimates.h"
#include "runner_test_support.h"

namespace corvane::agent::test {
namespace {

using core::JSONValue;

// How many token events a text gives depends on how it is streamed, so the order of the other
// events is compared without them.
std::vector<std::string> withoutTokens(std::vector<std::string> trace) {
  trace.erase(std::remove(trace.begin(), trace.end(), "token"), trace.end());
  return trace;
}

// Searches from the end and returns a pointer into the given vector, null when the role does not
// occur. The vector must live as long as the pointer is used, which is why callers keep the
// messages in a local.
const AgentMessage* lastOfRole(const std::vector<AgentMessage>& messages, AgentMessage::Role role) {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (it->role == role) return &*it;
  }
  return nullptr;
}

class RunLoopTest : public RunnerFixture {};

TEST_F(RunLoopTest, AnswerWithTwoToolCallsEmitsTheEventSequenceAndFinishes) {
  // Text and calls come in one answer. The spaces and the line break around the text are there to
  // show that the note's label is trimmed.
  ScriptedModel model({ScriptedTurn::toolCalls({call("c1", "lookup", JSONValue::object({{"query", "x"}})),
                                                call("c2", "touch")},
                                               "  Let me check.\n"),
                       ScriptedTurn::answer("All done.")});
  EventLog log;
  const AgentRunResult result =
      run(request("Do it", {lookupTool(runs_), repeatableTool(runs_)}), model, log);

  ASSERT_TRUE(result.success) << result.message;
  EXPECT_EQ(result.message, "Response generated successfully");
  EXPECT_EQ(result.response, "All done.");
  EXPECT_EQ(result.toolUse, (std::vector<std::string>{"lookup", "touch"}));
  EXPECT_EQ(runs_.lookup, 1);
  EXPECT_EQ(runs_.repeatable, 1);

  const auto trace = withoutTokens(log.trace());
  ASSERT_GE(trace.size(), 4u);
  // The note's id is not known in advance. It is taken from its fixed place after two statuses and
  // the first checkpoint, checked for its prefix and then used in the expected list.
  const std::string note = trace[3];
  EXPECT_EQ(note.rfind("step:note-", 0), 0u) << note;
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "status:initialiseren", "status:streaming", "checkpoint:bezig", note,
                       "retract", "toolStart:lookup,touch", "step:tool:c1:running",
                       "step:tool:c2:running", "toolEnd:lookup", "step:tool:c1:completed",
                       "toolEnd:touch", "step:tool:c2:completed", "checkpoint:afgerond",
                       "status:afgerond"}));
  for (const AgentEvent& event : log.events()) {
    if (const auto* s = event.get<AgentEvent::Step>(); s && s->step.kind == AgentTimelineStep::Kind::note) {
      EXPECT_EQ(s->step.label, "Let me check.");
    }
  }

  // The second request carries the answer and both results.
  const auto requests = model.requests();
  // Five messages: system, prompt, the answer with its two calls, and one result for each call in
  // the order of the calls. Index 3 is therefore the lookup and index 4 belongs to c2.
  ASSERT_EQ(requests.size(), 2u);
  const auto& sent = requests[1].messages;
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].role, AgentMessage::Role::system);
  EXPECT_EQ(sent[3].content, JSONValue("found x"));
  EXPECT_EQ(sent[4].toolCallID, "c2");

  ASSERT_TRUE(result.checkpoint);
  EXPECT_EQ(result.checkpoint->status, "afgerond");
  const auto latest = store_->checkpoint(scope_.threadID());
  ASSERT_TRUE(latest);
  // The checkpoint named in the result must be the newest one in the store, since a later run
  // continues from there.
  EXPECT_EQ(result.checkpoint->outputCheckpointId, latest->id);
  EXPECT_EQ(store_->recoverableRunStatus(scope_.threadID()), "complete");
  EXPECT_TRUE(active_.activeThreadIDs().empty());
}

TEST_F(RunLoopTest, StepLimitOfFourPausesWithApprovalAndResumes) {
  std::vector<ScriptedTurn> turns;
  // A turn with tools uses two steps, one for the model and one for the tools, so a limit of 4 is
  // spent after two turns. The script has no third turn: a run that went on would find nothing to
  // answer with.
  for (int i = 0; i < 2; ++i) turns.push_back(ScriptedTurn::toolCalls({call("t" + std::to_string(i), "touch")}));
  ScriptedModel model(turns);
  EventLog log;
  AgentRunRequest first = request("Work", {repeatableTool(runs_)});
  // A limit set on the request is taken as it stands, even below the minimum of 25 that
  // AgentRunner::stepLimit applies to a configured value.
  first.recursionLimit = 4;
  const AgentRunResult paused = run(first, model, log);

  // A pause counts as success; the status is what tells it from a finished run.
  ASSERT_TRUE(paused.success) << paused.message;
  EXPECT_EQ(paused.status, RunStatus::waitingForApproval);
  EXPECT_EQ(paused.message, "Step limit reached");
  EXPECT_EQ(model.callCount(), 2u);
  const auto latest = store_->checkpoint(scope_.threadID());
  ASSERT_TRUE(latest);
  ASSERT_TRUE(paused.recursionApproval);
  // The approval names the checkpoint to resume from, the limit of 4 that was reached, 400, and a
  // count of 0 as nothing has been approved yet.
  EXPECT_EQ(*paused.recursionApproval, (RecursionApproval{latest->id, 4, 400, 0}));
  EXPECT_EQ(paused.checkpoint->status, "wacht_op_goedkeuring");
  // The stored status stays "running" during the pause, where a finished run is stored as
  // "complete".
  EXPECT_EQ(store_->recoverableRunStatus(scope_.threadID()), "running");
  const auto trace = log.trace();
  EXPECT_EQ(std::vector<std::string>(trace.end() - 2, trace.end()),
            (std::vector<std::string>{"checkpoint:wacht_op_goedkeuring",
                                      "status:wacht_op_goedkeuring"}));

  ScriptedModel next({ScriptedTurn::answer("Finished after approval.")});
  // A copy of the paused request, so the message id and the prompt are the same. The prompt is
  // still there, which makes the count of human messages below a real check: adding it again would
  // give 2.
  AgentRunRequest resume = first;
  resume.resumeFromCheckpoint = true;
  resume.checkpointID = paused.recursionApproval->checkpointId;
  // Raised from 4 to 8, with the approval counted, so the resumed run has steps left for its
  // answer.
  resume.recursionLimit = 8;
  resume.recursionApprovalCount = 1;
  EventLog log2;
  const AgentRunResult done = run(resume, next, log2);
  ASSERT_TRUE(done.success) << done.message;
  EXPECT_EQ(done.status, RunStatus::afgerond);
  EXPECT_EQ(done.response, "Finished after approval.");
  // No new user message: the resumed run continues the stored conversation.
  const auto sent = next.requests().at(0).messages;
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const AgentMessage& m) { return m.role == AgentMessage::Role::human; }),
            1);
}

TEST_F(RunLoopTest, InstructionSentDuringAToolCallReachesTheNextModelCall) {
  // The tool sends the instruction itself, which fixes the moment: the run is busy with a tool
  // batch and the next model call has yet to be made.
  auto steer = std::make_shared<FunctionTool>(
      definitionOf("steer"), ToolKind::readOnly, [this](const JSONValue&, ToolContext&) {
        runner_.sendInstruction("message-1", "  also check the tests \n");
        return ToolOutput::text("ok");
      });
  ScriptedModel model({ScriptedTurn::toolCalls({call("c1", "steer")}), ScriptedTurn::answer("ok")});
  EventLog log;
  const AgentRunResult result = run(request("Go", {steer}), model, log);
  ASSERT_TRUE(result.success) << result.message;

  const auto sent = model.requests().at(1).messages;
  const AgentMessage* human = lastOfRole(sent, AgentMessage::Role::human);
  ASSERT_TRUE(human);
  EXPECT_EQ(human->text(), "also check the tests");
  // An instruction that was applied is no longer pending, so it cannot be given to the model
  // twice.
  EXPECT_TRUE(store_->pendingInstructions(scope_.threadID(), "message-1").empty());
  // The end of the run closes its queue, and a late instruction is refused with an error instead
  // of waiting for a run that will not read it.
  EXPECT_THROW(runner_.sendInstruction("message-1", "late"), AgentError);
}

TEST_F(RunLoopTest, InstructionAppliedBeforeAStepLimitPauseIsSavedInTheCheckpoint) {
  auto steer = std::make_shared<FunctionTool>(
      definitionOf("steer"), ToolKind::readOnly, [this](const JSONValue&, ToolContext&) {
        runner_.sendInstruction("message-1", "keep going");
        return ToolOutput::text("ok");
      });
  ScriptedModel model({ScriptedTurn::toolCalls({call("c1", "steer")})});
  AgentRunRequest req = request("Go", {steer});
  // Room for one turn only: the model call and its tools use up both steps. The instruction
  // arrives in the last of them, with no further model call before the pause to carry it.
  req.recursionLimit = 2;
  EventLog log;
  const AgentRunResult paused = run(req, model, log);
  ASSERT_EQ(paused.status, RunStatus::waitingForApproval) << paused.message;

  const auto latest = store_->checkpoint(scope_.threadID());
  ASSERT_TRUE(latest);
  // The instruction has left the queue by now, so this checkpoint is what keeps it; had the pause
  // saved its state before applying it, the text would be lost on resuming.
  const AgentMessage* human = lastOfRole(latest->state.messages, AgentMessage::Role::human);
  ASSERT_TRUE(human);
  EXPECT_EQ(human->text(), "keep going");
  // The approval must point at the checkpoint that holds the instruction, not at one saved before
  // it.
  EXPECT_EQ(paused.recursionApproval->checkpointId, latest->id);
  EXPECT_TRUE(store_->pendingInstructions(scope_.threadID(), "message-1").empty());
}

TEST_F(RunLoopTest, InstructionWaitingAfterAFinalAnswerContinuesTheRun) {
  // The instruction arrives while the model writes its answer.
  class SteeringModel final : public ChatModel {
   public:
    SteeringModel(AgentRunner& runner) : runner_(runner) {}
    std::string identifier() const override { return "steering"; }
    std::string provider() const override { return "Scripted"; }
    bool isLocal() const override { return false; }
    std::optional<int> maxInputTokens() const override { return std::nullopt; }
    void stream(const ModelRequest&, const ModelEventSink& onEvent, std::stop_token) const override {
      // Sent before the answer is delivered, so the instruction is already waiting when the run
      // looks at what seems to be its last message.
      if (calls_++ == 0) runner_.sendInstruction("message-1", "one more thing");
      // The counter has been raised by now, so 1 means the first call.
      onEvent(ModelEvent::finalMessage(AgentMessage::ai(calls_ == 1 ? "first" : "second")));
    }
    // Mutable because stream is const in the interface, while this model has to tell its first
    // call from its second.
    mutable int calls_ = 0;
    AgentRunner& runner_;
  };
  SteeringModel model(runner_);
  EventLog log;
  const AgentRunResult result = run(request("Go"), model, log);
  ASSERT_TRUE(result.success) << result.message;
  EXPECT_EQ(model.calls_, 2);
  // Nothing the model wrote goes: the first answer, the instruction it was
  // given, and the answer to that; the streamed text says the same.
  EXPECT_EQ(result.response, "first\n\n> one more thing\n\nsecond");
  // Joins all token events to rebuild what a listener saw. The quoted instruction has to be among
  // them, or the live text would differ from the stored response.
  std::string streamed;
  for (const AgentEvent& event : log.events())
    if (const auto* token = event.get<AgentEvent::Token>()) streamed += token->text;
  EXPECT_NE(streamed.find("\n\n> one more thing\n\n"), std::string::npos) << streamed;
}

// The regeneration of a thread's first answer starts where that answer's
// run started, from nothing: the model sees the prompt once and not the
// answer it replaces, and the new run's input checkpoint is none again.
TEST_F(RunLoopTest, ARunFromAnEmptyThreadSeesNeitherTheEarlierPromptNorItsAnswer) {
  ScriptedModel first({ScriptedTurn::answer("First answer.")});
  EventLog log;
  const AgentRunResult answered = run(request("Go"), first, log);
  ASSERT_TRUE(answered.success) << answered.message;
  ASSERT_TRUE(answered.checkpoint);
  // The thread held nothing before this run, so there is no input checkpoint to name.
  EXPECT_FALSE(answered.checkpoint->inputCheckpointId);

  ScriptedModel again({ScriptedTurn::answer("Second answer.")});
  AgentRunRequest regenerate = request("Go");
  // Points at the state that holds the first answer, to show that fromEmptyThread takes
  // precedence. Continuing from it would send four messages: system, the old prompt, its answer
  // and the prompt again.
  regenerate.checkpointID = answered.checkpoint->outputCheckpointId;  // not read
  regenerate.fromEmptyThread = true;
  const AgentRunResult result = run(regenerate, again, log);
  ASSERT_TRUE(result.success) << result.message;
  EXPECT_EQ(result.response, "Second answer.");
  ASSERT_TRUE(result.checkpoint);
  EXPECT_FALSE(result.checkpoint->inputCheckpointId);
  const auto requests = again.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& sent = requests[0].messages;
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].role, AgentMessage::Role::system);
  EXPECT_EQ(sent[1].role, AgentMessage::Role::human);
  EXPECT_EQ(sent[1].text(), "Go");
}

TEST_F(RunLoopTest, SecondRunOnABusyThreadIsRefusedAndLeavesTheFirstAlone) {
  // This turn does not end by itself, so the first run holds the thread until the stop is
  // requested.
  ScriptedModel slow({ScriptedTurn::hang()});
  EventLog log1;
  std::stop_source stop;
  AgentRunResult first;
  std::thread worker([&] { first = run(request("Slow"), slow, log1, stop.get_token()); });
  // Waits until the first run has reached its model. Without this the second run could claim the
  // thread first and the test would depend on timing.
  slow.waitForCalls(1);

  ScriptedModel other({ScriptedTurn::answer("never")});
  EventLog log2;
  const AgentRunResult second = run(request("Again", {}, "message-2"), other, log2);
  // Checked with EXPECT and not ASSERT up to the join: an early return would destroy a thread that
  // is still joinable, which terminates the whole test program.
  EXPECT_FALSE(second.success);
  EXPECT_EQ(second.status, RunStatus::error);
  EXPECT_EQ(other.callCount(), 0u);
  // The refused run must not clear the active mark or the stored status on its way out, as both
  // belong to the run that is still going.
  EXPECT_TRUE(active_.isActive(scope_.threadID()));
  EXPECT_EQ(store_->recoverableRunStatus(scope_.threadID()), "running");

  stop.request_stop();
  worker.join();
  // The worker writes this variable, so it is read only after the join.
  EXPECT_EQ(first.status, RunStatus::gestopt);
  EXPECT_EQ(first.message, "Deep Agent stopped");
  ASSERT_TRUE(first.checkpoint);
  // A stopped run still names its last stored checkpoint, from which the thread can go on.
  EXPECT_EQ(first.checkpoint->outputCheckpointId, store_->checkpoint(scope_.threadID())->id);
  EXPECT_TRUE(active_.activeThreadIDs().empty());
}

TEST_F(RunLoopTest, CancelledBeforeStartStopsWithoutACheckpoint) {
  ScriptedModel model({ScriptedTurn::answer("never")});
  std::stop_source stop;
  // The stop is requested before the run begins, so nothing is stored, not even the prompt. The
  // result still has a checkpoint record, but without an output id.
  stop.request_stop();
  EventLog log;
  const AgentRunResult result = run(request("Hi"), model, log, stop.get_token());
  EXPECT_EQ(result.status, RunStatus::gestopt);
  EXPECT_FALSE(result.checkpoint->outputCheckpointId);
  EXPECT_FALSE(store_->checkpoint(scope_.threadID()));
  EXPECT_TRUE(active_.activeThreadIDs().empty());
}

TEST_F(RunLoopTest, ToolThatEndsTheRunFinishesAfterItsBatch) {
  // The call that ends the run comes first in the batch on purpose: touch, after it, must still
  // run. The single scripted turn and the call count of 1 show that the model is not asked again.
  ScriptedModel model({ScriptedTurn::toolCalls({call("c1", "finish"), call("c2", "touch")})});
  EventLog log;
  const AgentRunResult result =
      run(request("Go", {finishTool(runs_), repeatableTool(runs_)}), model, log);
  ASSERT_TRUE(result.success) << result.message;
  EXPECT_EQ(model.callCount(), 1u);
  EXPECT_EQ(runs_.repeatable, 1);
}

TEST_F(RunLoopTest, RepeatedCallIDsAcrossStepsAreRenamedSoEveryCallRuns) {
  const auto file = dir_.path() / "out.txt";
  // Some models number their calls anew in each answer, so the same id comes back for a different
  // call. If the second were taken for the first, the file would hold "a" alone.
  ScriptedModel model({ScriptedTurn::toolCalls({call("call_0", "append_line", JSONValue::object({{"line", "a"}}))}),
                       ScriptedTurn::toolCalls({call("call_0", "append_line", JSONValue::object({{"line", "b"}}))}),
                       ScriptedTurn::answer("ok")});
  EventLog log;
  const AgentRunResult result = run(request("Go", {appendTool(runs_, file)}), model, log);
  ASSERT_TRUE(result.success) << result.message;
  EXPECT_EQ(readFile(file), "a\nb\n");
  const auto state = store_->checkpoint(scope_.threadID())->state;
  std::set<std::string> ids;
  // The new id has to be in the stored messages too, because results are matched to calls by id.
  for (const auto& m : state.messages) {
    for (const auto& c : m.toolCalls) EXPECT_TRUE(ids.insert(c.id).second) << c.id;
  }
  EXPECT_EQ(ids.size(), 2u);
}

// One answer full of hostile calls: a tool of a server this run was not
// given (another account's MCP server), arguments that are not JSON, an id
// repeated within the answer and an empty id. Nothing unknown runs, every
// real call runs once, and each call gets exactly one result.
TEST_F(RunLoopTest, HostileCallsOfOneAnswerRunNothingUnknownAndEachCallOnce) {
  const auto file = dir_.path() / "out.txt";
  // Of the six calls, four run: three appends, among them the repeated and the empty id, and the
  // lookup. The unknown tool and the call with broken arguments get an error as their result, so
  // the file ends up with a, b and c but not d.
  ScriptedModel model(
      {ScriptedTurn::toolCalls({call("dup", "append_line", JSONValue::object({{"line", "a"}})),
                                call("dup", "append_line", JSONValue::object({{"line", "b"}})),
                                call("", "append_line", JSONValue::object({{"line", "c"}})),
                                call("other", "other_school_drive__delete_all", JSONValue::object()),
                                call("raw", "append_line", JSONValue::object({{"__raw_arguments", "{\"line\": \"d"}})),
                                call("line\nbreak", "lookup", JSONValue::object({{"query", std::string(200'000, 'q')}}))}),
       ScriptedTurn::answer("ok")});
  EventLog log;
  const AgentRunResult result = run(request("Go", {appendTool(runs_, file), lookupTool(runs_)}), model, log);
  ASSERT_TRUE(result.success) << result.message;
  EXPECT_EQ(readFile(file), "a\nb\nc\n");
  EXPECT_EQ(runs_.appended, 3);
  EXPECT_EQ(runs_.lookup, 1);
  const auto state = store_->checkpoint(scope_.threadID())->state;
  std::set<std::string> ids;
  std::map<std::string, std::string> results;
  for (const auto& m : state.messages) {
    for (const auto& c : m.toolCalls) EXPECT_TRUE(ids.insert(c.id).second) << c.id;
    if (m.toolCallID) {
      // emplace reports false when the id already has a result, which catches a call that was
      // answered twice.
      EXPECT_TRUE(results.emplace(*m.toolCallID, m.text()).second) << *m.toolCallID;
    }
  }
  EXPECT_EQ(ids.size(), 6u);
  ASSERT_EQ(results.size(), 6u);
  // Six ids, six results and a result for each id: together these mean that no result lacks its
  // call and no call lacks its result.
  for (const auto& id : ids) EXPECT_EQ(results.count(id), 1u) << id;
  EXPECT_EQ(results["other"], "Error: Tool 'other_school_drive__delete_all' does not exist. Use one of the available tools.");
  EXPECT_EQ(results["raw"].rfind("Error: The arguments of this call were not valid JSON.", 0), 0u) << results["raw"];
}

TEST_F(RunLoopTest, LoopGuardNudgesAtThreeFailuresAndStopsAtFour) {
  std::vector<ScriptedTurn> turns;
  // The ids differ, so it is the repeated failure of the same unknown tool that counts. Two of the
  // six turns are left over, which shows that the run ended by its own choice.
  for (int i = 0; i < 6; ++i) turns.push_back(ScriptedTurn::toolCalls({call("m" + std::to_string(i), "missing")}));
  ScriptedModel model(turns);
  EventLog log;
  const AgentRunResult result = run(request("Go", {lookupTool(runs_)}), model, log);

  ASSERT_TRUE(result.success) << result.message;
  EXPECT_EQ(model.callCount(), 4u);
  const auto requests = model.requests();
  // A nudge is a human message at the very end of a request, marked as request-only.
  auto hasNudge = [](const ModelRequest& r) {
    return !r.messages.empty() && r.messages.back().requestOnly &&
           r.messages.back().role == AgentMessage::Role::human;
  };
  // Request index 2 follows two failures and has no nudge yet; index 3 follows the third failure
  // and has one. The fourth failure ends the run.
  EXPECT_FALSE(hasNudge(requests[2]));
  EXPECT_TRUE(hasNudge(requests[3]));
  // The scripted turns hold no text, so this response comes from the run itself. It is also stored
  // as the last message, so the thread ends with an assistant message and not with a tool result.
  EXPECT_FALSE(result.response.empty());
  const auto state = store_->checkpoint(scope_.threadID())->state;
  EXPECT_EQ(state.messages.back().role, AgentMessage::Role::ai);
  EXPECT_EQ(state.messages.back().text(), result.response);
}

// The code in the details is what marks this error as a full context; the message is only the text
// shown when the run gives up.
AgentError overflow() {
  return AgentError::provider("resource-exhausted", "Context too long",
                              JSONValue::object({{"code", "CONTEXT_OVERFLOW"}}));
}

// Twelve messages of about 410 characters each, alternating between user and assistant, so that
// there is something before the latest prompt to summarise.
std::vector<AgentMessage> longHistory() {
  std::vector<AgentMessage> history;
  for (int i = 0; i < 6; ++i) {
    history.push_back(AgentMessage::human("question " + std::to_string(i) + " " + std::string(400, 'q')));
    history.push_back(AgentMessage::ai("answer " + std::to_string(i) + " " + std::string(400, 'a')));
  }
  return history;
}

TEST_F(RunLoopTest, ContextOverflowForcesOneCompactionAndRepeatsTheStep) {
  // The turns go to different callers: the step that fails, the summariser, then the same step
  // repeated with the shorter conversation.
  ScriptedModel model({ScriptedTurn::fail(overflow()), ScriptedTurn::answer("The summary."),
                       ScriptedTurn::answer("Answer after compaction.")});
  AgentRunRequest req = request("Latest question");
  req.history = longHistory();
  EventLog log;
  const AgentRunResult result = run(req, model, log);

  ASSERT_TRUE(result.success) << result.message;
  EXPECT_EQ(result.response, "Answer after compaction.");
  const auto requests = model.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_LT(requests[2].messages.size(), requests[0].messages.size());
  ASSERT_GE(requests[2].messages.size(), 2u);
  // The summary comes right after the system message and ahead of the messages that were kept.
  EXPECT_NE(requests[2].messages[1].text().find("The summary."), std::string::npos);
  const auto state = store_->checkpoint(scope_.threadID())->state;
  EXPECT_EQ(state.summary, "The summary.");
  EXPECT_GT(state.summarizedCount, 0);
  // The kept part never opens with a tool result.
  EXPECT_NE(requests[2].messages.at(2).role, AgentMessage::Role::tool);
}

// Estimates a request without its first messages, which the run adds around the conversation: 1
// skips the system message, 2 also the summary. The request must have at least that many messages.
std::int64_t estimateFrom(const ModelRequest& request, std::size_t first) {
  std::vector<AgentMessage> part(request.messages.begin() + static_cast<std::ptrdiff_t>(first), request.messages.end());
  return runner::TokenEstimate::messages(part);
}

// The run keeps its token estimate as it goes: it summarises at the first
// step where the whole conversation's estimate passes 85 % of the model's
// limit, not a step earlier or later, and after the compaction its estimate
// is that of what was kept.
TEST_F(RunLoopTest, SummarisesWhereTheWholeEstimatePassesTheThreshold) {
  constexpr int kLimit = 4000;
  // 85 % of 4000 is 3400 tokens.
  const auto threshold = static_cast<std::int64_t>(kLimit * 0.85);
  std::vector<ScriptedTurn> turns;
  // Each step adds about 400 tokens; every answer's text would also do as
  // the summary, whichever call the summariser's turns out to be.
  for (int i = 0; i < 10; ++i) {
    // The query of about 600 characters counts twice, once in the call's arguments and once in the
    // result that repeats it. The digit in front makes each call different, so the steps are not
    // the same call over and over.
    turns.push_back(ScriptedTurn::toolCalls(
        {call("q" + std::to_string(i), "lookup",
              JSONValue::object({{"query", std::to_string(i) + std::string(600, 'z')}}))},
        "The summary."));
  }
  // Two closing answers, because the summariser also takes a turn from the script. If it came
  // after all ten tool turns, it would use the first of these and the run would still have the
  // second.
  turns.push_back(ScriptedTurn::answer("Done."));
  turns.push_back(ScriptedTurn::answer("Done."));
  ScriptedModel model(turns, false, kLimit);
  AgentRunRequest req = request("Latest question", {lookupTool(runs_)});
  req.history = longHistory();
  EventLog log;
  const AgentRunResult result = run(req, model, log);
  ASSERT_TRUE(result.success) << result.message;

  const auto requests = model.requests();
  // Requests made to summarise carry the auxiliary role, which is how the place of the compaction
  // is found.
  std::vector<std::size_t> auxiliary;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (requests[i].role == ModelRequest::Role::auxiliary) auxiliary.push_back(i);
  }
  ASSERT_EQ(auxiliary.size(), 1u);
  const std::size_t k = auxiliary[0];
  // The checks below look at the requests on both sides of the summary, so there must be ordinary
  // steps before it and one after it.
  ASSERT_GE(k, 2u);
  ASSERT_LT(k + 1, requests.size());
  // Before: the request ahead of the summary was within the threshold
  // (system message left out).
  EXPECT_LE(estimateFrom(requests[k - 1], 1), threshold);
  // At the summary: what was summarised (the history before the prompt)
  // and what the next request kept of the conversation (system and summary
  // messages left out) are the conversation the summariser measured.
  const auto state = store_->checkpoint(scope_.threadID())->state;
  // All twelve messages of the history were summarised and nothing from the prompt onwards, so the
  // stored messages now start at the prompt.
  EXPECT_EQ(state.summarizedCount, static_cast<std::int64_t>(longHistory().size()));
  EXPECT_GT(runner::TokenEstimate::messages(longHistory()) + estimateFrom(requests[k + 1], 2), threshold);
  // After: the estimate is that of what was kept, within the threshold
  // again. (Later steps may pass it once more; with one user message in
  // the kept part there is nothing left to summarise, as the single
  // summariser call shows.)
  EXPECT_LE(estimateFrom(requests[k + 1], 2), threshold);
  EXPECT_LT(estimateFrom(requests[k + 1], 2), estimateFrom(requests[k - 1], 1));

  // The history each request carried (kept from step to step) is the
  // conversation of that moment converted whole: before the compaction a
  // beginning of the whole conversation, after it a beginning of what was
  // kept, with nothing of the summarised part left.
  std::vector<AgentMessage> whole = req.history;
  // Puts the summarised history back in front of the stored messages to get the conversation as it
  // would be without a compaction.
  whole.insert(whole.end(), state.messages.begin(), state.messages.end());
  const auto convertedWhole = runner::RequestHistory::convert(whole, *store_, scope_.threadID());
  const auto convertedKept = runner::RequestHistory::convert(state.messages, *store_, scope_.threadID());
  // Drops the leading messages the run put in front and the request-only ones at the end, as
  // neither belong to the conversation. The length is compared first, because std::equal with
  // three iterators would read past a shorter converted list.
  const auto isBeginningOf = [](const ModelRequest& request, std::size_t lead,
                                const std::vector<AgentMessage>& converted) {
    std::vector<AgentMessage> sent(request.messages.begin() + static_cast<std::ptrdiff_t>(lead),
                                   request.messages.end());
    while (!sent.empty() && sent.back().requestOnly) sent.pop_back();
    return sent.size() <= converted.size() && std::equal(sent.begin(), sent.end(), converted.begin());
  };
  for (std::size_t i = 0; i < k; ++i) EXPECT_TRUE(isBeginningOf(requests[i], 1, convertedWhole)) << i;
  // The summariser's own request is not built from the conversation in this way, so the loop
  // starts after it and skips that role.
  for (std::size_t i = k + 1; i < requests.size(); ++i) {
    if (requests[i].role == ModelRequest::Role::auxiliary) continue;
    EXPECT_TRUE(isBeginningOf(requests[i], 2, convertedKept)) << i;
  }
}

TEST_F(RunLoopTest, SecondOverflowInTheSameStepEndsWithTheProviderText) {
  // The second overflow comes right after a compaction in the same step. The call count of 3 shows
  // that no further summary is tried, which could otherwise repeat without end.
  ScriptedModel model({ScriptedTurn::fail(overflow()), ScriptedTurn::answer("The summary."),
                       ScriptedTurn::fail(overflow())});
  AgentRunRequest req = request("Latest question");
  req.history = longHistory();
  EventLog log;
  const AgentRunResult result = run(req, model, log);
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.status, RunStatus::error);
  EXPECT_EQ(result.message, "Context too long");
  EXPECT_EQ(model.callCount(), 3u);
}

TEST_F(RunLoopTest, OverflowWithNothingToCompactEndsWithTheOverflow) {
  // The prompt is the whole conversation, so there is nothing before it to summarise, and the
  // overflow itself is reported instead of an error about the compaction.
  ScriptedModel model({ScriptedTurn::fail(overflow())});
  EventLog log;
  const AgentRunResult result = run(request("Only message"), model, log);
  EXPECT_EQ(result.status, RunStatus::error);
  EXPECT_EQ(result.message, "Context too long");
}

TEST_F(RunLoopTest, ProviderErrorsKeepOrGetThePrefixByTheirCode) {
  struct Case {
    std::string code;
    std::string message;
  };
  // Both errors have the same text, "Busy"; the code alone decides. PROVIDER_BUSY keeps the text
  // as it is, while another code puts "Deep Agent error: " in front.
  for (const Case& c : {Case{"PROVIDER_BUSY", "Busy"}, Case{"OTHER", "Deep Agent error: Busy"}}) {
    ScriptedModel model({ScriptedTurn::fail(
        AgentError::provider("unavailable", "Busy", JSONValue::object({{"code", c.code}})))});
    EventLog log;
    const AgentRunResult result = run(request("Hi"), model, log);
    EXPECT_EQ(result.message, c.message);
    // A failed run closes its events with the error status, so a listener is not left waiting on a
    // run that is over.
    EXPECT_EQ(log.trace().back(), "status:error");
  }
}

// A backend model function that found no model server to answer says so in
// its details: the run ends with the code the app words itself; any other
// reason keeps the provider's text alone.
TEST_F(RunLoopTest, ABackendWithoutItsModelServerEndsWithTheUnreachableCode) {
  struct Case {
    JSONValue details;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {JSONValue::object({{"reason", "MODEL_SERVER_UNREACHABLE"}}), std::string("MODEL_SERVER_UNREACHABLE")},
      {JSONValue::object({{"reason", "SOMETHING_ELSE"}}), std::nullopt},
      {JSONValue::object({{"reason", 7}}), std::nullopt},
      {JSONValue::object(), std::nullopt},
  };
  for (const Case& c : cases) {
    ScriptedModel model({ScriptedTurn::fail(AgentError::provider("unavailable", "HTTP request failed", c.details))});
    EventLog log;
    const AgentRunResult result = run(request("Hi"), model, log);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorCode, c.code) << c.details.jsonString();
    // The text is the same for all four cases; the error code is the only thing that tells an
    // unreachable model server from the others.
    EXPECT_EQ(result.message, "Deep Agent error: HTTP request failed");
  }
}

TEST_F(RunLoopTest, EmptyAnswerOfALocalModelIsRetriedOnceWithANudge) {
  // Both replies are empty: the first leads to a retry, the second is accepted, and the run still
  // ends as a success after two calls.
  ScriptedModel model({ScriptedTurn::answer(""), ScriptedTurn::answer("")}, /*local=*/true);
  EventLog log;
  const AgentRunResult result = run(request("Hi"), model, log);
  ASSERT_TRUE(result.success) << result.message;
  const auto requests = model.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The nudge is request-only: it goes along with this request without becoming a message of the
  // user.
  EXPECT_TRUE(requests[1].messages.back().requestOnly);
  EXPECT_NE(requests[1].messages.back().text().find("Your last reply was empty"), std::string::npos);
}

}  // namespace
}  // namespace corvane::agent::test

namespace corvane::agent::test {
namespace {

// An answer whose call carries arguments nested as deep as JSON text may
// be (the limit the model's text is read with) cannot be stored: the run
// ends with the writer's refusal before the call runs, the thread keeps
// what it had stored and takes the next run.
TEST_F(RunLoopTest, ACallNestedTooDeepToStoreEndsTheRunAndTheThreadGoesOn) {
  const int depth = JSONValue::kMaxDepth;
  // Opens and closes as many arrays as the parser allows, so reading succeeds. As part of a
  // message the value lies deeper still, and it is the writing that fails.
  const JSONValue deep = JSONValue::parse(std::string(depth, '[') + std::string(depth, ']'));
  ScriptedModel model({ScriptedTurn::toolCalls({call("c1", "lookup", deep)}), ScriptedTurn::answer("Klaar.")});
  EventLog log;
  const AgentRunResult result = run(request("Zoek", {lookupTool(runs_)}), model, log);
  EXPECT_FALSE(result.success);
  EXPECT_NE(result.message.find("nested too deep"), std::string::npos) << result.message;
  EXPECT_EQ(runs_.lookup.load(), 0);  // a call that cannot be recorded does not run
  const auto latest = store_->checkpoint(scope_.threadID());
  ASSERT_TRUE(latest);
  // Only the prompt is left, stored before the model was called. The answer that could not be
  // written leaves no half-saved call without a result behind.
  ASSERT_EQ(latest->state.messages.size(), 1u);
  EXPECT_EQ(latest->state.messages[0].text(), "Zoek");

  ScriptedModel next({ScriptedTurn::answer("Weer hier.")});
  EventLog again;
  const AgentRunResult second = run(request("Nog eens", {lookupTool(runs_)}), next, again);
  EXPECT_TRUE(second.success) << second.message;
  const auto after = store_->checkpoint(scope_.threadID());
  ASSERT_TRUE(after);
  // The prompt of the failed run, the new prompt and its answer: the thread goes on from what was
  // stored, with nothing of the refused answer in between.
  ASSERT_EQ(after->state.messages.size(), 3u);
  EXPECT_EQ(after->state.messages[2].text(), "Weer hier.");
}

}  // namespace
}  // namespace corvane::agent::test
