#pragma once

#include <string>

#include "corvane/core/error.h"

namespace corvane::agent {

// Thrown by a tool body to tell the model exactly why the call failed; its
// description is `message` unchanged.
class ToolFailure : public Error {
 public:
  explicit ToolFailure(const std::string& message) : Error(message) {}
  std::string message() const { return what(); }
};

}  // namespace corvane::agent
