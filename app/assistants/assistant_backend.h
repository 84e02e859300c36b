#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_value.h"
#include "corvane/core/error.h"
#include "corvane/foundation/library_share_code.h"

namespace corvane::foundation {
class FunctionGateway;
}

namespace corvane::assistants {

// Why a library call failed on our side of the wire.
enum class AssistantErrorCode {
  server,       // the backend answered with an "error" text (a message or a translation key)
  unavailable,  // the record (or the answer) is not available to this user
};

// what() is the backend's text for `server`; its user text is
// friendlyErrorMessage().
class AssistantError : public TypedError<AssistantErrorCode> {
 public:
  using TypedError::TypedError;
  static AssistantError server(const std::string& text) { return {AssistantErrorCode::server, text}; }
  static AssistantError unavailable() { return {AssistantErrorCode::unavailable, "unavailable"}; }
  // The translated text when what() is a known translation key, else what()
  // itself; the ownership text for `unavailable`.
  std::string description() const;
};

// The client of the library's backend ("manageAssistant") and the invoker
// the assistant, lesson, workflow and knowledge screens share for their
// other callables. Holds nothing but its gateway and the tenant; every call
// blocks (call it from a worker thread).
class AssistantBackend {
 public:
  static constexpr std::string_view kManageFunction = "manageAssistant";
  static constexpr double kManageTimeoutSeconds = 540;
  static constexpr std::string_view kEnvironment = "production";

  // `functions` must outlive the client.
  AssistantBackend(foundation::FunctionGateway& functions, std::string tenant);

  const std::string& tenant() const noexcept { return tenant_; }

  // Calls `name` with `data` (references and timestamps sent tagged) and
  // returns the answer's map (references and timestamps read back); an
  // answer that is no map is an empty map. A non-empty "error" text in the
  // answer throws AssistantError::server; errors of the call pass unchanged.
  backend::DocumentData callFunction(std::string_view name, const backend::DocumentData& data,
                                     std::optional<double> timeoutSeconds, std::stop_token stop = {}) const;

  // "manageAssistant" with "action", "tenant" and "env" set over the payload.
  backend::DocumentData call(std::string_view action, backend::DocumentData payload, std::stop_token stop = {}) const;
  // "read-list": the answer's "records" maps (none when malformed).
  std::vector<backend::DocumentData> readList(const backend::DocumentValue::Array& constraints,
                                              std::stop_token stop = {}) const;
  // "read": the answer's "record"; AssistantError::unavailable without one.
  backend::DocumentData read(const std::string& id, std::stop_token stop = {}) const;
  // "save": the record without "_fl_meta_" and "vervaltOp" (plus
  // "expectNew" when `expectNew`), its dates as plain ISO texts, with the
  // status, "clearExpiry" false and "expectedRevision" when one is given.
  // The answer is not read; a refusal throws as any call does.
  void save(backend::DocumentData record, const std::string& status,
            const std::optional<std::string>& expectedRevision = std::nullopt, bool expectNew = false,
            std::stop_token stop = {}) const;
  // "delete" of the record with that id.
  void remove(const std::string& id, std::stop_token stop = {}) const;
  // The lesson callable "saveLesson" (its own function, not an action):
  // the record without "_fl_meta_" and "vervaltOp", sent as it is, with
  // the tenant, the environment and the status.
  static constexpr double kSaveLessonTimeoutSeconds = 120;
  void saveLesson(backend::DocumentData record, const std::string& status, std::stop_token stop = {}) const;

  // The payload `save` sends (before the tags of callFunction).
  static backend::DocumentData savePayload(backend::DocumentData record, const std::string& status,
                                           const std::optional<std::string>& expectedRevision, bool expectNew);
  // A record as "save" sends it: every timestamp its ISO text, lists and
  // maps element by element, everything else (references too) unchanged.
  static backend::DocumentValue encodeForSave(const backend::DocumentValue& value);

  // The wire forms, public for their tests. A reference travels as
  // {"__ref": path}, a timestamp as {"__date": ISO text}.
  static core::JSONValue encodeValue(const backend::DocumentValue& value);
  // {"__ref": text} becomes a reference into the tenant's database (the
  // default one for "default"), {"__timestamp": ISO text} a timestamp; a
  // malformed tag stays a plain map.
  backend::DocumentValue decodeValue(const core::JSONValue& value) const;

 private:
  foundation::FunctionGateway& functions_;
  std::string tenant_;
};

// ISO 8601 in UTC with milliseconds ("2025-03-07T14:05:00.000Z").
using foundation::isoMillisText;
// Reads that form, and the same without fractional seconds; none otherwise.
std::optional<backend::Timestamp> parseIsoText(std::string_view text);

// The one user text for any failure of a backend call: translation keys
// translated, unreachable or timed-out calls as the offline text, refusals
// as the ownership text, everything else of the backend as the generic
// text. Safe from any thread.
std::string friendlyErrorMessage(const std::exception& error);
std::string friendlyErrorMessage(const std::exception_ptr& error);

// The key of the text an AI editor shows when its proposal failed: that it
// needs the organisation's cloud backend when the backend said so (the
// embedded backend makes no proposals), else that none could be made.
std::string_view aiEditErrorKey(const std::exception_ptr& error);

// The version-5 name-based UUID of RFC 4122, lower case with hyphens.
std::string nameBasedUUID(std::string_view namespaceUUID, std::string_view name);

// The library's share codes, as the embedded backend checks them too.
using foundation::assistantShareCode;
using foundation::ClockHour;
using foundation::clockHourOf;

}  // namespace corvane::assistants
