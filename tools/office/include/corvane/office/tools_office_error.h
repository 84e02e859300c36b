#pragma once

#include <string>

#include "corvane/core/error.h"

namespace corvane::office {

// The one error of the office module. Its message is a fixed Dutch text that
// the office tools show unchanged; a call that throws it has saved nothing.
class ToolsOfficeError : public Error {
 public:
  explicit ToolsOfficeError(const std::string& message);
  const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

}  // namespace corvane::office
