/*
 * Calls named HTTPS functions of one region and turns failures along the way into FunctionsError.
 * Both call and stream build their POST through the same request helper, which checks the name,
 * fetches a bearer token and encodes the data before the function itself is contacted. call sends
 * once and decodes the complete response, while stream feeds lines to a decoder as they arrive and
 * passes messages to the caller's handler. StandaloneFunctions wraps the same class together with
 * an HTTP client of its own.
 */
#include "firebase/firebase_functions.h"

#include "firebase/rest_support.h"
#include "firebase/wire_encoding.h"

namespace corvane::backend::firebase {
namespace {

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// Region and function name go into the URL without percent-encoding, so this check is what keeps
// them from adding path segments or a query. "a/b", an empty name and one of 101 characters all
// throw invalidArgument.
void validateName(std::string_view name, std::string_view what) {
  bool ok = !name.empty() && name.size() <= 100;
  for (char c : name) ok = ok && isNameCharacter(c);
  if (!ok)
    throw FunctionsError(FunctionsErrorCode::invalidArgument,
                         "The " + std::string(what) + " \"" + std::string(name) + "\" is not valid.");
}

// Codes without a case here, such as invalidArgument or notFound, become internal.
FunctionsErrorCode codeFromBackend(BackendErrorCode code) {
  switch (code) {
    case BackendErrorCode::unauthenticated: return FunctionsErrorCode::unauthenticated;
    case BackendErrorCode::cancelled: return FunctionsErrorCode::cancelled;
    case BackendErrorCode::deadlineExceeded: return FunctionsErrorCode::deadlineExceeded;
    case BackendErrorCode::unavailable: return FunctionsErrorCode::unavailable;
    case BackendErrorCode::permissionDenied: return FunctionsErrorCode::permissionDenied;
    case BackendErrorCode::resourceExhausted: return FunctionsErrorCode::resourceExhausted;
    default: return FunctionsErrorCode::internal;
  }
}

}  // namespace

FunctionsError toFunctionsError(const CallableFailure& failure) {
  // An unrecognised code name falls back to internal, and absent details become a default
  // JSONValue.
  const auto code = functionsErrorCodeFromName(failure.code).value_or(FunctionsErrorCode::internal);
  return FunctionsError(code, failure.message, failure.details.value_or(core::JSONValue()));
}

FirebaseFunctions::FirebaseFunctions(core::HttpClient& http, const FirebaseConfig& firebase,
                                     BearerTokenSource bearerToken, std::string region)
    : http_(http), firebase_(firebase), bearerToken_(std::move(bearerToken)), region_(std::move(region)) {
  // Checks the member, because the parameter has already been moved from.
  validateName(region_, "region");
}

std::string FirebaseFunctions::url(const std::string& name) const {
  validateName(name, "function name");
  // For project "demo", region "r1" and name "f" the path below a configured base is "demo/r1/f".
  // Without a base, region and project form the host label "r1-demo" and the path holds just the
  // name.
  if (!firebase_.functionsBaseUrl.empty())
    return joinUrl(firebase_.functionsBaseUrl,
                   percentEncode(firebase_.projectId) + "/" + region_ + "/" + name);
  return "https://" + region_ + "-" + percentEncode(firebase_.projectId) + ".cloudfunctions.net/" + name;
}

core::HttpRequest FirebaseFunctions::request(const std::string& name, const core::JSONValue& data,
                                             const CallOptions& options, std::stop_token stop) {
  core::HttpRequest request;
  request.method = "POST";
  request.url = url(name);
  request.headers = {{"Content-Type", "application/json"}};
  try {
    // With no token source, or a source that yields no token, the request goes out without an
    // Authorization header. A BackendError from the source is translated, so callers of call and
    // stream have one exception type to handle for it.
    if (const auto token = bearerToken_ ? bearerToken_(stop) : std::nullopt)
      request.headers.emplace_back("Authorization", "Bearer " + *token);
  } catch (const BackendError& e) {
    throw FunctionsError(codeFromBackend(e.code()), e.what());
  }
  addAppCheckHeader(request.headers, firebase_);
  try {
    // Data that cannot be encoded is the caller's mistake, hence invalidArgument rather than
    // internal.
    request.body = encodeCallableRequest(data);
  } catch (const core::JSONError& e) {
    throw FunctionsError(FunctionsErrorCode::invalidArgument, e.what());
  }
  request.timeout = options.timeout.value_or(CallOptions::kDefaultTimeout);
  return request;
}

core::JSONValue FirebaseFunctions::call(const std::string& name, const core::JSONValue& data,
                                        CallOptions options, std::stop_token stop) {
  auto req = request(name, data, options, stop);
  core::HttpResponse response;
  try {
    response = http_.send(req, stop);
  } catch (const core::HttpError& e) {
    // Transport errors take the same route through CallableFailure as failures reported by the
    // server, so one function picks the final code.
    throw toFunctionsError(callableFailureForTransport(e));
  }
  auto outcome = decodeCallableResponse(response);
  if (outcome.failure) throw toFunctionsError(*outcome.failure);
  return std::move(*outcome.result);
}

core::JSONValue FirebaseFunctions::stream(const std::string& name, const core::JSONValue& data,
                                          const StreamMessageHandler& onMessage, CallOptions options,
                                          std::stop_token stop) {
  auto req = request(name, data, options, stop);
  req.headers.emplace_back("Accept", "text/event-stream");
  CallableStreamDecoder decoder;
  // An exception from the caller's handler must not cross the transport's
  // C callbacks: keep it and rethrow once the transfer has ended.
  std::exception_ptr handlerError;
  core::HttpResponse head;
  try {
    // The head callback does nothing, since the status is judged from the returned head after the
    // transfer.
    head = http_.streamLines(
        req, [](const core::HttpResponse&) {},
        [&](std::string_view line) {
          const auto step = decoder.feedLine(line);
          // Without a handler, messages are still decoded and then dropped, so the final result is
          // reached all the same.
          if (step == CallableStreamDecoder::Step::message && onMessage) {
            try {
              onMessage(decoder.message());
            } catch (...) {
              handlerError = std::current_exception();
              // Returning false tells the transport to stop reading, as does the return below once
              // the decoder is done.
              return false;
            }
          }
          return !decoder.done();
        },
        stop);
  } catch (const core::HttpError& e) {
    // The handler's own exception takes precedence over a transport error that may follow from
    // stopping early.
    if (handlerError) std::rethrow_exception(handlerError);
    if (e.code() == core::HttpErrorCode::transport && !decoder.done()) {
      // The connection broke in the middle of the stream.
      throw FunctionsError(FunctionsErrorCode::unavailable,
                           std::string("The stream was cut off: ") + e.what());
    }
    throw toFunctionsError(callableFailureForTransport(e));
  }
  if (handlerError) std::rethrow_exception(handlerError);
  if (!head.ok()) {
    auto body = core::JSONValue::tryParse(head.body);
    // A body that is not a JSON object is discarded, leaving the status alone to describe the
    // failure.
    if (body && !body->isObject()) body.reset();
    auto failure = callableFailureFor(head.status, body);
    // Makes sure a non-ok status ends in an exception even when no failure could be derived from
    // it.
    if (!failure) failure = CallableFailure{"internal", "internal", std::nullopt};
    throw toFunctionsError(*failure);
  }
  // The lines ran out before the decoder was done, so finish() has to run before failure() and
  // result() are read.
  if (!decoder.done()) decoder.finish();
  if (decoder.failure()) throw toFunctionsError(*decoder.failure());
  return *decoder.result();
}

}  // namespace corvane::backend::firebase

namespace corvane::backend::firebase {
namespace {

// The functions of one region with their own HTTP client.
class StandaloneFunctions final : public Functions {
 public:
  StandaloneFunctions(const FirebaseConfig& firebase, BearerTokenSource bearerToken)
      : functions_(http_, firebase, std::move(bearerToken), firebase.region) {}

  const std::string& region() const noexcept override { return functions_.region(); }
  core::JSONValue call(const std::string& name, const core::JSONValue& data, CallOptions options,
                       std::stop_token stop) override {
    return functions_.call(name, data, options, stop);
  }
  core::JSONValue stream(const std::string& name, const core::JSONValue& data, const StreamMessageHandler& onMessage,
                         CallOptions options, std::stop_token stop) override {
    return functions_.stream(name, data, onMessage, options, stop);
  }

 private:
  // Must stay declared before functions_, which keeps a reference to it: members are built in this
  // order and destroyed in reverse.
  core::HttpClient http_;
  FirebaseFunctions functions_;
};

}  // namespace

// The caller owns the result, HTTP client included. An invalid region in the configuration throws
// here, not at the first call.
std::unique_ptr<Functions> makeCallableFunctions(const FirebaseConfig& firebase, BearerTokenSource bearerToken) {
  return std::make_unique<StandaloneFunctions>(firebase, std::move(bearerToken));
}

}  // namespace corvane::backend::firebase
