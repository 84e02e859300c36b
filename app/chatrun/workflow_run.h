#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "chatmodel/desktop_model.h"
#include "chatrun/composer_submission.h"
#include "corvane/core/json_value.h"

namespace corvane::chatrun {

// The backend runs a chat's workflow; it writes the workflow's messages
// itself.
inline constexpr std::string_view kWorkflowFunction = "executeWorkflow";
inline constexpr double kWorkflowTimeoutSeconds = 900;

// The workflow a chat belongs to, as its record names it.
struct WorkflowContext {
  std::string id;
  std::optional<std::int64_t> version;
  friend bool operator==(const WorkflowContext&, const WorkflowContext&) = default;
};

// The data of "executeWorkflow" for one request of a workflow chat.
core::JSONValue workflowRequest(const WorkflowContext& workflow, const std::string& chatId,
                                const std::string& messageId, const ComposerSubmission& submission,
                                const chatmodel::DesktopModel& model, const std::string& language,
                                const std::string& tenant, const std::string& schoolId);

}  // namespace corvane::chatrun
