/*
 * Sends AI requests to a backend callable and returns its final result. stream() and request()
 * share run(), which checks the request, opens the stream and reads it to the end with
 * readElements(), handing partial elements to a handler if there is one. Failures while opening or
 * reading pass through convertError(), so callers see them as AgentError, with a stop by the
 * caller reported as aborted.
 */
#include "corvane/foundation/callable_provider_transport.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <array>
#include <memory>

#include "corvane/backend/functions.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/http_client.h"

namespace corvane::foundation {
namespace {

constexpr std::array<std::string_view, 6> kAllowedModes{"model",           "retrieval",       "image",
                                                         "provider-files", "task-completion", "chat-title"};

agent::AgentError invalidRequest() {
  return agent::AgentError::provider("invalid-argument", "Ongeldig AI-verzoek.",
                                     core::JSONValue::object({{"code", "INVALID_REQUEST"}}));
}

}  // namespace

// Counts grapheme clusters, not bytes or code points: an "e" followed by a combining accent is
// one.
std::size_t CallableProviderTransport::characterCount(std::string_view text) {
  // Plain ASCII is one cluster per byte, except CR LF, which is one.
  bool ascii = true;
  // In "a\r\nb" there are four bytes and one pair, which gives three.
  std::size_t crlf = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      ascii = false;
      break;
    }
    if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++crlf;
  }
  if (ascii) return text.size() - crlf;

  UErrorCode status = U_ZERO_ERROR;
  // The UText reads the caller's bytes in place, so text must stay valid until it is closed.
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) {
    if (utext != nullptr) utext_close(utext);
    return text.size();  // cannot count: the byte count is an upper bound
  }
  it->setText(utext, status);
  std::size_t count = 0;
  // first() stands at the start of the text, and each next() reaches the end of one cluster, so
  // the number of steps is the count.
  it->first();
  while (it->next() != icu::BreakIterator::DONE) ++count;
  // The iterator goes before the UText it was given to read.
  it.reset();
  utext_close(utext);
  return count;
}

void CallableProviderTransport::checkRequest(const std::string& mode, const core::JSONValue& payload) {
  bool allowed = false;
  for (const auto candidate : kAllowedModes) allowed = allowed || candidate == mode;
  // The mode must match an entry of kAllowedModes exactly. The check comes first, so a refused
  // payload is not serialised.
  if (!allowed || !payload.isObject()) throw invalidRequest();
  std::string text;
  try {
    // The limit applies to the whole JSON text, with keys, quotes and escapes, and not just to
    // what the user typed.
    text = payload.jsonString();
  } catch (const core::JSONError&) {
    // A value that cannot be written (a NaN) cannot be sent either.
    throw invalidRequest();
  }
  // A cluster has at least one byte: short texts need no counting.
  if (text.size() > kMaxPayloadCharacters && characterCount(text) > kMaxPayloadCharacters) {
    throw agent::AgentError::provider("invalid-argument", "Het AI-verzoek is te groot.",
                                      core::JSONValue::object({{"code", "PAYLOAD_TOO_LARGE"}}));
  }
}

// Reads until the source ends instead of returning at the first result, so elements after a result
// are still handled, and a later result replaces an earlier one.
core::JSONValue CallableProviderTransport::readElements(CallableElementSource& source,
                                                        const ElementHandler* onElement, std::stop_token stop) {
  std::optional<core::JSONValue> result;
  while (auto element = source.next(stop)) {
    // Checked again after next() returns, so an element that arrives after the stop does not reach
    // the handler.
    core::throwIfCancelled(stop);
    if (element->kind == CallableStreamElement::Kind::result) {
      result = std::move(element->value);
    } else if (onElement != nullptr && *onElement) {
      (*onElement)(element->value);
    }
  }
  if (!result) {
    // A stream we ended ourselves because the caller stopped is no failure
    // of the backend.
    if (stop.stop_requested()) throw agent::AgentError::aborted();
    throw agent::AgentError::provider("internal", "Het AI-verzoek is mislukt.");
  }
  return std::move(*result);
}

// Expects a non-null pointer, as rethrowing null is undefined. The error is thrown twice: the
// first pass settles ready-made AgentErrors and cancellation, the second maps the remaining types
// to a status.
agent::AgentError CallableProviderTransport::convertError(std::exception_ptr error, const std::stop_token& stop) {
  try {
    std::rethrow_exception(error);
  } catch (const agent::AgentError& e) {
    return e;
  } catch (const core::CancelledError&) {
    return agent::AgentError::aborted();
  } catch (...) {
    // Closing the stream on a stop can surface as a network error; checking the token before the
    // type reports it as aborted, not as unavailable.
    if (stop.stop_requested()) return agent::AgentError::aborted();
  }
  try {
    std::rethrow_exception(error);
  } catch (const backend::FunctionsError& e) {
    std::optional<core::JSONValue> details;
    // Null details are passed on as absent.
    if (!e.details().isNull()) details = e.details();
    return agent::AgentError::provider(std::string(e.status()), e.what(), std::move(details));
  } catch (const core::HttpError& e) {
    // Both kinds of timeout become "deadline-exceeded"; other HTTP failures become "unavailable".
    const bool timedOut = e.code() == core::HttpErrorCode::timedOut || e.code() == core::HttpErrorCode::idleTimeout;
    return agent::AgentError::provider(timedOut ? "deadline-exceeded" : "unavailable", e.what());
  } catch (const std::exception& e) {
    return agent::AgentError::provider("unavailable", e.what());
  } catch (...) {
    return agent::AgentError::provider("unavailable", "Het AI-verzoek is mislukt.");
  }
}

core::JSONValue CallableProviderTransport::run(const std::string& mode, const core::JSONValue& payload,
                                               const ElementHandler* onElement, std::stop_token stop) {
  // Comes before the stop check, so a bad request is reported as such even when the caller has
  // already stopped.
  checkRequest(mode, payload);
  try {
    core::throwIfCancelled(stop);
    // Must be declared before the stop callback, which refers to it. The callback is then
    // destroyed first, and its destructor waits for a cancel still running on another thread.
    auto stream = streamCallable(functions_, std::string(kFunctionName), kTimeoutSeconds, payload);
    // Stopping the caller stops the request too, not only the reading.
    std::stop_callback cancelStream(stop, [&stream] { stream->cancel(); });
    return readElements(*stream, onElement, stop);
  } catch (...) {
    throw convertError(std::current_exception(), stop);
  }
}

core::JSONValue CallableProviderTransport::stream(const std::string& mode, const core::JSONValue& payload,
                                                  const ElementHandler& onElement, std::stop_token stop) {
  // The handler is passed by address and used only during this call, which returns after the
  // stream has been read.
  return run(mode, payload, &onElement, std::move(stop));
}

core::JSONValue CallableProviderTransport::request(const std::string& mode, const core::JSONValue& payload,
                                                   std::stop_token stop) {
  // Without a handler the partial elements are read and dropped, and only the result is returned.
  return run(mode, payload, nullptr, std::move(stop));
}

}  // namespace corvane::foundation
