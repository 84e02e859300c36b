/*
 * Encodes calls to callable functions and turns the answer, a single response or a stream of
 * events, into a value or a failure. Both forms share decodeCallableValue for payloads and
 * callableFailureFor for errors reported by the server; errors of the connection itself go through
 * callableFailureForTransport. A stream is read by passing its lines in order to feedLine and
 * calling finish at the end of input. Once done() holds, further lines are ignored.
 */
#include "firebase/callable_protocol.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

namespace corvane::backend::firebase {
namespace {

using core::JSONValue;

// These mark an object that carries an integer as decimal text in "value", such as "42";
// decodeCallableValue replaces the object by the number.
constexpr std::string_view kInt64Type = "type.googleapis.com/google.protobuf.Int64Value";
constexpr std::string_view kUInt64Type = "type.googleapis.com/google.protobuf.UInt64Value";

struct StatusName {
  std::string_view wire;
  std::string_view code;
};
// The count must match the list. A larger one would leave empty entries, and those would match an
// empty status name.
constexpr std::array<StatusName, 17> kStatusNames{{
    {"OK", "ok"},
    {"CANCELLED", "cancelled"},
    {"UNKNOWN", "unknown"},
    {"INVALID_ARGUMENT", "invalid-argument"},
    {"DEADLINE_EXCEEDED", "deadline-exceeded"},
    {"NOT_FOUND", "not-found"},
    {"ALREADY_EXISTS", "already-exists"},
    {"PERMISSION_DENIED", "permission-denied"},
    {"UNAUTHENTICATED", "unauthenticated"},
    {"RESOURCE_EXHAUSTED", "resource-exhausted"},
    {"FAILED_PRECONDITION", "failed-precondition"},
    {"ABORTED", "aborted"},
    {"OUT_OF_RANGE", "out-of-range"},
    {"UNIMPLEMENTED", "unimplemented"},
    {"INTERNAL", "internal"},
    {"UNAVAILABLE", "unavailable"},
    {"DATA_LOSS", "data-loss"},
}};

CallableFailure internalFailure(std::string message) {
  return CallableFailure{"internal", std::move(message), std::nullopt};
}

// 2^53: every integer up to here has an exact double.
constexpr std::int64_t kExactDoubleLimit = std::int64_t{1} << 53;

}  // namespace

std::optional<std::string> callableCodeForStatusName(std::string_view wireStatus) {
  for (const auto& s : kStatusNames)
    if (s.wire == wireStatus) return std::string(s.code);
  return std::nullopt;
}

std::string callableCodeForHttpStatus(long httpStatus) {
  if (httpStatus >= 200 && httpStatus < 300) return "ok";
  switch (httpStatus) {
    // takePayload passes 0 for an error inside a stream, which has no HTTP status of its own.
    case 0: return "internal";
    case 400: return "invalid-argument";
    case 401: return "unauthenticated";
    case 403: return "permission-denied";
    case 404: return "not-found";
    case 409: return "aborted";
    case 429: return "resource-exhausted";
    case 499: return "cancelled";
    case 500: return "internal";
    case 501: return "unimplemented";
    case 503: return "unavailable";
    case 504: return "deadline-exceeded";
    default: return "unknown";
  }
}

std::string encodeCallableRequest(const JSONValue& data) {
  JSONValue body = JSONValue::object({{"data", data}});
  return body.jsonString();
}

// Works through arrays and objects recursively and returns other values unchanged. An object with
// one of the integer types but no text in "value" is decoded like any other object.
JSONValue decodeCallableValue(const JSONValue& value) {
  if (const auto* array = value.arrayValue()) {
    JSONValue::Array out;
    out.reserve(array->size());
    for (const auto& e : *array) out.push_back(decodeCallableValue(e));
    return JSONValue(std::move(out));
  }
  const auto* object = value.objectValue();
  if (!object) return value;
  const auto type = value.string("@type");
  if (type && (*type == kInt64Type || *type == kUInt64Type)) {
    if (const auto digits = value.string("value")) {
      std::int64_t parsed = 0;
      const auto* first = digits->data();
      const auto* last = first + digits->size();
      const auto [end, ec] = std::from_chars(first, last, parsed);
      // The whole text must be a number within 2^53 either side of zero. For "12x" or
      // "9007199254740993" the wrapping object is returned as it came, so no digits are lost.
      if (ec == std::errc{} && end == last && parsed <= kExactDoubleLimit &&
          parsed >= -kExactDoubleLimit)
        return JSONValue(parsed);
      return value;
    }
  }
  JSONValue::Object out;
  for (const auto& [k, v] : *object) out.set(k, decodeCallableValue(v));
  return JSONValue(std::move(out));
}

// Returns nullopt for success. The HTTP status gives a first code, which a status name in the body
// replaces: 500 with "NOT_FOUND" becomes "not-found". The message is the body's text if there is
// one, else the status name, else the code.
std::optional<CallableFailure> callableFailureFor(long httpStatus,
                                                  const std::optional<JSONValue>& body) {
  std::string code = callableCodeForHttpStatus(httpStatus);
  std::string message = code;
  std::optional<JSONValue> details;
  const JSONValue* error = body ? body->member("error") : nullptr;
  if (error && error->isObject()) {
    if (const auto* status = error->member("status"); status && status->isString()) {
      const auto mapped = callableCodeForStatusName(*status->stringValue());
      // An unknown status name means the answer is not the protocol's.
      if (!mapped) return internalFailure("internal");
      code = *mapped;
      message = *status->stringValue();
    }
    if (auto text = error->string("message")) message = std::move(*text);
    if (const auto* d = error->member("details")) details = decodeCallableValue(*d);
  }
  // Tested last, on the final code, so an error whose status is "OK" counts as success whatever
  // the HTTP status was.
  if (code == "ok") return std::nullopt;
  return CallableFailure{std::move(code), std::move(message), std::move(details)};
}

CallableOutcome decodeCallableResponse(const core::HttpResponse& response) {
  auto body = JSONValue::tryParse(response.body);
  // JSON that is not an object is treated like a body that could not be parsed.
  if (body && !body->isObject()) body.reset();
  // Failures are looked for before the body is required, so a 404 with an HTML page reports
  // "not-found" and not a complaint about JSON.
  if (auto failure = callableFailureFor(response.status, body))
    return CallableOutcome{std::nullopt, std::move(failure)};
  if (!body) return CallableOutcome{std::nullopt, internalFailure("Response is not valid JSON object.")};
  const JSONValue* result = body->member("result");
  if (!result) result = body->member("data");
  if (!result) return CallableOutcome{std::nullopt, internalFailure("Response is missing data field.")};
  return CallableOutcome{decodeCallableValue(*result), std::nullopt};
}

CallableFailure callableFailureForTransport(const core::HttpError& error) {
  using core::HttpErrorCode;
  // Timeouts and cancellation carry the code as their message; the other cases keep the text of
  // the error.
  switch (error.code()) {
    case HttpErrorCode::timedOut:
    case HttpErrorCode::idleTimeout:
      return CallableFailure{"deadline-exceeded", "deadline-exceeded", std::nullopt};
    case HttpErrorCode::cancelled:
      return CallableFailure{"cancelled", "cancelled", std::nullopt};
    case HttpErrorCode::connectFailed:
    case HttpErrorCode::transport:
      return CallableFailure{"unavailable", error.what(), std::nullopt};
    case HttpErrorCode::responseTooLarge:
    case HttpErrorCode::lineTooLong:
      return CallableFailure{"resource-exhausted", error.what(), std::nullopt};
    case HttpErrorCode::invalidRequest:
      return CallableFailure{"invalid-argument", error.what(), std::nullopt};
  }
  return internalFailure(error.what());
}

CallableStreamDecoder::Step CallableStreamDecoder::feedLine(std::string_view line) {
  if (done()) return Step::none;
  // Some server releases end each event with a single newline instead of a
  // blank line. The official client reads every "data:" line that holds a
  // whole JSON object as an event of its own; so do we, which also reads
  // the standard framing (its blank line then ends nothing).
  const bool isData = line.substr(0, 5) == "data:";
  // While an event is pending, a line that happens to hold a whole object is still part of it and
  // must go to the parser.
  if (isData && !dataPending_) {
    std::string_view value = line.substr(5);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    // A line taken here never reaches parser_, so it is not reported twice. One like "data: {"
    // fails to parse and is gathered by the parser with the lines after it.
    if (auto payload = JSONValue::tryParse(value); payload && payload->isObject()) return takePayload(*payload);
  }
  auto event = parser_.feedLine(line);
  if (isData) dataPending_ = true;
  // A blank line ends the pending event even when the parser returns none.
  if (line.empty() || event) dataPending_ = false;
  if (event) return takeEvent(*event);
  return Step::none;
}

CallableStreamDecoder::Step CallableStreamDecoder::finish() {
  if (done()) return Step::none;
  // The last event may lack its closing blank line. If it holds a result or an error, that is the
  // outcome; a message does not complete the stream, so it still fails below.
  if (auto event = parser_.finish()) {
    const Step step = takeEvent(*event);
    if (step != Step::none && step != Step::message) return step;
  }
  if (!done()) failure_ = internalFailure("The stream ended without a result.");
  return Step::failure;
}

CallableStreamDecoder::Step CallableStreamDecoder::takeEvent(const core::ServerSentEvent& event) {
  auto payload = JSONValue::tryParse(event.data);
  if (!payload || !payload->isObject()) {
    failure_ = internalFailure("The stream carried an event that is not a JSON object.");
    return Step::failure;
  }
  return takePayload(*payload);
}

// The first key found decides, in the order message, error, result. Only the latest message is
// kept, so the caller has to take it before feeding the next line.
CallableStreamDecoder::Step CallableStreamDecoder::takePayload(const JSONValue& payload) {
  if (const auto* m = payload.member("message")) {
    message_ = decodeCallableValue(*m);
    return Step::message;
  }
  if (payload.member("error")) {
    failure_ = callableFailureFor(0, payload);
    // An error with status "OK" gives no failure above, yet an error event must still end the
    // stream as one.
    if (!failure_) failure_ = internalFailure("internal");
    return Step::failure;
  }
  if (const auto* r = payload.member("result")) {
    result_ = decodeCallableValue(*r);
    return Step::result;
  }
  // Unknown event kinds are the server's business; skip them.
  return Step::none;
}

}  // namespace corvane::backend::firebase
