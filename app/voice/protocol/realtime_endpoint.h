#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace corvane::voice {

// The realtime provider's calls endpoint and the call id of its answer.
namespace realtime_endpoint {

// A base address that is not one of the two allowed.
struct InvalidEndpoint : std::runtime_error {
  InvalidEndpoint() : std::runtime_error("realtime endpoint not allowed") {}
};

// The global API base (the default) and the European one.
inline constexpr const char* kGlobalBase = "https://api.openai.com/v1";
inline constexpr const char* kEuropeanBase = "https://eu.api.openai.com/v1";

// The base followed by "/realtime/calls"; the base must be exactly one of
// the two allowed (no other host, no trailing "/", no other case).
std::string callsURL(const std::optional<std::string>& baseURL);

// The last non-empty path piece of a "Location" value when it is a call id
// ("rtc_" and 1 to 200 letters, digits, "-" or "_").
std::optional<std::string> callID(const std::optional<std::string>& location);

}  // namespace realtime_endpoint
}  // namespace corvane::voice
