#pragma once

#include <string>
#include <string_view>

#include "corvane/agent/model/agent_error.h"

namespace corvane::agent {

// Prefix of every failure the local model server client detects itself.
inline constexpr std::string_view kOllamaErrorPrefix = "Ollama error: ";

inline AgentError ollamaError(std::string_view detail) {
  return AgentError::model(std::string(kOllamaErrorPrefix) + std::string(detail));
}

inline AgentError abortedError() { return AgentError::aborted(); }

}  // namespace corvane::agent
