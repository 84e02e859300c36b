#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/model/uncertain_tool_call.h"
#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {

// The cases of AgentError, in their fixed order.
enum class AgentErrorCode {
  model,                // the model failed or answered unusably
  recoveryUncertain,    // earlier tool calls have an uncertain outcome
  invalidRequest,       // a request to the run layer was refused
  provider,             // the backend or the model provider reported a failure
  aborted,              // the task was stopped
  recoveryUnavailable,  // the task cannot be resumed
  offline,              // offline mode forbids sending anything to the server
};

// The one error of the agent's model layer and run loop. what() (and
// errorDescription()) is the user message: fixed Dutch sentences for the
// cases without text, the given text otherwise.
class AgentError : public TypedError<AgentErrorCode> {
 public:
  static AgentError model(std::string message);
  static AgentError recoveryUncertain(std::vector<UncertainToolCall> calls);
  static AgentError invalidRequest(std::string message);
  // `code` is the backend's lower-case, hyphenated status ("unavailable",
  // "deadline-exceeded", ...); `details` usually an object whose string
  // member "code" is a finer upper-case reason.
  static AgentError provider(std::string code, std::string message,
                             std::optional<core::JSONValue> details = std::nullopt);
  static AgentError aborted();
  static AgentError recoveryUnavailable();
  static AgentError offline();

  // The user message; never empty for the fixed cases.
  std::string errorDescription() const { return what(); }

  // provider: the string member "code" of an object `details`, else the
  // provider code. Absent for every other case.
  std::optional<std::string> errorCode() const;
  // provider with details "code" exactly "CONTEXT_OVERFLOW".
  bool isContextOverflow() const;
  // provider with details "code" "CONTEXT_OVERFLOW" or "PROVIDER_BUSY".
  bool isCapacityError() const;

  // Payloads; empty for the cases that do not carry them.
  const std::string& text() const noexcept { return text_; }  // model, invalidRequest
  const std::vector<UncertainToolCall>& uncertainCalls() const noexcept { return calls_; }
  const std::string& providerCode() const noexcept { return providerCode_; }
  const std::string& providerMessage() const noexcept { return text_; }
  const std::optional<core::JSONValue>& details() const noexcept { return details_; }

  // Same case and equal payloads (details compared as JSON values; two
  // missing details are equal, one missing and one present are not).
  friend bool operator==(const AgentError& a, const AgentError& b);

 private:
  AgentError(AgentErrorCode code, const std::string& description);

  std::optional<std::string> detailCode() const;

  std::string text_;
  std::vector<UncertainToolCall> calls_;
  std::string providerCode_;
  std::optional<core::JSONValue> details_;
};

}  // namespace corvane::agent
