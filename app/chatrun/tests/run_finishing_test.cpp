/*
 * Checks how planFinishing turns a finished agent run into a plan: the outcome, the tracker's end
 * state, the document writes, the notification and the error to show. It is called with a job, the
 * live snapshot, the run's result and a function that looks up texts by key, and the tests compare
 * the plan it returns. A table runs one job and snapshot against results that differ in success,
 * status, error code and checkpoint. The tests after it follow single rules through the written
 * fields, such as which text wins when several could be the answer.
 */
#include "chatrun/run_finishing.h"

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

using agent::AgentRunResult;
using agent::RunStatus;
using backend::DocumentValue;

// Marks a looked-up text with a prefix, so an expected "text:CHAT.GENERATION_FAILED" proves both
// that the lookup was used and which key it was asked for.
std::string keyText(std::string_view key) { return "text:" + std::string(key); }

// Only the output checkpoint id varies. It and the fixed "thread" come back as the pair in
// plan.memory when a run completes, so changing that id breaks the memory check below.
agent::CheckpointMetadata checkpoint(std::optional<std::string> output) {
  agent::CheckpointMetadata c;
  c.threadId = "thread";
  c.runId = "run";
  c.modelIdentifier = "m";
  c.status = "afgerond";
  c.outputCheckpointId = std::move(output);
  return c;
}

// One row of the table. An empty optional is itself an expectation: the plan's field must then be
// empty too. For runDidEnd that makes three states: true for a completed run, false for a stopped
// or failed one, and empty for a pause.
struct OutcomeCase {
  const char* name;
  AgentRunResult result;
  FinishOutcome outcome;
  TrackerEnd tracker;
  std::optional<std::string> status;  // of the last write; none: no write
  std::optional<bool> runDidEnd;
  std::optional<std::string> notification;
  std::optional<std::string> lastError;
};

// Sets just the fields that most rows need. A checkpoint, an error code, an approval or a tool
// list is added by the caller afterwards.
AgentRunResult make(bool success, RunStatus status, std::string message = {}, std::string response = {}) {
  AgentRunResult r;
  r.success = success;
  r.status = status;
  r.message = std::move(message);
  r.response = std::move(response);
  return r;
}

// The rows are positional, so a new field in OutcomeCase has to be added in the same place in each
// of them. The two rows with status gestopt differ in the success flag and the response: without
// success nothing is written, with success and "Half" a last write with status "gestopt" is
// expected.
std::vector<OutcomeCase> cases() {
  auto pause = make(true, RunStatus::waitingForApproval);
  // The approval names the same checkpoint id, "cp", that the checkpoint on the next line gives as
  // its output.
  pause.recursionApproval = agent::RecursionApproval{"cp", 400, 400, 0};
  pause.checkpoint = checkpoint("cp");
  auto uncertain = make(false, RunStatus::error, "interrupted");
  // The error code outranks the message: lastError is expected to be the text for
  // LOCAL.RECOVERY_UNCERTAIN, and the raw "interrupted" is not shown. The notification key changes
  // with it.
  uncertain.errorCode = "RECOVERY_UNCERTAIN";
  auto completed = make(true, RunStatus::afgerond, "", "Klaar");
  completed.checkpoint = checkpoint("out-1");
  return {
      {"stepLimitPause", pause, FinishOutcome::stepLimitPause, TrackerEnd::waiting, "streaming", std::nullopt,
       "DESKTOP_NOTIFICATIONS.RECURSION_APPROVAL", std::nullopt},
      {"stopped", make(false, RunStatus::gestopt), FinishOutcome::stopped, TrackerEnd::removed, std::nullopt, false,
       std::nullopt, std::nullopt},
      {"failed", make(false, RunStatus::error, "Model weg"), FinishOutcome::failed, TrackerEnd::error, "error", false,
       "DESKTOP_NOTIFICATIONS.FAILED", "Model weg"},
      {"failedWithoutText", make(false, RunStatus::error), FinishOutcome::failed, TrackerEnd::error, "error", false,
       "DESKTOP_NOTIFICATIONS.FAILED", "text:CHAT.GENERATION_FAILED"},
      {"uncertain", uncertain, FinishOutcome::failed, TrackerEnd::error, "error", false,
       "DESKTOP_NOTIFICATIONS.RESUME_UNCERTAIN", "text:LOCAL.RECOVERY_UNCERTAIN"},
      {"completed", completed, FinishOutcome::completed, TrackerEnd::done, "afgerond", true,
       "DESKTOP_NOTIFICATIONS.COMPLETED", std::nullopt},
      {"stoppedWithResult", make(true, RunStatus::gestopt, "", "Half"), FinishOutcome::stoppedWithResult,
       TrackerEnd::done, "gestopt", false, std::nullopt, std::nullopt},
  };
}

class RunFinishing : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(RunFinishing, Outcome) {
  const auto& c = GetParam();
  ChatRunJob job;
  job.chatId = "chat";
  job.messageId = "msg";
  LiveRunSnapshot live;
  live.text = "gestreamd";
  const auto plan = planFinishing(job, live, c.result, keyText);
  EXPECT_EQ(plan.outcome, c.outcome);
  EXPECT_EQ(plan.tracker, c.tracker);
  EXPECT_EQ(plan.runDidEnd, c.runDidEnd);
  EXPECT_EQ(plan.notification, c.notification);
  EXPECT_EQ(plan.lastError, c.lastError);
  // An approval belongs to the step limit pause alone; in the other outcomes it must be absent.
  EXPECT_EQ(plan.approval.has_value(), c.outcome == FinishOutcome::stepLimitPause);
  if (c.status) {
    // Must stop the test here, because back() on an empty vector is undefined. Only the last write
    // is compared, since a quiz can put another write before it.
    ASSERT_FALSE(plan.writes.empty());
    EXPECT_EQ(plan.writes.back().at("status"), DocumentValue(*c.status));
    EXPECT_EQ(plan.writes.back().at("id"), DocumentValue("msg"));
  } else {
    EXPECT_TRUE(plan.writes.empty());
  }
}

// GoogleTest builds the test names from these strings, so a row's name must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RunFinishing, ::testing::ValuesIn(cases()),
                         [](const auto& param) { return std::string(param.param.name); });

// The result has no response of its own, so the streamed "gestreamd" is expected as the saved
// answer.
TEST(RunFinishingDetails, CompletedSavesMemoryAndFallsBackToTheStreamedText) {
  ChatRunJob job;
  job.messageId = "msg";
  auto result = make(true, RunStatus::afgerond);
  result.checkpoint = checkpoint("out-7");
  result.toolUse = {"ls", "write_file"};
  job.recovery = chatmodel::ChatMessage{};
  // The tools of the recovered message come first and duplicates are dropped: {write_file, grep}
  // joined with {ls, write_file} gives write_file, grep, ls.
  job.recovery->toolUse = {"write_file", "grep"};
  const auto plan = planFinishing(job, LiveRunSnapshot{"gestreamd", "", {}, {}, std::nullopt}, result, keyText);
  ASSERT_EQ(plan.writes.size(), 1u);
  EXPECT_EQ(plan.writes[0].at("response"), DocumentValue("gestreamd"));
  EXPECT_EQ(plan.writes[0].at("toolUse"),
            DocumentValue(DocumentValue::Array{DocumentValue("write_file"), DocumentValue("grep"), DocumentValue("ls")}));
  // The field has to be present and hold null; leaving it out of the write is not the same.
  EXPECT_EQ(plan.writes[0].at("stopReason"), DocumentValue(nullptr));
  EXPECT_TRUE(plan.writes[0].contains("deepAgent"));
  EXPECT_EQ(plan.memory, std::make_pair(std::string("thread"), std::string("out-7")));
  EXPECT_TRUE(plan.refreshTitle);
}

// The quiz in the snapshot gets a write of its own ahead of the failure's write, so the order of
// the two is part of the check. The answer recovered earlier, "eerder", stays the response, while
// the failure's message "stuk" goes to lastError only.
TEST(RunFinishingDetails, FailedQuizIsWrittenFirstAndRecoveredAnswerKept) {
  ChatRunJob job;
  job.messageId = "msg";
  job.prompt = "vraag";
  job.recoveryResponse = "eerder";
  auto result = make(false, RunStatus::error, "stuk");
  // When the result carries a redacted prompt, that one is written in place of the job's "vraag".
  result.redactedPrompt = "vr**g";
  const auto plan = planFinishing(job, LiveRunSnapshot{"", "", {}, {}, "{\"q\":1}"}, result, keyText);
  ASSERT_EQ(plan.writes.size(), 2u);
  EXPECT_EQ(plan.writes[0].at("type"), DocumentValue("quiz"));
  EXPECT_EQ(plan.writes[1].at("response"), DocumentValue("eerder"));
  EXPECT_EQ(plan.writes[1].at("prompt"), DocumentValue("vr**g"));
  EXPECT_EQ(plan.lastError, "stuk");
}

// The saved answer and the shown error use two different keys, so there are also two different
// fixed Dutch texts. The empty snapshot matters: with streamed or recovered text the answer would
// not have to come from a key.
TEST(RunFinishingDetails, AFailureWithoutTextIsLocalisedAndFallsBackToTheDutchText) {
  ChatRunJob job;
  job.messageId = "msg";
  const auto localised = planFinishing(job, {}, make(false, RunStatus::error), keyText);
  EXPECT_EQ(localised.writes.back().at("response"), DocumentValue("text:CHAT.GENERATION_FAILED_ANSWER"));
  // Without a catalogue text the key comes back: the fixed Dutch text stands.
  const auto fixed = planFinishing(job, {}, make(false, RunStatus::error), [](std::string_view key) { return std::string(key); });
  EXPECT_EQ(fixed.writes.back().at("response"), DocumentValue("Fout bij generatie"));
  EXPECT_EQ(fixed.lastError, "Fout bij AI generatie");
}

}  // namespace
}  // namespace corvane::chatrun
