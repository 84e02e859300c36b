#include "corvane/agent/model/chat_model.h"

#include <exception>
#include <utility>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/agent_texts.h"
#include "corvane/core/cancellation.h"

namespace corvane::agent {

AgentMessage ChatModel::complete(const ModelRequest& request, std::stop_token stop) const {
  std::optional<AgentMessage> last;
  stream(
      request,
      [&](ModelEvent event) {
        if (event.isFinal()) last = std::move(event.asFinal());
      },
      stop);
  if (!last) throw AgentError::model(std::string(texts::kNoModelAnswer));
  return std::move(*last);
}

ModelStream ModelStream::start(std::shared_ptr<const ChatModel> model, ModelRequest request,
                               std::stop_token stop) {
  ModelStream stream;
  stream.channel_ = core::makeChannel<ModelEvent>();
  stream.worker_ = std::jthread([model = std::move(model), request = std::move(request),
                                 channel = stream.channel_, stop](std::stop_token own) {
    // The turn stops when the stream is dropped (own), the reader cancels
    // (producer token) or the caller's task stops.
    core::ChildStopSource turn(own);
    std::stop_callback onReaderGone(channel->producerToken(), [&turn] { turn.requestStop(); });
    std::stop_callback onCallerStop(stop, [&turn] { turn.requestStop(); });
    try {
      model->stream(
          request, [&channel](ModelEvent event) { channel->send(std::move(event)); },
          turn.token());
      channel->finish();
    } catch (...) {
      channel->fail(std::current_exception());
    }
  });
  return stream;
}

ModelStream& ModelStream::operator=(ModelStream&& other) noexcept {
  if (this != &other) {
    cancel();
    if (worker_.joinable()) worker_.join();
    channel_ = std::move(other.channel_);
    worker_ = std::move(other.worker_);
  }
  return *this;
}

ModelStream::~ModelStream() {
  cancel();
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
}

std::optional<ModelEvent> ModelStream::next() {
  if (!channel_) return std::nullopt;
  return channel_->receive();
}

void ModelStream::cancel() {
  if (channel_) channel_->cancel();
  if (worker_.joinable()) worker_.request_stop();
}

}  // namespace corvane::agent
