#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "corvane/core/channel.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/function_gateway.h"

namespace corvane::foundation {

// One element of a streamed callable: a partial message or the final result.
struct CallableStreamElement {
  enum class Kind { message, result };
  Kind kind = Kind::message;
  core::JSONValue value;

  static CallableStreamElement message(core::JSONValue v) { return {Kind::message, std::move(v)}; }
  static CallableStreamElement result(core::JSONValue v) { return {Kind::result, std::move(v)}; }
};

// Where a reader takes streamed elements from.
class CallableElementSource {
 public:
  virtual ~CallableElementSource() = default;
  // The next element in stream order; nullopt when the stream has ended.
  // Rethrows the stream's failure; throws core::CancelledError when `stop`
  // triggers while waiting.
  virtual std::optional<CallableStreamElement> next(std::stop_token stop) = 0;
};

// A running streamed call. The request runs on a worker thread that this
// object owns and that feeds an unbounded buffer, so the network side never
// waits for a slow reader. Destroying the stream, or cancel(), stops the
// request and joins the worker.
class CallableStream final : public CallableElementSource {
 public:
  CallableStream(FunctionGateway& functions, std::string name, std::optional<double> timeoutInterval,
                 core::JSONValue request);
  ~CallableStream() override;
  CallableStream(const CallableStream&) = delete;
  CallableStream& operator=(const CallableStream&) = delete;

  std::optional<CallableStreamElement> next(std::stop_token stop) override;
  void cancel();

 private:
  void run(FunctionGateway& functions, std::string name, std::optional<double> timeoutInterval,
           core::JSONValue request);

  std::shared_ptr<core::Channel<CallableStreamElement>> channel_;
  std::stop_source stop_;
  std::thread worker_;
};

// streamCallable: routes `name` (the envelope {"action", "data"} when a group
// serves it) and streams every element, messages and results alike, in
// order; the stream ends when the function's stream ends and fails with the
// routing's or the client's error unchanged.
std::unique_ptr<CallableStream> streamCallable(FunctionGateway& functions, std::string name,
                                               std::optional<double> timeoutInterval, core::JSONValue request);

}  // namespace corvane::foundation
