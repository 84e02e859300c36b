/*
 * Runs one streaming function call on a worker thread and hands its output to a reader through a
 * channel. The constructor starts run(), which routes the name, sends each partial message and
 * then the final result, and closes the channel; next() takes the elements out on the reader's
 * side. cancel() signals both the call and the channel, and the destructor waits for the worker,
 * so the gateway passed in has to outlive the stream.
 */
#include "corvane/foundation/callable_stream.h"

#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/function_groups.h"

namespace corvane::foundation {

CallableStream::CallableStream(FunctionGateway& functions, std::string name, std::optional<double> timeoutInterval,
                               core::JSONValue request)
    : channel_(std::make_shared<core::Channel<CallableStreamElement>>()) {
  worker_ = std::thread([this, &functions, name = std::move(name), timeoutInterval,
                         request = std::move(request)]() mutable {
    run(functions, std::move(name), timeoutInterval, std::move(request));
  });
}

CallableStream::~CallableStream() {
  cancel();
  // The worker uses this object's members, and destroying a std::thread that is still joinable
  // ends the process, so the join has to follow the cancel.
  if (worker_.joinable()) worker_.join();
}

void CallableStream::cancel() {
  stop_.request_stop();
  channel_->cancel();
}

std::optional<CallableStreamElement> CallableStream::next(std::stop_token stop) { return channel_->receive(stop); }

void CallableStream::run(FunctionGateway& functions, std::string name, std::optional<double> timeoutInterval,
                         core::JSONValue request) {
  const std::stop_token stop = stop_.get_token();
  auto& channel = *channel_;
  try {
    const RoutingDecision route = functions.resolveFunctionGroup(name, stop);
    const core::JSONValue body =
        route.action ? FunctionGroupEnvelope{*route.action, std::move(request)}.jsonValue() : std::move(request);
    core::JSONValue result = functions.functions().stream(
        route.function, body,
        [&channel](const core::JSONValue& message) { channel.send(CallableStreamElement::message(message)); },
        callOptionsFor(timeoutInterval), stop);
    channel.send(CallableStreamElement::result(std::move(result)));
    channel.finish();
  } catch (...) {
    // An exception leaving a thread function would end the process, so routing and call failures
    // alike go into the channel instead.
    channel.fail(std::current_exception());
  }
}

std::unique_ptr<CallableStream> streamCallable(FunctionGateway& functions, std::string name,
                                               std::optional<double> timeoutInterval, core::JSONValue request) {
  return std::make_unique<CallableStream>(functions, std::move(name), timeoutInterval, std::move(request));
}

}  // namespace corvane::foundation
