#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chatmodel/record_values.h"

namespace corvane::chatmodel {

// The state of an automation run, read from the chat record's "n8nRun" map.
struct NativeN8nRun {
  struct Output {
    std::string id;
    std::string name;
    friend bool operator==(const Output&, const Output&) = default;
  };

  std::string workflowID;
  std::string dispatchState;
  std::string status;
  std::string step;
  std::string message;
  std::string error;
  bool waiting = false;
  std::vector<Output> outputs;
  std::string details;

  // None unless "status" is one of the nine run statuses.
  static std::optional<NativeN8nRun> fromRecord(const backend::DocumentData& run);
  // The run of a chat record; none without a map under "n8nRun".
  static std::optional<NativeN8nRun> ofChat(const backend::DocumentData& chat);

  // The translation key the run card shows for the status.
  std::string statusKey() const;
  // A start that was prepared or sent but never confirmed may be retried.
  bool canRecoverStart() const;

  friend bool operator==(const NativeN8nRun&, const NativeN8nRun&) = default;
};

// "send_email_now" -> "Send email now", "reviewFinal-step" -> "Review Final step".
std::string prettyStepLabel(std::string_view name);
// Compact sorted JSON of a value for display; beyond 8192 UTF-16 code units
// cut, ended with "…" and written as one JSON string. Null for nothing.
std::string n8nJSONText(const backend::DocumentValue* value);

}  // namespace corvane::chatmodel
