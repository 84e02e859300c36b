/*
 * Turns the result of a finished agent run into a plan of record writes and follow-up bookkeeping,
 * and carries out none of it itself. planFinishing tests the endings in a fixed order: step-limit
 * pause, stop without a result, failure, then success; each of the earlier branches returns at
 * once, so a later branch can rely on the earlier ones not applying. keptStopped takes such a plan
 * and reduces it for a run that was stopped, so it has to run after planFinishing and before the
 * writes are carried out.
 */
#include "chatrun/run_finishing.h"

#include "chatmodel/chat_message.h"
#include "chatrun/chat_run_texts.h"
#include "chatrun/message_fields.h"
#include "chatrun/run_request_rules.h"

namespace corvane::chatrun {

using backend::DocumentData;
using backend::DocumentValue;

FinishingPlan planFinishing(const ChatRunJob& job, const LiveRunSnapshot& live, const agent::AgentRunResult& result,
                            const std::function<std::string(std::string_view key)>& text) {
  FinishingPlan plan;
  // The record writes of a pause or a failure leave the quiz out, so an unsuccessful run gets it
  // as a separate first write. That write has no "status", which is how keptStopped tells it
  // apart.
  if (!result.success && live.quizData) {
    plan.writes.push_back({{"id", job.messageId}, {"quizData", *live.quizData}, {"type", "quiz"}});
  }
  const DocumentValue steps = stepsValue(live.steps);
  const DocumentValue todos = todosValue(live.todos);
  const bool haveSteps = !live.steps.empty();

  // All three are needed: a waiting result without an offer or a checkpoint falls through to the
  // branches below. The status stays "streaming", and runDidEnd stays unset because the run is
  // only parked.
  if (result.status == agent::RunStatus::waitingForApproval && result.recursionApproval && result.checkpoint) {
    DocumentData fields{{"id", job.messageId},
                        {"status", "streaming"},
                        {"agentTodos", todos},
                        {"deepAgent", DocumentValue(chatmodel::checkpointRecordData(*result.checkpoint))}};
    if (haveSteps) fields["agentSteps"] = steps;
    plan.writes.push_back(std::move(fields));
    plan.outcome = FinishOutcome::stepLimitPause;
    plan.tracker = TrackerEnd::waiting;
    plan.notification = "DESKTOP_NOTIFICATIONS.RECURSION_APPROVAL";
    plan.approval = result.recursionApproval;
    plan.pausedAt = result.checkpoint;
    return plan;
  }

  if (!result.success) {
    // With an error code a stop counts as a failure instead. Without one no status or answer is
    // written, so the plan holds at most the quiz write.
    if (result.status == agent::RunStatus::gestopt && !result.errorCode) {
      plan.outcome = FinishOutcome::stopped;
      plan.tracker = TrackerEnd::removed;
      plan.runDidEnd = false;
      return plan;
    }
    std::string errorText = result.message;
    // A code replaces the runner's message with localised text; the recovery-uncertain code also
    // selects another notification below.
    if (result.errorCode) {
      errorText = text(std::string(keys::kLocalErrorPrefix) + *result.errorCode);
      plan.storeUncertain = *result.errorCode == kRecoveryUncertain;
    }
    // The answer prefers the recovery response, then the error text, then a fixed fallback.
    // lastError skips the recovery response, so the failure is still reported when an earlier
    // answer is kept.
    const std::string answer = job.recoveryResponse.value_or(
        errorText.empty() ? textOr(text, keys::kGenerationFailedAnswerKey, kGenerationFailedAnswer) : errorText);
    DocumentData fields{{"id", job.messageId},
                        {"response", answer},
                        {"status", "error"},
                        {"reasoningBlocks", reasoningValue(live.reasoning)},
                        {"agentTodos", todos}};
    if (haveSteps) fields["agentSteps"] = steps;
    if (result.redactedPrompt && *result.redactedPrompt != job.prompt) fields["prompt"] = *result.redactedPrompt;
    plan.writes.push_back(std::move(fields));
    plan.outcome = FinishOutcome::failed;
    plan.tracker = TrackerEnd::error;
    plan.notification = plan.storeUncertain ? "DESKTOP_NOTIFICATIONS.RESUME_UNCERTAIN" : "DESKTOP_NOTIFICATIONS.FAILED";
    plan.runDidEnd = false;
    plan.lastError = errorText.empty() ? textOr(text, keys::kGenerationFailedErrorKey, kGenerationFailedError) : errorText;
    return plan;
  }

  // Only successful results get here, so a stop at this point has a result to store.
  const bool stopped = result.status == agent::RunStatus::gestopt;
  // Tools of the recovered run come first: {a, b} followed by {b, c} is stored as a, b, c.
  std::vector<std::string> toolUse = job.recovery ? job.recovery->toolUse : std::vector<std::string>{};
  toolUse.insert(toolUse.end(), result.toolUse.begin(), result.toolUse.end());
  DocumentData fields{{"id", job.messageId},
                      {"response", result.response.empty() ? live.text : result.response},
                      {"status", stopped ? "gestopt" : "afgerond"},
                      {"toolUse", stringsValue(uniqueStrings(toolUse))},
                      {"stopReason", DocumentValue(nullptr)},
                      {"reasoningBlocks", reasoningValue(live.reasoning)},
                      {"agentTodos", todos}};
  if (live.quizData) {
    fields["quizData"] = *live.quizData;
    fields["type"] = "quiz";
  }
  if (haveSteps) fields["agentSteps"] = steps;
  if (!result.nativeURLs.empty()) fields["internetUrls"] = stringsValue(result.nativeURLs);
  if (result.checkpoint) fields["deepAgent"] = DocumentValue(chatmodel::checkpointRecordData(*result.checkpoint));
  if (result.plan) fields["agentPlan"] = DocumentValue(chatmodel::planRecordData(*result.plan));
  plan.writes.push_back(std::move(fields));
  // Without an output checkpoint there is nothing to continue from, and memory stays unset.
  if (result.checkpoint && result.checkpoint->outputCheckpointId) {
    plan.memory = std::make_pair(result.checkpoint->threadId, *result.checkpoint->outputCheckpointId);
  }
  plan.tracker = TrackerEnd::done;
  if (stopped) {
    plan.outcome = FinishOutcome::stoppedWithResult;
    plan.runDidEnd = false;
    return plan;
  }
  plan.outcome = FinishOutcome::completed;
  plan.notification = "DESKTOP_NOTIFICATIONS.COMPLETED";
  plan.refreshTitle = true;
  plan.runDidEnd = true;
  return plan;
}

FinishingPlan keptStopped(FinishingPlan plan) {
  for (auto& fields : plan.writes) {
    if (!fields.contains("status")) continue;
    fields.insert_or_assign("status", "gestopt");
    fields.erase("response");
    fields.erase("stopReason");
  }
  plan.outcome = plan.outcome == FinishOutcome::completed ? FinishOutcome::stoppedWithResult : FinishOutcome::stopped;
  // The memory entry is deliberately not among the fields reset here, so a checkpoint from a late
  // ending is still saved.
  plan.tracker = TrackerEnd::removed;
  plan.notification.reset();
  plan.lastError.reset();
  plan.storeUncertain = false;
  plan.refreshTitle = false;
  plan.runDidEnd = false;
  plan.approval.reset();
  plan.pausedAt.reset();
  return plan;
}

}  // namespace corvane::chatrun
