#include "corvane/agent/model/agent_error.h"

#include "corvane/agent/model/agent_texts.h"
#include "hashing.h"
#include "json_read.h"

namespace corvane::agent {

using core::JSONValue;

JSONValue UncertainToolCall::toJSON() const {
  return JSONValue::object({{"callId", callId}, {"name", name}, {"summary", summary}});
}

UncertainToolCall UncertainToolCall::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "UncertainToolCall");
  return {r.string("callId"), r.string("name"), r.string("summary")};
}

std::size_t UncertainToolCall::hash() const noexcept {
  return detail::hashFields(callId, name, summary);
}

AgentError::AgentError(AgentErrorCode code, const std::string& description)
    : TypedError(code, description) {}

AgentError AgentError::model(std::string message) {
  AgentError e(AgentErrorCode::model, message);
  e.text_ = std::move(message);
  return e;
}

AgentError AgentError::recoveryUncertain(std::vector<UncertainToolCall> calls) {
  AgentError e(AgentErrorCode::recoveryUncertain, std::string(texts::kRecoveryUncertain));
  e.calls_ = std::move(calls);
  return e;
}

AgentError AgentError::invalidRequest(std::string message) {
  AgentError e(AgentErrorCode::invalidRequest, message);
  e.text_ = std::move(message);
  return e;
}

AgentError AgentError::provider(std::string code, std::string message,
                                std::optional<JSONValue> details) {
  AgentError e(AgentErrorCode::provider, message);
  e.providerCode_ = std::move(code);
  e.text_ = std::move(message);
  e.details_ = std::move(details);
  return e;
}

AgentError AgentError::aborted() {
  return AgentError(AgentErrorCode::aborted, std::string(texts::kAborted));
}

AgentError AgentError::recoveryUnavailable() {
  return AgentError(AgentErrorCode::recoveryUnavailable, std::string(texts::kRecoveryUnavailable));
}

AgentError AgentError::offline() {
  return AgentError(AgentErrorCode::offline, std::string(texts::kOffline));
}

std::optional<std::string> AgentError::detailCode() const {
  if (code() != AgentErrorCode::provider || !details_) return std::nullopt;
  return details_->string("code");
}

std::optional<std::string> AgentError::errorCode() const {
  if (code() != AgentErrorCode::provider) return std::nullopt;
  if (auto fine = detailCode()) return fine;
  return providerCode_;
}

bool AgentError::isContextOverflow() const { return detailCode() == texts::kContextOverflow; }

bool AgentError::isCapacityError() const {
  const auto fine = detailCode();
  return fine == texts::kContextOverflow || fine == texts::kProviderBusy;
}

bool operator==(const AgentError& a, const AgentError& b) {
  if (a.code() != b.code()) return false;
  return a.text_ == b.text_ && a.calls_ == b.calls_ && a.providerCode_ == b.providerCode_ &&
         a.details_ == b.details_;
}

}  // namespace corvane::agent
