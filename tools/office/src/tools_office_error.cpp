/*
 * Passes the message to the Error base and keeps it in message_ too.
 */
#include "corvane/office/tools_office_error.h"

namespace corvane::office {

ToolsOfficeError::ToolsOfficeError(const std::string& message) : Error(message), message_(message) {}

}  // namespace corvane::office
