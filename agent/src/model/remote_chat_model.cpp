/*
 * Runs one model turn: it builds the request body, streams it through the provider bridge and
 * turns the returned elements into events for the sink. Text and tool-call fragments are forwarded
 * as chunks and also noted in a shared, locked state, because the final message may lack tool
 * calls or hold text that was not streamed. The final message event comes last, after the bridge
 * has returned. A failure inside the element handler stops the call and takes precedence over any
 * error the bridge raises afterwards.
 */
#include "corvane/agent/model/remote_chat_model.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>
#include <utility>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/agent_texts.h"
#include "corvane/agent/model/tool_call_accumulator.h"
#include "corvane/core/cancellation.h"

namespace corvane::agent {

using core::JSONValue;

namespace {

std::string lowerAscii(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which bytes above 127 can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The message as the backend gets it: an answer's own reasoning parts are
// not sent back to the model.
JSONValue messageForBackend(const AgentMessage& message) {
  JSONValue json = message.toJSON();
  if (message.role != AgentMessage::Role::ai || !message.content.isArray()) return json;
  JSONValue::Array parts;
  for (const JSONValue& part : *message.content.arrayValue()) {
    const JSONValue* thought = part.member("thought");
    if (thought && thought->boolValue() == std::optional<bool>(true)) continue;
    parts.push_back(part);
  }
  json["data"]["content"] = JSONValue(std::move(parts));
  return json;
}

// What the element handler and the final step of one turn share. The
// handler may run on a transport thread while the turn waits.
struct StreamState {
  std::mutex lock;
  ToolCallAccumulator accumulator;
  bool text = false;
  // The first failure inside the handler (a sink that threw, an oversized
  // tool call); it ends the call and is what the turn reports.
  std::exception_ptr failure;
};

}  // namespace

RemoteChatModel::RemoteChatModel(std::string identifier, std::string provider,
                                 std::optional<int> maxInputTokens, ProviderBridge bridge,
                                 core::UuidSource& ids)
    : identifier_(std::move(identifier)),
      provider_(std::move(provider)),
      maxInputTokens_(maxInputTokens),
      bridge_(std::move(bridge)),
      ids_(&ids) {}

core::JSONObject RemoteChatModel::requestBody(const ModelRequest& request) const {
  core::JSONObject body;

  JSONValue model = JSONValue::object({{"identifier", identifier_}});
  if (request.reasoningEffort) model["reasoningEffort"] = *request.reasoningEffort;
  body.set("model", std::move(model));

  bool hasTools = !request.tools.empty() || !request.nativeTools.empty();
  // Without tools of either kind the role goes out as auxiliary, whatever role the request names.
  body.set("role", std::string(hasTools ? ModelRequest::rawText(request.role) : "auxiliary"));

  JSONValue::Array messages;
  messages.reserve(request.messages.size());
  for (const AgentMessage& message : request.messages) messages.push_back(messageForBackend(message));
  body.set("messages", JSONValue(std::move(messages)));

  if (hasTools) {
    JSONValue::Array functions;
    for (const ToolDefinition& tool : request.tools) functions.push_back(tool.toJSON());
    body.set("tools", JSONValue::object({{"functions", JSONValue(std::move(functions))},
                                         {"native", JSONValue(request.nativeTools)}}));
  }

  core::JSONObject callOptions;
  if (request.maxOutputTokens) callOptions.set("maxOutputTokens", *request.maxOutputTokens);
  if (!request.stop.empty()) {
    JSONValue::Array stop;
    // Only the first kMaxStopSequences entries are sent; later ones are dropped without an error.
    for (std::size_t i = 0; i < std::min(request.stop.size(), kMaxStopSequences); ++i) {
      stop.emplace_back(request.stop[i]);
    }
    callOptions.set("stop", JSONValue(std::move(stop)));
  }
  if (lowerAscii(provider_) == "anthropic") {
    callOptions.set("cache_control", JSONValue::object({{"type", "ephemeral"}}));
  }
  if (!callOptions.empty()) body.set("callOptions", JSONValue(std::move(callOptions)));
  return body;
}

void RemoteChatModel::stream(const ModelRequest& request, const ModelEventSink& onEvent,
                             std::stop_token stop) const {
  core::JSONObject body = requestBody(request);
  StreamState state;
  // A stop token can only be observed, so the handler needs a source of its own to end this call.
  core::ChildStopSource call(stop);

  auto onElement = [&](const JSONValue& element) {
    {
      std::lock_guard guard(state.lock);
      // Elements that still arrive after a failure are ignored, so a sink that threw is not called
      // again.
      if (state.failure) return;
    }
    try {
      std::optional<ModelChunk> read = ModelChunk::fromStreamElement(element);
      if (!read) return;
      ModelChunk chunk = std::move(*read);
      {
        std::lock_guard guard(state.lock);
        if (!chunk.text.empty()) state.text = true;
        for (const auto& fragment : chunk.toolCallChunks) state.accumulator.add(fragment);
      }
      // The sink runs outside the lock, so a slow one does not block other users of the state. The
      // chunk may be moved only now, after its text and fragments have been recorded.
      onEvent(ModelEvent::chunk(std::move(chunk)));
    } catch (...) {
      {
        std::lock_guard guard(state.lock);
        // The exception is kept instead of leaving the handler on what may be a transport thread;
        // stream rethrows it on the caller's thread. Only the first one is stored.
        if (!state.failure) state.failure = std::current_exception();
      }
      call.requestStop();
    }
  };

  auto keptFailure = [&]() {
    std::lock_guard guard(state.lock);
    return state.failure;
  };

  JSONValue response;
  try {
    response = bridge_.stream("model", std::move(body), onElement, call.token());
  } catch (...) {
    // Stopping the call can make the bridge throw an abort, which would hide the real cause, so
    // the kept failure goes first.
    if (auto failure = keptFailure()) std::rethrow_exception(failure);
    throw;
  }
  // The bridge may also return normally after the handler failed, so the check is repeated here.
  if (auto failure = keptFailure()) std::rethrow_exception(failure);

  const JSONValue* messageValue = response.member("message");
  std::optional<AgentMessage> message =
      messageValue ? AgentMessage::fromJSON(*messageValue, *ids_) : std::nullopt;
  if (!message) throw AgentError::model(std::string(texts::kUnreadableModelAnswer));

  bool streamedText = false;
  {
    std::lock_guard guard(state.lock);
    // Calls the final message carries win over the streamed fragments.
    if (message->toolCalls.empty()) message->toolCalls = state.accumulator.toolCalls(*ids_);
    streamedText = state.text;
  }
  // An answer that came only in the final message is sent as one chunk, so a sink that collects
  // chunks still gets its text. After streamed text this would repeat it, and with tool calls
  // present it is left out.
  if (!streamedText && message->toolCalls.empty()) {
    std::string text = message->text();
    if (!text.empty()) onEvent(ModelEvent::chunk(ModelChunk(message->id, std::move(text), "")));
  }
  onEvent(ModelEvent::finalMessage(std::move(*message)));
}

}  // namespace corvane::agent
