/*
 * Tests the agent's small records, its event type and the context through which tools send events.
 * Most records follow one pattern: encode to JSON with sorted keys, decode back to an equal value,
 * and throw a DecodeError with a code and key on bad input; a shared helper checks that error. The
 * timeline step is the lenient exception, with fallbacks for some fields. Events wrap one payload
 * each, and the context tests check that they reach the callback in each sender's order and that a
 * throwing callback does not disturb the sender.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "corvane/agent/model/agent_event.h"
#include "corvane/agent/model/agent_plan.h"
#include "corvane/agent/model/agent_timeline_step.h"
#include "corvane/agent/model/agent_todo.h"
#include "corvane/agent/model/checkpoint_metadata.h"
#include "corvane/agent/model/decode_error.h"
#include "corvane/agent/model/desktop_goal.h"
#include "corvane/agent/model/generated_image.h"
#include "corvane/agent/model/recursion_approval.h"
#include "corvane/agent/model/run_status.h"
#include "corvane/agent/environment/tool_context.h"
#include "json_test_support.h"

namespace corvane::agent {
namespace {

using core::JSONValue;
using Step = AgentTimelineStep;

using testing::json;

// Runs decode and expects a DecodeError with this code and key. An exception of another type is
// not caught here, so it leaves the helper and fails the calling test. Pass an empty key when the
// value itself is at fault rather than a member.
template <class F>
void expectDecodeError(F&& decode, DecodeErrorCode code, const std::string& key) {
  try {
    decode();
    ADD_FAILURE() << "decoded although " << key << " is bad";
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.code(), code) << e.what();
    EXPECT_EQ(e.key(), key) << e.what();
  }
}

// Unknown, null or wrongly typed status and kind values fall back to completed and tool, and a
// null or missing label becomes empty. The raw texts are case-sensitive, so "Running" and "Note"
// also fall back. Unknown members such as "extra" are ignored.
TEST(AgentTimelineStepTest, LenientDecodingFallsBackPerField) {
  const struct {
    const char* json;
    Step expected;
  } cases[] = {
      {R"({"id": "s"})", {"s", "", Step::Status::completed, Step::Kind::tool, {}, {}}},
      {R"({"id": "s", "label": null, "status": "paused", "kind": "robot"})",
       {"s", "", Step::Status::completed, Step::Kind::tool, {}, {}}},
      {R"({"id": "s", "status": 3, "kind": null})", {"s", "", Step::Status::completed, Step::Kind::tool, {}, {}}},
      {R"({"id": "s", "status": "Running", "kind": "Note"})",
       {"s", "", Step::Status::completed, Step::Kind::tool, {}, {}}},
      {R"({"id": "tool:c1", "label": "ls", "status": "running", "kind": "note", "detail": "d",
           "filePath": "/tmp/a", "extra": 1})",
       {"tool:c1", "ls", Step::Status::running, Step::Kind::note, "d", "/tmp/a"}},
      {R"({"id": "s", "status": "error", "kind": "memory", "detail": null, "filePath": null})",
       {"s", "", Step::Status::error, Step::Kind::memory, {}, {}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Step::fromJSON(json(c.json)), c.expected) << c.json;
  }
}

// The limits of that leniency: the id is required, and a label, detail or path of the wrong type
// throws even though null or absence is accepted.
TEST(AgentTimelineStepTest, DecodingFailsForBadIdLabelDetailOrPath) {
  expectDecodeError([] { Step::fromJSON(json(R"({"label": "x"})")); }, DecodeErrorCode::missingKey, "id");
  expectDecodeError([] { Step::fromJSON(json(R"({"id": 4})")); }, DecodeErrorCode::wrongType, "id");
  expectDecodeError([] { Step::fromJSON(json(R"({"id": "s", "label": 5})")); }, DecodeErrorCode::wrongType, "label");
  expectDecodeError([] { Step::fromJSON(json(R"({"id": "s", "detail": true})")); }, DecodeErrorCode::wrongType, "detail");
  expectDecodeError([] { Step::fromJSON(json(R"({"id": "s", "filePath": []})")); }, DecodeErrorCode::wrongType, "filePath");
  expectDecodeError([] { Step::fromJSON(json("[]")); }, DecodeErrorCode::notAnObject, "");
}

TEST(AgentTimelineStepTest, EncodingLeavesOutAbsentFieldsAndRoundTrips) {
  const Step bare{"note-1", "Thinking", Step::Status::completed, Step::Kind::note, {}, {}};
  // Absent detail and filePath leave no member at all, not a null, so the text lists just four
  // keys.
  EXPECT_EQ(bare.toJSON().jsonString(), R"({"id":"note-1","kind":"note","label":"Thinking","status":"completed"})");
  const Step full{"tool:c", "write", Step::Status::error, Step::Kind::tool, "no space", "/w/a.txt"};
  EXPECT_EQ(Step::fromJSON(full.toJSON()), full);
  EXPECT_EQ(Step::fromJSON(bare.toJSON()), bare);
}

TEST(AgentTimelineStepTest, EqualityCoversEveryFieldNotOnlyTheId) {
  const Step a{"s", "one", Step::Status::running, Step::Kind::tool, {}, {}};
  Step b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  b.label = "two";
  EXPECT_NE(a, b);
  b = a;
  // An empty detail is a value, so it differs from the absent detail in a.
  b.detail = "";
  EXPECT_NE(a, b);
}

TEST(AgentTimelineStepTest, RawTextsOfStatusAndKind) {
  for (auto s : {Step::Status::running, Step::Status::completed, Step::Status::error}) {
    EXPECT_EQ(Step::parseStatus(Step::rawText(s)), s);
  }
  for (auto k : {Step::Kind::tool, Step::Kind::agent, Step::Kind::memory, Step::Kind::status, Step::Kind::note}) {
    EXPECT_EQ(Step::parseKind(Step::rawText(k)), k);
  }
  EXPECT_EQ(Step::parseKind("Tool"), std::nullopt);
}

// The stored texts mix Dutch and English and need not match the enumerator names:
// waitingForApproval is written as "wacht_op_goedkeuring", and its own name does not parse.
// Renaming an enumerator must leave these texts alone.
TEST(RunStatusTest, RawTextsAreTheBackendValues) {
  const struct {
    RunStatus status;
    const char* raw;
  } cases[] = {
      {RunStatus::initialiseren, "initialiseren"}, {RunStatus::streaming, "streaming"},
      {RunStatus::bezig, "bezig"},                 {RunStatus::afgerond, "afgerond"},
      {RunStatus::gestopt, "gestopt"},             {RunStatus::error, "error"},
      {RunStatus::waitingForApproval, "wacht_op_goedkeuring"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rawText(c.status), c.raw);
    EXPECT_EQ(parseRunStatus(c.raw), c.status);
    EXPECT_EQ(runStatusFromJSON(toJSON(c.status)), c.status);
  }
  for (const char* bad : {"waitingForApproval", "Afgerond", "", "bezig "}) {
    EXPECT_EQ(parseRunStatus(bad), std::nullopt) << bad;
    // A string that names no status is invalidValue, while a non-string, as in the last check of
    // this test, is wrongType. The key is empty since the status is decoded as a bare value.
    expectDecodeError([&] { runStatusFromJSON(JSONValue(bad)); }, DecodeErrorCode::invalidValue, "");
  }
  expectDecodeError([] { runStatusFromJSON(JSONValue(1)); }, DecodeErrorCode::wrongType, "");
}

TEST(CheckpointMetadataTest, CheckpointIdsMayBeMissingButNothingElse) {
  const CheckpointMetadata m = CheckpointMetadata::fromJSON(json(R"({"threadId": "desktop:prod:h:c",
      "runId": "r", "modelIdentifier": "m", "agentRuntime": "deep-agent", "status": "bezig",
      "inputCheckpointId": null})"));
  // One id is null in the input and the other is missing; both read as absent, and neither appears
  // in the encoded text below.
  EXPECT_EQ(m.inputCheckpointId, std::nullopt);
  EXPECT_EQ(m.outputCheckpointId, std::nullopt);
  EXPECT_EQ(m.status, "bezig");
  EXPECT_EQ(m.toJSON().jsonString(),
            R"({"agentRuntime":"deep-agent","modelIdentifier":"m","runId":"r","status":"bezig","threadId":"desktop:prod:h:c"})");

  // Decoding has no default for agentRuntime, although a value built in code does have one, as the
  // next test shows.
  expectDecodeError([] { CheckpointMetadata::fromJSON(json(R"({"threadId": "t", "runId": "r",
      "modelIdentifier": "m", "status": "bezig"})")); }, DecodeErrorCode::missingKey, "agentRuntime");
  expectDecodeError([] { CheckpointMetadata::fromJSON(json(R"({"threadId": "t", "runId": "r",
      "modelIdentifier": "m", "agentRuntime": "deep-agent"})")); }, DecodeErrorCode::missingKey, "status");
  expectDecodeError([] { CheckpointMetadata::fromJSON(json(R"({"threadId": "t", "runId": "r",
      "modelIdentifier": "m", "agentRuntime": "a", "status": "s", "outputCheckpointId": 3})")); },
      DecodeErrorCode::wrongType, "outputCheckpointId");
}

TEST(CheckpointMetadataTest, DefaultsToTheDeepAgentRuntimeAndRoundTrips) {
  // agentRuntime is left out of the initialiser on purpose, so the check below sees the member's
  // own default.
  CheckpointMetadata m{.threadId = "t", .inputCheckpointId = "in", .outputCheckpointId = "out",
                       .runId = "r", .modelIdentifier = "m", .status = "afgerond"};
  EXPECT_EQ(m.agentRuntime, "deep-agent");
  EXPECT_EQ(CheckpointMetadata::fromJSON(m.toJSON()), m);
}

TEST(AgentPlanTest, EveryListIsRequiredButMayBeEmpty) {
  // The empty risks list must be written as [] and not skipped, because decoding refuses a plan
  // without that key.
  const AgentPlan plan{"ship it", {"a", "b"}, {"works"}, {}, "proposed"};
  EXPECT_EQ(AgentPlan::fromJSON(plan.toJSON()), plan);
  EXPECT_EQ(plan.toJSON().jsonString(),
            R"({"goal":"ship it","risks":[],"status":"proposed","steps":["a","b"],"successCriteria":["works"]})");
  expectDecodeError([] { AgentPlan::fromJSON(json(R"({"goal": "g", "steps": [], "successCriteria": [],
      "status": "proposed"})")); }, DecodeErrorCode::missingKey, "risks");
  // A bad element is reported under the key of its list, "steps", without its position.
  expectDecodeError([] { AgentPlan::fromJSON(json(R"({"goal": "g", "steps": ["a", 1], "successCriteria": [],
      "risks": [], "status": "proposed"})")); }, DecodeErrorCode::wrongType, "steps");
}

// The base64 text is carried as a plain string; the strict part is that each image needs its file
// name.
TEST(GeneratedImageTest, RoundTripsAndIsStrict) {
  const GeneratedImage image{"iVBORw0KGgo=", "image/png", "cat.png"};
  EXPECT_EQ(GeneratedImage::fromJSON(image.toJSON()), image);
  expectDecodeError([] { GeneratedImage::fromJSON(json(R"({"base64": "x", "mimeType": "image/png"})")); },
                    DecodeErrorCode::missingKey, "fileName");
}

TEST(RecursionApprovalTest, CountsAreWholeNumbers) {
  const RecursionApproval approval{"cp", 120, 400, 1};
  EXPECT_EQ(approval.toJSON().jsonString(),
            R"({"additionalSteps":400,"approvalCount":1,"checkpointId":"cp","completedSteps":120})");
  EXPECT_EQ(RecursionApproval::fromJSON(approval.toJSON()), approval);
  // 1.5 is a number but not a whole one, so the code is invalidValue. The text "400" below is not
  // converted and gives wrongType.
  expectDecodeError([] { RecursionApproval::fromJSON(json(R"({"checkpointId": "c", "completedSteps": 1.5,
      "additionalSteps": 400, "approvalCount": 0})")); }, DecodeErrorCode::invalidValue, "completedSteps");
  expectDecodeError([] { RecursionApproval::fromJSON(json(R"({"checkpointId": "c", "completedSteps": 1,
      "additionalSteps": "400", "approvalCount": 0})")); }, DecodeErrorCode::wrongType, "additionalSteps");
}

TEST(AgentTodoTest, StatusesUseTheirSnakeCaseTexts) {
  const AgentTodo todo{"write tests", AgentTodo::Status::inProgress};
  EXPECT_EQ(todo.toJSON().jsonString(), R"({"content":"write tests","status":"in_progress"})");
  EXPECT_EQ(AgentTodo::fromJSON(todo.toJSON()), todo);
  // The enumerator's name is not its stored text: "inProgress" is refused, and only "in_progress"
  // maps to that status.
  expectDecodeError([] { AgentTodo::fromJSON(json(R"({"content": "c", "status": "inProgress"})")); },
                    DecodeErrorCode::invalidValue, "status");
}

// Starts from a goal with each field set and then clears the optional ones in turn, encoding again
// after each step, so the order of these lines matters.
TEST(DesktopGoalTest, RoundTripsWithAndWithoutBlockedReasonAndNeedsUpdatedAt) {
  DesktopGoal goal{"chat1", "Finish the report", {{"has intro", true}, {"has summary", false}},
                   DesktopGoal::Status::paused, "waiting for data", 1700000000000};
  EXPECT_EQ(DesktopGoal::fromJSON(goal.toJSON()), goal);
  goal.blockedReason.reset();
  // A null pointer from member() means that the key is absent, which is stricter than finding a
  // null value there.
  EXPECT_EQ(goal.toJSON().member("blockedReason"), nullptr);
  EXPECT_EQ(DesktopGoal::fromJSON(goal.toJSON()), goal);
  // Every key but "blockedReason" is required.
  goal.updatedAt.reset();
  // Encoding a goal without a time succeeds, but the result cannot be decoded. A goal therefore
  // needs updatedAt set before it is stored if it is to be read back.
  const JSONValue withoutTime = goal.toJSON();
  expectDecodeError([&] { DesktopGoal::fromJSON(withoutTime); }, DecodeErrorCode::missingKey, "updatedAt");
}

TEST(DesktopCommandTest, RoundTripsItsRecordAndNeedsAnId) {
  const JSONValue record = json(R"({"id": "cmd1", "chatId": "c", "chatberichtId": "m",
    "command": "ls", "workspace": "/w", "timeoutSeconds": 30, "status": "running", "output": ""})");
  const DesktopCommand command = DesktopCommand::fromJSON(record);
  EXPECT_EQ(command.id, "cmd1");
  // Compares the whole record, so a member that was dropped, renamed or added on the way fails
  // here, including the empty "output".
  EXPECT_EQ(command.toJSON(), record);
  expectDecodeError([] { DesktopCommand::fromJSON(json(R"({"argv": []})")); }, DecodeErrorCode::missingKey, "id");
}

// The rows stand in the order of the Case enumerators and of the payload variant, and the loop
// below depends on that. A new event needs its row at the matching position, and the fixed indices
// 13 and 15 used further down move if it is inserted before them.
TEST(AgentEventTest, EachCaseCarriesItsPayload) {
  const std::vector<std::pair<AgentEvent, AgentEvent::Case>> events = {
      {AgentEvent::token("a"), AgentEvent::Case::token},
      {AgentEvent::reasoning("r"), AgentEvent::Case::reasoning},
      {AgentEvent::toolStart({"ls", "cat"}), AgentEvent::Case::toolStart},
      {AgentEvent::toolEnd({"ls"}), AgentEvent::Case::toolEnd},
      {AgentEvent::step({"tool:c1", "ls", Step::Status::running, Step::Kind::tool, {}, {}}), AgentEvent::Case::step},
      {AgentEvent::todos({}), AgentEvent::Case::todos},
      {AgentEvent::status(RunStatus::afgerond), AgentEvent::Case::status},
      {AgentEvent::checkpoint({.threadId = "t", .runId = "r", .modelIdentifier = "m", .status = "bezig"}),
       AgentEvent::Case::checkpoint},
      {AgentEvent::image({{"b", "image/png", "a.png"}}, "img-model", "Image"), AgentEvent::Case::image},
      {AgentEvent::plan({"g", {}, {}, {}, "proposed"}), AgentEvent::Case::plan},
      {AgentEvent::goal({"c", "t", {}, DesktopGoal::Status::active, {}, {}}), AgentEvent::Case::goal},
      {AgentEvent::browser("https://example.org/"), AgentEvent::Case::browser},
      {AgentEvent::policyNotice("cut"), AgentEvent::Case::policyNotice},
      {AgentEvent::documentProgress("a.pdf", "converting", std::nullopt, std::nullopt, 0.25),
       AgentEvent::Case::documentProgress},
      {AgentEvent::quiz("{}"), AgentEvent::Case::quiz},
      {AgentEvent::command(CommandEvent::output("cmd1", "line\n")), AgentEvent::Case::command},
      {AgentEvent::done({.success = true, .message = "Response generated successfully"}), AgentEvent::Case::done},
      {AgentEvent::retract(), AgentEvent::Case::retract},
  };
  // Ties the table to the number of payload types, so a payload added without a row stops the test
  // here.
  ASSERT_EQ(events.size(), std::variant_size_v<AgentEvent::Payload>);
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].first.kind(), events[i].second);
    // Row 0 must have case value 0, row 1 value 1, and so on. This pins the numbering, so
    // reordering the enumerators fails even if each event still reports the right case.
    EXPECT_EQ(static_cast<std::size_t>(events[i].first.kind()), i);
  }
  const AgentEvent status = AgentEvent::status(RunStatus::gestopt);
  const auto* statusPayload = status.get<AgentEvent::Status>();
  // FAIL() returns from the test, so the dereferences below are not reached with a null pointer.
  // An EXPECT would report the problem and then go on to use it.
  if (statusPayload == nullptr) FAIL() << "status event without its payload";
  EXPECT_EQ(statusPayload->status, RunStatus::gestopt);
  EXPECT_EQ(statusPayload->text, std::nullopt);
  // Asking for a payload type that the event does not hold gives a null pointer instead of
  // throwing.
  EXPECT_EQ(status.get<AgentEvent::Token>(), nullptr);

  const AgentEvent progress = events[13].first;  // a copy owns its payload
  const auto* progressPayload = progress.get<AgentEvent::DocumentProgress>();
  if (progressPayload == nullptr) FAIL() << "progress event without its payload";
  EXPECT_EQ(progressPayload->page, std::nullopt);
  EXPECT_DOUBLE_EQ(progressPayload->progress, 0.25);
  const auto* command = events[15].first.get<AgentEvent::Command>();
  if (command == nullptr) FAIL() << "command event without its payload";
  // A command event nests a second variant, so the output text takes two steps: first the Command
  // payload, then the Output inside it.
  const auto* out = std::get_if<CommandEvent::Output>(&command->event.value);
  if (out == nullptr) FAIL() << "command event is not output";
  EXPECT_EQ(out->text, "line\n");
}

// Four threads send 200 numbered tokens each. How the threads interleave is left open; the test
// requires that none of the 800 tokens is lost and that each thread's own numbers arrive in rising
// order.
TEST(ToolContextTest, EmitKeepsEachSendersOrderAcrossThreads) {
  std::mutex mutex;
  std::vector<std::string> received;
  ToolContext context([&](AgentEvent e) {
    // Several senders can be in the callback at once, and push_back on a shared vector needs this
    // lock.
    std::lock_guard lock(mutex);
    received.push_back(e.get<AgentEvent::Token>()->text);
  });
  constexpr int kPerThread = 200;
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) context.emitEvent(AgentEvent::token(std::to_string(t) + ":" + std::to_string(i)));
    });
  }
  // Joining first means that all sends are over, so received can be read below without taking the
  // mutex.
  for (auto& s : senders) s.join();
  ASSERT_EQ(received.size(), 4u * kPerThread);
  std::vector<int> next(4, 0);
  for (const std::string& r : received) {
    // The token "2:17" gives sender 2 and text "17", which must equal next[2] before it is raised
    // to 18. Reading one character for the sender and skipping two works only while sender numbers
    // have a single digit.
    const int t = r[0] - '0';
    EXPECT_EQ(r.substr(2), std::to_string(next[static_cast<std::size_t>(t)]++));
  }
}

// The callback counts before it throws, so two calls prove that the first failure did not stop
// later events from being delivered.
TEST(ToolContextTest, AThrowingCallbackNeverReachesTheSender) {
  int calls = 0;
  ToolContext context([&](AgentEvent) {
    ++calls;
    throw std::runtime_error("consumer gone");
  });
  EXPECT_NO_THROW(context.emitEvent(AgentEvent::retract()));
  EXPECT_NO_THROW(context.emitEvent(AgentEvent::retract()));
  EXPECT_EQ(calls, 2);
  // A context without a callback drops its events quietly, so a tool can emit without first asking
  // whether anybody listens.
  ToolContext silent(nullptr);
  EXPECT_NO_THROW(silent.emitEvent(AgentEvent::retract()));
}

// An unordered_set needs equal plans to have equal hashes: the second insert must land on the
// first and be refused, while the third differs in one step and stays, giving 2.
TEST(RecordHashTest, EqualRecordsHashEqualAndSetsWork) {
  std::unordered_set<AgentPlan> plans;
  plans.insert({"g", {"a"}, {}, {}, "proposed"});
  plans.insert({"g", {"a"}, {}, {}, "proposed"});
  plans.insert({"g", {"b"}, {}, {}, "proposed"});
  EXPECT_EQ(plans.size(), 2u);
}

}  // namespace
}  // namespace corvane::agent
