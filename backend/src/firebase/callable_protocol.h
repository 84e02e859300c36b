#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/http_client.h"
#include "corvane/core/json_value.h"

// The callable-function wire format, apart from any transport: the request
// body, the answer of a one-shot call and the events of a streamed call.
namespace corvane::backend::firebase {

// A failure as the platform reports it: the lower-case status name
// ("invalid-argument", "internal", ...), a message and optional details.
struct CallableFailure {
  std::string code;
  std::string message;
  std::optional<core::JSONValue> details;
};

// The platform's status names, keyed by the upper-case wire form.
std::optional<std::string> callableCodeForStatusName(std::string_view wireStatus);
// The status a bare HTTP status stands for ("ok" for 2xx).
std::string callableCodeForHttpStatus(long httpStatus);

// {"data": …}.
std::string encodeCallableRequest(const core::JSONValue& data);

// Undoes the wire's wrappers for 64-bit integers. A value that a double holds
// exactly becomes a number; a larger one keeps its wrapper object so its
// digits are not silently rounded.
core::JSONValue decodeCallableValue(const core::JSONValue& value);

// The failure carried by an error body (or implied by the HTTP status when
// the body has none); nullopt when the status is a success and the body
// carries no error.
std::optional<CallableFailure> callableFailureFor(long httpStatus,
                                                  const std::optional<core::JSONValue>& body);

// The outcome of a one-shot call.
struct CallableOutcome {
  std::optional<core::JSONValue> result;
  std::optional<CallableFailure> failure;
};
CallableOutcome decodeCallableResponse(const core::HttpResponse& response);

// The failure a transport error stands for: our own time-outs become
// "deadline-exceeded", a cancelled call "cancelled", a lost connection
// "unavailable".
CallableFailure callableFailureForTransport(const core::HttpError& error);

// Turns the text/event-stream body of a streamed call into partial messages
// and the final result. Feed it every line; after the last one call finish().
class CallableStreamDecoder {
 public:
  enum class Step { none, message, result, failure };

  // What the line completed, if anything; message(), result() and failure()
  // hold the payload of the last step.
  Step feedLine(std::string_view line);
  // The stream ended cleanly at the transport level: an unfinished event or
  // a missing result becomes a failure. Returns the last step.
  Step finish();

  const core::JSONValue& message() const noexcept { return message_; }
  const std::optional<core::JSONValue>& result() const noexcept { return result_; }
  const std::optional<CallableFailure>& failure() const noexcept { return failure_; }
  bool done() const noexcept { return result_.has_value() || failure_.has_value(); }

 private:
  Step takeEvent(const core::ServerSentEvent& event);
  Step takePayload(const core::JSONValue& payload);

  core::ServerSentEventParser parser_;
  // A "data:" line went to the parser and its event is not complete yet.
  bool dataPending_ = false;
  core::JSONValue message_;
  std::optional<core::JSONValue> result_;
  std::optional<CallableFailure> failure_;
};

}  // namespace corvane::backend::firebase
