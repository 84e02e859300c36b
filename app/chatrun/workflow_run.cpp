/*
 * Reads which workflow a chat belongs to and which staff id applies, and builds the JSON data for
 * running that workflow. The context from chatWorkflow and the id from workflowStaffId have the
 * form workflowRequest takes as arguments. The functions keep no state; a missing or unusable
 * value travels as an empty optional or string, and the request then omits its key.
 */
#include "chatrun/workflow_run.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane::chatrun {

using core::JSONValue;

std::optional<WorkflowContext> chatWorkflow(const backend::DocumentData& chat) {
  const auto id = chat.find("workflowId");
  if (id == chat.end()) return std::nullopt;
  const std::string* text = id->second.stringValue();
  // An empty id counts as no workflow, so a returned context always has a non-empty id.
  if (text == nullptr || text->empty()) return std::nullopt;
  WorkflowContext workflow{*text, std::nullopt};
  if (const auto version = chat.find("workflowVersion"); version != chat.end()) {
    // The integer form is tried first because a double cannot hold every 64-bit integer exactly; a
    // large version would lose digits on that route.
    if (const auto whole = version->second.integerValue()) {
      workflow.version = *whole;
    } else if (const auto number = version->second.numberValue()) {
      // Only a finite number inside the integer range has an integer part.
      constexpr double kLimit = 9.2e18;
      // Casting NaN, infinity or a too large double to a 64-bit integer is undefined behaviour.
      // The limit lies just below the type's maximum of about 9.22e18, so the cast always fits.
      if (std::isfinite(*number) && std::abs(*number) < kLimit) {
        // Truncation goes toward zero: 4.7 gives 4 and -4.7 gives -4.
        workflow.version = static_cast<std::int64_t>(std::trunc(*number));
      }
    }
  }
  return workflow;
}

std::string workflowStaffId(const std::vector<std::string>& roles, const std::optional<backend::DocumentData>& profile) {
  // The role must match exactly, case included. Both conditions return the same empty string, so a
  // caller cannot tell a missing profile from a missing role.
  if (!profile || std::find(roles.begin(), roles.end(), "medewerker") == roles.end()) return {};
  const auto id = profile->find("id");
  if (id == profile->end()) return {};
  const std::string* text = id->second.stringValue();
  return text != nullptr ? *text : std::string();
}

JSONValue workflowRequest(const WorkflowContext& workflow, const std::string& chatId, const std::string& messageId,
                          const ComposerSubmission& submission, const chatmodel::DesktopModel& model,
                          const std::string& language, const std::string& tenant, const std::string& schoolId,
                          const std::string& staffId) {
  // Both lists are built even when the submission has none, so their keys are always present, as
  // empty arrays if need be.
  JSONValue attachments = JSONValue::array();
  for (const auto& attachment : submission.attachments) attachments.push_back(attachment);
  JSONValue fileNames = JSONValue::array();
  for (const auto& name : submission.fileNames) fileNames.push_back(JSONValue(name));
  // The comparison is exact, so "DE" or "de-DE" also ends up as "nl".
  const bool known = language == "nl" || language == "en" || language == "de" || language == "fr";
  JSONValue request = JSONValue::object({{"workflowId", workflow.id},
                                         {"chatId", chatId},
                                         {"chatberichtId", messageId},
                                         {"prompt", submission.text},
                                         {"modelIdentifier", model.identifier},
                                         {"language", known ? language : std::string("nl")},
                                         {"locale", tenant},
                                         {"env", "production"},
                                         {"attachments", std::move(attachments)},
                                         {"bestandsNamen", std::move(fileNames)},
                                         {"persistNativeChat", true}});
  // This tests whether a version is present, not its value, so version 0 would still be sent.
  if (workflow.version) request["workflowVersion"] = *workflow.version;
  if (submission.workflowResume) request["resume"] = *submission.workflowResume;
  if (!submission.textAnnotations.empty()) {
    JSONValue annotations = JSONValue::array();
    for (const auto& annotation : submission.textAnnotations) annotations.push_back(annotation.toJSON());
    request["textAnnotations"] = std::move(annotations);
  }
  if (!schoolId.empty()) request["schoolId"] = schoolId;
  if (!staffId.empty()) request["medewerkerId"] = staffId;
  return request;
}

}  // namespace corvane::chatrun
