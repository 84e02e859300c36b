#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/model/model_request.h"
#include "corvane/core/channel.h"

namespace corvane::agent {

using ModelEventSink = std::function<void(ModelEvent)>;

// The interface of every model the agent calls.
//
// A model turn has two forms:
//  - stream(request, onEvent, stop) is the primitive. It blocks the calling
//    (worker) thread for the whole turn and hands the events to `onEvent` in
//    order: any number of chunks, then exactly one final message, all before
//    it returns. `onEvent` may run on a thread of the model's transport, but
//    never for two events at once. Failures are thrown (AgentError, or a
//    transport error of the local server), after the chunks already handed
//    on; a stop request ends the turn with AgentError::aborted.
//  - ModelStream::start(model, request) runs the same turn on a worker
//    thread that the returned ModelStream owns, for a consumer that wants to
//    pull events. Dropping or cancelling the ModelStream stops the turn and
//    joins the worker.
// A model value itself is immutable and may serve several turns at once.
class ChatModel {
 public:
  virtual ~ChatModel() = default;

  virtual std::string identifier() const = 0;
  virtual std::string provider() const = 0;
  virtual bool isLocal() const = 0;
  virtual std::optional<int> maxInputTokens() const = 0;

  virtual void stream(const ModelRequest& request, const ModelEventSink& onEvent,
                      std::stop_token stop = {}) const = 0;

  // Runs the turn to its end and returns the last final message; chunks are
  // dropped. AgentError::model("Het model gaf geen antwoord.") when the turn
  // ended without one.
  AgentMessage complete(const ModelRequest& request, std::stop_token stop = {}) const;
};

// One model turn running on its own worker thread, read event by event.
// The buffer is unbounded: a slow reader never loses events.
class ModelStream {
 public:
  // Starts the turn at once. The stream keeps `model` alive until the worker
  // ends. `stop` (the caller's task) cancels the turn as cancel() does.
  static ModelStream start(std::shared_ptr<const ChatModel> model, ModelRequest request,
                           std::stop_token stop = {});

  ModelStream(ModelStream&&) noexcept = default;
  ModelStream& operator=(ModelStream&& other) noexcept;
  ModelStream(const ModelStream&) = delete;
  ModelStream& operator=(const ModelStream&) = delete;
  // Cancels the turn when it is still running and joins the worker.
  ~ModelStream();

  // The next event; nullopt after the final event's stream ended normally
  // (or after cancel()); rethrows the turn's failure once the events before
  // it were read.
  std::optional<ModelEvent> next();
  // Stops listening: drops buffered events and stops the turn.
  void cancel();

 private:
  ModelStream() = default;

  std::shared_ptr<core::Channel<ModelEvent>> channel_;
  std::jthread worker_;
};

}  // namespace corvane::agent
