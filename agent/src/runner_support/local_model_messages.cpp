#include "corvane/agent/runner/local_model_messages.h"

#include "corvane/agent/model/ollama_chat_model.h"

namespace corvane::agent::runner {

core::JSONValue::Array messagePayload(const std::vector<AgentMessage>& messages,
                                      bool supportsImages) {
  // One conversion serves the model adapter and everything else that needs
  // the server's message list.
  return OllamaChatModel::serverMessages(messages, supportsImages);
}

}  // namespace corvane::agent::runner
