#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chatrun/chat_run_job.h"
#include "corvane/agent/runner/agent_run_result.h"
#include "corvane/agent/model/agent_timeline_step.h"
#include "corvane/agent/model/agent_todo.h"
#include "corvane/backend/document_value.h"

namespace corvane::chatrun {

// What the live run shows when the runner returns.
struct LiveRunSnapshot {
  std::string text;
  std::string reasoning;
  std::vector<agent::AgentTimelineStep> steps;
  std::vector<agent::AgentTodo> todos;
  std::optional<std::string> quizData;
};

enum class FinishOutcome { stepLimitPause, stopped, failed, completed, stoppedWithResult };
enum class TrackerEnd { waiting, removed, error, done };

// How one run ends: the record writes in order, then the bookkeeping. Made
// by a pure function so every outcome is checked without a window.
struct FinishingPlan {
  FinishOutcome outcome = FinishOutcome::failed;
  std::vector<backend::DocumentData> writes;
  // The agent memory to save after the writes: (thread, checkpoint).
  std::optional<std::pair<std::string, std::string>> memory;
  TrackerEnd tracker = TrackerEnd::error;
  std::optional<std::string> notification;  // the notification's text key
  std::optional<std::string> lastError;
  bool storeUncertain = false;  // keep the uncertain calls under the message id
  bool refreshTitle = false;
  std::optional<bool> runDidEnd;  // none: the workspace is not told
  // A step-limit pause: the runner's offer and the checkpoint it stopped at,
  // kept with the job until the user answers.
  std::optional<agent::RecursionApproval> approval;
  std::optional<agent::CheckpointMetadata> pausedAt;
};

// `text` gives the localised text of a key.
FinishingPlan planFinishing(const ChatRunJob& job, const LiveRunSnapshot& live, const agent::AgentRunResult& result,
                            const std::function<std::string(std::string_view key)>& text);

// The plan of a run the user stopped, whatever the runner made of it: the
// stop has written "gestopt" with the text shown at that moment, and a late
// ending (an answer finished, a failure, a step-limit pause) may add its
// steps and checkpoint but never replace that status or that text.
FinishingPlan keptStopped(FinishingPlan plan);

}  // namespace corvane::chatrun
