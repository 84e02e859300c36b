// Arbitrary bytes as the text/event-stream body of a streamed backend call
// that carries a cloud model's turn. The body goes the way the application
// reads it: split into lines as the HTTP client does, decoded into messages
// and a result (or a failure) by the callable stream decoder, read by the
// callable transport, and turned into chunks and a final answer by the
// remote chat model. The turn must end in chunks followed by exactly one
// final message, or in an AgentError: nothing else may leave it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../backend/src/firebase/callable_protocol.h"
#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/chat_model.h"
#include "corvane/agent/model/model_request.h"
#include "corvane/agent/model/remote_chat_model.h"
#include "corvane/backend/functions.h"
#include "corvane/core/clock.h"
#include "corvane/core/http_client.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/callable_provider_transport.h"

namespace {

namespace agent = corvane::agent;
namespace backend = corvane::backend;
namespace core = corvane::core;
namespace foundation = corvane::foundation;
using backend::firebase::CallableStreamDecoder;

// Retries come at once: the run is about bytes, not time.
class InstantClock final : public core::Clock {
 public:
  SystemTime now() const override { return SystemTime{std::chrono::seconds{1'700'000'000}}; }
  SteadyTime steadyNow() const override { return SteadyTime{}; }
  bool sleepFor(std::chrono::nanoseconds, std::stop_token stop) override { return !stop.stop_requested(); }
};

// The elements of one decoded body, then its failure, if any.
class DecodedBody final : public foundation::CallableElementSource {
 public:
  explicit DecodedBody(std::string_view body) {
    CallableStreamDecoder decoder;
    core::LineSplitter lines(64u << 10);
    const auto onLine = [&](std::string_view line) {
      const auto step = decoder.feedLine(line);
      if (step == CallableStreamDecoder::Step::message)
        elements_.push_back(foundation::CallableStreamElement::message(decoder.message()));
      return !decoder.done();
    };
    try {
      if (lines.feed(body, onLine)) lines.finish(onLine);
    } catch (const core::HttpError& e) {
      // A line past the cap ends the transfer, as the HTTP client does.
      failure_ = std::make_exception_ptr(backend::FunctionsError(backend::FunctionsErrorCode::resourceExhausted, e.what()));
      return;
    }
    if (!decoder.done()) decoder.finish();
    if (!decoder.done()) std::abort();  // finish() always settles the stream
    if (decoder.feedLine("data: {\"result\": 1}") != CallableStreamDecoder::Step::none) std::abort();
    if (const auto& failure = decoder.failure()) {
      const auto code = backend::functionsErrorCodeFromName(failure->code).value_or(backend::FunctionsErrorCode::unknown);
      failure_ = std::make_exception_ptr(
          backend::FunctionsError(code, failure->message, failure->details.value_or(core::JSONValue())));
    } else {
      elements_.push_back(foundation::CallableStreamElement::result(*decoder.result()));
    }
  }

  std::optional<foundation::CallableStreamElement> next(std::stop_token) override {
    if (elements_.empty()) {
      if (failure_) std::rethrow_exception(failure_);
      return std::nullopt;
    }
    auto element = std::move(elements_.front());
    elements_.pop_front();
    return element;
  }

 private:
  std::deque<foundation::CallableStreamElement> elements_;
  std::exception_ptr failure_;
};

// Every call of the turn (retries too) gets the same body.
class BodyTransport final : public agent::ProviderTransport {
 public:
  explicit BodyTransport(std::string_view body) : body_(body) {}

  core::JSONValue stream(const std::string& mode, const core::JSONValue& payload, const ElementHandler& onElement,
                         std::stop_token stop) override {
    try {
      foundation::CallableProviderTransport::checkRequest(mode, payload);
      DecodedBody source(body_);
      return foundation::CallableProviderTransport::readElements(source, &onElement, stop);
    } catch (...) {
      throw foundation::CallableProviderTransport::convertError(std::current_exception(), stop);
    }
  }

 private:
  std::string_view body_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  static InstantClock clock;
  core::SequenceUuidSource ids;
  agent::ProviderTurn turn{"chat", "bericht", "interactie", "default", "production", "nl", false};
  const agent::RemoteChatModel model("gpt-x", "openai", 128000,
                                     agent::ProviderBridge(std::make_shared<BodyTransport>(body), turn, clock, ids), ids);
  agent::ModelRequest request;
  request.messages = {agent::AgentMessage::human("hallo", "h1")};

  int finals = 0;
  bool chunkAfterFinal = false;
  try {
    model.stream(request, [&](agent::ModelEvent event) {
      if (event.isFinal()) ++finals;
      else if (finals > 0) chunkAfterFinal = true;
    });
    if (finals != 1) std::abort();
  } catch (const agent::AgentError&) {
    if (finals != 0) std::abort();
  }
  if (chunkAfterFinal) std::abort();
  return 0;
}
