#pragma once

#include <string>

#include "corvane/core/error.h"

namespace corvane::integrations {

// The local server manager's refusals and failures (an unknown or invalid
// configuration, a failed start, a refused tool name); the message is meant
// for the user.
class MCPManagerError : public Error {
 public:
  explicit MCPManagerError(const std::string& message) : Error(message) {}
  std::string message() const { return what(); }
};

}  // namespace corvane::integrations
