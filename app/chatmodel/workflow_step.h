#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chatmodel/record_values.h"
#include "chatmodel/text_source.h"

namespace corvane::chatmodel {

// True for 1 to 128 characters of A-Z, a-z, 0-9, "_" and "-".
bool isIdentifier(std::string_view text) noexcept;

// One step of a workflow run, as the backend writes it into the message.
struct WorkflowStepInfo {
  struct Choice {
    std::string value;
    std::string label;
    friend bool operator==(const Choice&, const Choice&) = default;
  };
  struct Memory {
    std::int64_t id = 0;  // position in "memoryUpdates", dropped entries counted
    std::string key;
    std::string value;  // display text
    friend bool operator==(const Memory&, const Memory&) = default;
  };

  std::string id;  // "<index>-<nodeId>"
  std::string label;
  std::string type;
  std::string message;
  bool isHitl = false;
  std::optional<std::string> interruptKind;
  std::string approvalQuestion;
  std::string approvalContext;
  std::vector<Choice> choices;
  std::vector<Memory> memory;

  static WorkflowStepInfo fromRecord(const backend::DocumentData& record, std::size_t index,
                                     const TextSource& texts = TextSource::shared());
  // The text shown for a stored memory value; "—" for nothing.
  static std::string memoryDisplayText(const backend::DocumentValue* value,
                                       const TextSource& texts = TextSource::shared());

  friend bool operator==(const WorkflowStepInfo&, const WorkflowStepInfo&) = default;
};

// Every element of "workflowSteps", with its position.
std::vector<WorkflowStepInfo> readWorkflowSteps(const backend::DocumentData& record,
                                                const TextSource& texts = TextSource::shared());

// An answer a waiting automation step offers.
struct NativeWorkflowChoice {
  std::string value;
  std::string label;

  // None unless "value" is an identifier and "label" a non-empty text.
  static std::optional<NativeWorkflowChoice> fromRecord(const backend::DocumentData& record);
  // The readable entries of "n8nApprovalChoices" of a message record.
  static std::vector<NativeWorkflowChoice> approvalChoices(const backend::DocumentData& record);

  friend bool operator==(const NativeWorkflowChoice&, const NativeWorkflowChoice&) = default;
};

// The step family of the group, monitoring and usage screens.
struct NativeWorkflowBranch {
  std::string id, label, condition, chosen, reason;
  friend bool operator==(const NativeWorkflowBranch&, const NativeWorkflowBranch&) = default;
};
struct NativeWorkflowTool {
  std::string id, name, args, result;
  friend bool operator==(const NativeWorkflowTool&, const NativeWorkflowTool&) = default;
};
struct NativeWorkflowMemory {
  std::string id, key, valueJSON;
  friend bool operator==(const NativeWorkflowMemory&, const NativeWorkflowMemory&) = default;
};
struct NativeWorkflowStep {
  std::string id, label, message, thoughts, question, context;
  std::vector<NativeWorkflowChoice> choices;
  std::vector<NativeWorkflowMemory> memory;
  std::vector<NativeWorkflowTool> tools;
  std::vector<NativeWorkflowBranch> branches;
  friend bool operator==(const NativeWorkflowStep&, const NativeWorkflowStep&) = default;
};
struct NativeWorkflowReturnAction {
  std::string path, label;
  friend bool operator==(const NativeWorkflowReturnAction&, const NativeWorkflowReturnAction&) = default;
};

}  // namespace corvane::chatmodel
