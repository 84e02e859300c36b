/*
 * Sends one model request to the backend through a shared transport, and repeats it when a
 * temporary failure strikes before anything was delivered. The payload is completed once with the
 * turn's context; each attempt then gets a request id of its own. Elements reach the caller
 * through a counting wrapper, and that count, together with the error's code and details, decides
 * between rethrowing and waiting for another attempt. A successful response is unwrapped to its
 * data member when it has one.
 */
#include "corvane/agent/model/provider_bridge.h"

#include <atomic>
#include <utility>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/agent_texts.h"

namespace corvane::agent {

using core::JSONValue;

namespace {

// A failure worth another attempt: temporary on the backend's side, and not
// one of the reasons where a new attempt would only repeat a long wait.
bool isRetryable(const AgentError& error) {
  if (error.code() != AgentErrorCode::provider) return false;
  const std::string& code = error.providerCode();
  if (code != "unavailable" && code != "deadline-exceeded" && code != "internal") return false;
  if (const auto& details = error.details()) {
    if (const JSONValue* detail = details->member("code")) {
      if (const std::string* text = detail->stringValue()) {
        if (*text == texts::kConnectionLostAfterSleep || *text == texts::kModelStepTimeout) {
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

ProviderBridge::ProviderBridge(std::shared_ptr<ProviderTransport> transport, ProviderTurn turn,
                               core::Clock& clock, core::UuidSource& ids)
    : transport_(std::move(transport)), turn_(std::move(turn)), clock_(&clock), ids_(&ids) {}

JSONValue ProviderBridge::stream(const std::string& mode, core::JSONObject payload,
                                 const ProviderTransport::ElementHandler& onElement,
                                 std::stop_token stop) const {
  if (turn_.offline) throw AgentError::offline();

  payload.set("mode", mode);
  payload.set("locale", turn_.locale);
  payload.set("env", turn_.env);
  payload.set("language", turn_.language);
  payload.set("turn", JSONValue::object({{"chatId", turn_.chatId},
                                         {"chatberichtId", turn_.chatberichtId},
                                         {"interactionId", turn_.interactionId}}));

  // Lives outside the loop, so it counts over all attempts. Once an element has reached the
  // caller, a repeat could deliver the start of the answer twice, so a nonzero count rules out a
  // retry.
  std::atomic<long> delivered{0};
  const ProviderTransport::ElementHandler countingHandler = [&](const JSONValue& element) {
    delivered.fetch_add(1);
    if (onElement) onElement(element);
  };

  if (stop.stop_requested()) throw AgentError::aborted();
  for (int attempt = 0;; ++attempt) {
    payload.set("requestId", ids_->next());
    try {
      JSONValue response = transport_->stream(mode, JSONValue(payload), countingHandler, stop);
      // A failure can also arrive as an ordinary response. The code thrown here is not one that
      // isRetryable accepts, so the catch below passes it on at once.
      if (const JSONValue* success = response.member("success");
          success && success->boolValue() == std::optional<bool>(false)) {
        const JSONValue* message = response.member("message");
        const JSONValue* data = response.member("data");
        throw AgentError::provider(
            "failed-precondition",
            message && message->stringValue() ? *message->stringValue()
                                              : std::string(texts::kProviderRequestFailed),
            data ? std::optional<JSONValue>(*data) : std::nullopt);
      }
      if (const JSONValue* data = response.member("data")) return *data;
      return response;
    } catch (const AgentError& error) {
      if (attempt + 1 >= kMaxAttempts || delivered.load() != 0 || !isRetryable(error)) throw;
    }
    // The wait grows linearly: one kRetryStep after the first failure, two after the second. A
    // false result means the wait was cut short by the stop.
    if (!clock_->sleepFor(kRetryStep * (attempt + 1), stop)) throw AgentError::aborted();
    if (stop.stop_requested()) throw AgentError::aborted();
  }
}

}  // namespace corvane::agent
