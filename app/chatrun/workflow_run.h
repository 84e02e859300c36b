#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chatmodel/desktop_model.h"
#include "chatrun/composer_submission.h"
#include "corvane/backend/document_value.h"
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

// The workflow a chat document names: its "workflowId" when that is a
// non-empty text, with "workflowVersion" as an integer (a whole or
// fractional number taken as its integer part; anything else, or a number
// out of range, gives no version). None without a usable id.
std::optional<WorkflowContext> chatWorkflow(const backend::DocumentData& chat);

// The staff id a workflow request names: the profile's "id" text when the
// roles hold "medewerker"; empty otherwise.
std::string workflowStaffId(const std::vector<std::string>& roles, const std::optional<backend::DocumentData>& profile);

// The data of "executeWorkflow" for one request of a workflow chat
// ("medewerkerId" only with a non-empty `staffId`).
core::JSONValue workflowRequest(const WorkflowContext& workflow, const std::string& chatId,
                                const std::string& messageId, const ComposerSubmission& submission,
                                const chatmodel::DesktopModel& model, const std::string& language,
                                const std::string& tenant, const std::string& schoolId,
                                const std::string& staffId = {});

}  // namespace corvane::chatrun
