/*
 * Runs a chat turn against an Ollama server: it turns the conversation into a request body,
 * streams the answer and reports it as events. stream builds the body through requestBody and
 * serverMessages, then gives the client a callback that both emits chunks and adds to the turn's
 * totals. After the stream ends, those totals become one final message under the same id as the
 * chunks. If the client throws, the exception leaves stream and no final message is sent.
 */
#include "corvane/agent/model/ollama_chat_model.h"

#include <utility>

namespace corvane::agent {

using core::JSONValue;

namespace {

constexpr std::string_view kToolImagesText = "Images from the tool results above:";
constexpr std::string_view kNoToolOutput = "(no text output)";
constexpr std::size_t kGeneratedIdLength = 12;

// The base64 data of the message's pasted images, in order.
std::vector<std::string> imageData(const AgentMessage& message) {
  std::vector<std::string> data;
  for (const std::string& url : message.imageURLs()) {
    // Only inline images are forwarded, since the body carries their data and not links:
    // data:image/png;base64,QUJD yields QUJD.
    if (!url.starts_with("data:image/")) continue;
    auto comma = url.find(',');
    if (comma == std::string::npos) continue;
    data.push_back(url.substr(comma + 1));
  }
  return data;
}

JSONValue imagesValue(const std::vector<std::string>& images) {
  JSONValue::Array array;
  array.reserve(images.size());
  for (const auto& image : images) array.emplace_back(image);
  return JSONValue(std::move(array));
}

// Arguments as the server sends them: an object, or JSON text of one.
JSONValue argumentsOf(const JSONValue& function) {
  const JSONValue* arguments = function.member("arguments");
  if (!arguments) return JSONValue::object();
  if (const std::string* text = arguments->stringValue()) {
    auto parsed = JSONValue::tryParse(*text);
    // Text that does not parse becomes an empty object, so the call is still recorded, just
    // without arguments.
    return parsed ? std::move(*parsed) : JSONValue::object();
  }
  return *arguments;
}

}  // namespace

// An ollama: prefix is stripped from the identifier before it is sent as the model name. ids is
// kept by address, so it must outlive the model.
OllamaChatModel::OllamaChatModel(std::string identifier, std::shared_ptr<OllamaClient> client,
                                 int contextTokens, bool supportsVision, bool supportsThinking,
                                 core::UuidSource& ids)
    : identifier_(OllamaClient::bareName(identifier)),
      client_(std::move(client)),
      contextTokens_(contextTokens),
      supportsVision_(supportsVision),
      supportsThinking_(supportsThinking),
      ids_(&ids) {}

OllamaChatModel::OllamaChatModel(std::shared_ptr<OllamaClient> client, const OllamaModelInfo& info,
                                 core::UuidSource& ids)
    : OllamaChatModel(info.name, std::move(client), contextTokensFor(info.contextLength),
                      info.supportsVision, info.supportsThinking, ids) {}

int OllamaChatModel::contextTokensFor(std::optional<std::int64_t> contextLength) {
  // A missing length or one below 2048 takes the fallback: 2047 does, 2048 does not. The cap is
  // applied in 64 bits, before the narrowing cast, so a huge length cannot wrap.
  if (!contextLength || *contextLength < 2048) return kFallbackContextTokens;
  return static_cast<int>(std::min<std::int64_t>(*contextLength, kMaxContextTokens));
}

JSONValue::Array OllamaChatModel::serverMessages(const std::vector<AgentMessage>& messages,
                                                 bool supportsVision) {
  JSONValue::Array out;
  std::vector<std::string> pendingToolImages;
  // Sends the images gathered from a run of tool results as one user message and empties the list,
  // so no image goes out twice.
  auto flushToolImages = [&] {
    if (pendingToolImages.empty()) return;
    out.push_back(JSONValue::object({{"role", "user"},
                                     {"content", std::string(kToolImagesText)},
                                     {"images", imagesValue(pendingToolImages)}}));
    pendingToolImages.clear();
  };

  for (const AgentMessage& message : messages) {
    // A run ends at the first message that is not a tool result, and its images must go out before
    // that message is added. Two tool results with images A and B and then a human turn give tool,
    // tool, user with A and B, and the human's own user message.
    if (message.role != AgentMessage::Role::tool) flushToolImages();
    std::string text = message.text();
    switch (message.role) {
      case AgentMessage::Role::system:
        out.push_back(JSONValue::object({{"role", "system"}, {"content", std::move(text)}}));
        break;
      case AgentMessage::Role::human: {
        JSONValue server = JSONValue::object({{"role", "user"}, {"content", std::move(text)}});
        if (supportsVision) {
          auto images = imageData(message);
          if (!images.empty()) server["images"] = imagesValue(images);
        }
        out.push_back(std::move(server));
        break;
      }
      case AgentMessage::Role::ai: {
        JSONValue server = JSONValue::object({{"role", "assistant"}, {"content", std::move(text)}});
        // An earlier answer goes back as text and tool calls only. Call ids are not sent; the tool
        // result below carries the tool's name instead.
        if (!message.toolCalls.empty()) {
          JSONValue::Array calls;
          for (const ToolCall& call : message.toolCalls) {
            calls.push_back(JSONValue::object(
                {{"function", JSONValue::object({{"name", call.name}, {"arguments", call.args}})}}));
          }
          server["tool_calls"] = JSONValue(std::move(calls));
        }
        out.push_back(std::move(server));
        break;
      }
      case AgentMessage::Role::tool:
        // A result with no text at all, for example one that holds just an image, gets a
        // placeholder instead of empty content.
        out.push_back(JSONValue::object(
            {{"role", "tool"},
             {"content", text.empty() ? std::string(kNoToolOutput) : std::move(text)},
             {"tool_name", message.name.value_or(std::string())}}));
        if (supportsVision) {
          for (auto& image : imageData(message)) pendingToolImages.push_back(std::move(image));
        }
        break;
    }
  }
  // Covers a conversation that ends in tool results, where no later message would trigger the
  // flush.
  flushToolImages();
  return out;
}

JSONValue OllamaChatModel::requestBody(const ModelRequest& request) const {
  JSONValue options = JSONValue::object(
      {{"num_predict", request.maxOutputTokens.value_or(kDefaultOutputTokens)},
       {"num_ctx", contextTokens_}});
  if (!request.stop.empty()) {
    JSONValue::Array stop;
    for (const auto& sequence : request.stop) stop.emplace_back(sequence);
    options["stop"] = JSONValue(std::move(stop));
  }

  JSONValue body = JSONValue::object({{"model", identifier_},
                                      {"messages", JSONValue(serverMessages(request.messages, supportsVision_))},
                                      {"stream", true},
                                      {"options", std::move(options)}});
  // The key is left out for models without thinking support. Otherwise medium and high give true,
  // while low, any other text or no effort at all give an explicit false.
  if (supportsThinking_) {
    const auto& effort = request.reasoningEffort;
    body["think"] = effort && (*effort == "medium" || *effort == "high");
  }
  if (!request.tools.empty()) {
    JSONValue::Array tools;
    for (const ToolDefinition& tool : request.tools) tools.push_back(tool.toJSON());
    body["tools"] = JSONValue(std::move(tools));
  }
  return body;
}

void OllamaChatModel::stream(const ModelRequest& request, const ModelEventSink& onEvent,
                             std::stop_token stop) const {
  JSONValue body = requestBody(request);
  const std::string messageId = ids_->next();
  std::string turnText;
  std::string turnThinking;
  std::vector<ToolCall> turnToolCalls;

  client_->chatStream(
      body,
      [&](const JSONValue& line) {
        const JSONValue* message = line.member("message");
        if (!message) return;
        std::string content = message->string("content").value_or(std::string());
        std::string thinking = message->string("thinking").value_or(std::string());
        if (const JSONValue* calls = message->member("tool_calls"); calls && calls->arrayValue()) {
          for (const JSONValue& call : *calls->arrayValue()) {
            const JSONValue* function = call.member("function");
            if (!function) continue;
            auto name = function->string("name");
            if (!name) continue;
            // Made ids come from a fresh UUID each, so they stay unique across
            // the whole conversation, not just within this answer.
            std::string id = call.string("id").value_or(
                "call_" + ids_->next().substr(0, kGeneratedIdLength));
            // Calls are only collected here; they reach the sink with the final message, not as
            // chunks.
            turnToolCalls.push_back(ToolCall{std::move(id), std::move(*name), argumentsOf(*function)});
          }
        }
        // The totals are updated first because content and thinking are moved into the chunk
        // below.
        turnText += content;
        turnThinking += thinking;
        if (!content.empty() || !thinking.empty()) {
          onEvent(ModelEvent::chunk(ModelChunk(messageId, std::move(content), std::move(thinking))));
        }
      },
      stop);

  AgentMessage answer;
  answer.id = messageId;
  answer.role = AgentMessage::Role::ai;
  answer.content = JSONValue(std::move(turnText));
  answer.toolCalls = std::move(turnToolCalls);
  // Uses the key that ModelChunk reads from additional_kwargs, and is left out when there was no
  // thinking.
  if (!turnThinking.empty()) {
    answer.additionalKwargs = JSONValue::object({{"reasoning_content", std::move(turnThinking)}});
  }
  onEvent(ModelEvent::finalMessage(std::move(answer)));
}

}  // namespace corvane::agent
