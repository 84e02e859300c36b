/*
 * Turns failed REST calls into BackendError. sendRequest covers the case where the exchange itself
 * breaks down, by mapping the HttpError it catches. It doesn't look at the status of an answer
 * that did arrive, so the caller checks that, passing a failure to backendErrorFor and a success
 * to jsonBody. Nothing here keeps state between calls.
 */
#include "firebase/rest_support.h"

#include <array>

namespace corvane::backend::firebase {
namespace {

struct StatusCase {
  std::string_view name;
  BackendErrorCode code;
};
// Several names share a code: OUT_OF_RANGE becomes invalidArgument, and UNKNOWN and UNIMPLEMENTED
// become internal. Keep the size equal to the number of rows: a spare row would have an empty name
// and so match an empty status.
constexpr std::array<StatusCase, 15> kStatusCases{{
    {"CANCELLED", BackendErrorCode::cancelled},
    {"UNKNOWN", BackendErrorCode::internal},
    {"INVALID_ARGUMENT", BackendErrorCode::invalidArgument},
    {"DEADLINE_EXCEEDED", BackendErrorCode::deadlineExceeded},
    {"NOT_FOUND", BackendErrorCode::notFound},
    {"ALREADY_EXISTS", BackendErrorCode::alreadyExists},
    {"PERMISSION_DENIED", BackendErrorCode::permissionDenied},
    {"UNAUTHENTICATED", BackendErrorCode::unauthenticated},
    {"RESOURCE_EXHAUSTED", BackendErrorCode::resourceExhausted},
    {"FAILED_PRECONDITION", BackendErrorCode::failedPrecondition},
    {"ABORTED", BackendErrorCode::aborted},
    {"OUT_OF_RANGE", BackendErrorCode::invalidArgument},
    {"UNIMPLEMENTED", BackendErrorCode::internal},
    {"INTERNAL", BackendErrorCode::internal},
    {"UNAVAILABLE", BackendErrorCode::unavailable},
}};

}  // namespace

std::optional<BackendErrorCode> backendCodeForStatusName(std::string_view status) {
  for (const auto& c : kStatusCases)
    if (c.name == status) return c.code;
  return std::nullopt;
}

// Coarser than the status name, since Google's services send 400 for FAILED_PRECONDITION as well
// as INVALID_ARGUMENT, and 409 for ALREADY_EXISTS as well as ABORTED. Other values, 500 among
// them, end up as internal.
BackendErrorCode backendCodeForHttpStatus(long status) {
  switch (status) {
    case 400: return BackendErrorCode::invalidArgument;
    case 401: return BackendErrorCode::unauthenticated;
    case 403: return BackendErrorCode::permissionDenied;
    case 404: return BackendErrorCode::notFound;
    case 409: return BackendErrorCode::aborted;
    case 412: return BackendErrorCode::failedPrecondition;
    case 429: return BackendErrorCode::resourceExhausted;
    case 499: return BackendErrorCode::cancelled;
    case 503: return BackendErrorCode::unavailable;
    case 504: return BackendErrorCode::deadlineExceeded;
    default: return BackendErrorCode::internal;
  }
}

// Starts from the HTTP status and lets the body refine it. A 400 whose body says
// "FAILED_PRECONDITION" is first invalidArgument and ends as failedPrecondition.
BackendError backendErrorFor(const core::HttpResponse& response, std::string_view what) {
  BackendErrorCode code = backendCodeForHttpStatus(response.status);
  std::string message = std::string(what) + " failed with HTTP " + std::to_string(response.status);
  // A body that isn't JSON, such as a proxy's HTML page, is no failure here; the code and message
  // from the HTTP status stand. `error` points into `body`, which must outlive it.
  const auto body = core::JSONValue::tryParse(response.body);
  const core::JSONValue* error = body ? body->member("error") : nullptr;
  if (error && error->isObject()) {
    if (const auto status = error->string("status")) {
      // A name the table lacks, such as "DATA_LOSS", leaves the HTTP code in place.
      if (const auto mapped = backendCodeForStatusName(*status)) code = *mapped;
    }
    if (const auto text = error->string("message"); text && !text->empty())
      message = std::string(what) + ": " + *text;
  }
  return BackendError(code, message);
}

BackendError backendErrorForTransport(const core::HttpError& error, std::string_view what) {
  using core::HttpErrorCode;
  // The switch has no default, so this value stands for any error code it doesn't list.
  BackendErrorCode code = BackendErrorCode::unavailable;
  switch (error.code()) {
    case HttpErrorCode::cancelled: code = BackendErrorCode::cancelled; break;
    case HttpErrorCode::timedOut:
    case HttpErrorCode::idleTimeout: code = BackendErrorCode::deadlineExceeded; break;
    case HttpErrorCode::connectFailed:
    case HttpErrorCode::transport: code = BackendErrorCode::unavailable; break;
    case HttpErrorCode::responseTooLarge:
    case HttpErrorCode::lineTooLong: code = BackendErrorCode::resourceExhausted; break;
    case HttpErrorCode::invalidRequest: code = BackendErrorCode::invalidArgument; break;
  }
  return BackendError(code, std::string(what) + ": " + error.what());
}

core::HttpResponse sendRequest(core::HttpClient& http, const core::HttpRequest& request,
                               std::string_view what, std::stop_token stop) {
  // A stop requested beforehand ends the call without touching the network, with the same code as
  // a cancelled transfer.
  if (stop.stop_requested()) throw BackendError(BackendErrorCode::cancelled, std::string(what) + ": cancelled");
  try {
    return http.send(request, stop);
  } catch (const core::HttpError& e) {
    throw backendErrorForTransport(e, what);
  }
}

core::JSONValue jsonBody(const core::HttpResponse& response, std::string_view what) {
  auto body = core::JSONValue::tryParse(response.body);
  if (!body) throw BackendError(BackendErrorCode::internal, std::string(what) + ": the answer is not JSON");
  // The explicit move is needed because `*body` is a part of the optional, which a plain return
  // would copy.
  return std::move(*body);
}

void addAppCheckHeader(core::HttpHeaders& headers, const FirebaseConfig& firebase) {
  if (!firebase.appCheckToken.empty()) headers.emplace_back("X-Firebase-AppCheck", firebase.appCheckToken);
}

// Trims slashes only where the parts meet: "a//b/" and "/c" give "a//b/c". An empty path still
// leaves the closing "/".
std::string joinUrl(std::string_view base, std::string_view path) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string out(base);
  out += '/';
  out += path;
  return out;
}

}  // namespace corvane::backend::firebase
