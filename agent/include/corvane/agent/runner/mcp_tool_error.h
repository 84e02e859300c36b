#pragma once

#include <string>

#include "corvane/core/error.h"

namespace corvane::agent {

// The failure of a tool served by an MCP server. Its message is the server's
// own text; the runner never shows it to the model (it may be misleading or
// hostile), only a fixed sentence.
class MCPToolError : public Error {
 public:
  explicit MCPToolError(const std::string& message) : Error(message) {}
  std::string message() const { return what(); }
};

}  // namespace corvane::agent
