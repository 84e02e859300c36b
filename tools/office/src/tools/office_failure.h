#pragma once

#include <string>
#include <string_view>

#include "corvane/office/tools_office_error.h"

namespace corvane::office::detail {

// Ends an office tool's work with a message the user reads.
[[noreturn]] inline void fail(std::string_view message) { throw ToolsOfficeError(std::string(message)); }

}  // namespace corvane::office::detail
