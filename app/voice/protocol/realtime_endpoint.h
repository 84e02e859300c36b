#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

// The limits of an SDP answer the application takes in: a real answer is a
// few kilobytes with a handful of candidates.
inline constexpr std::size_t kLargestSDPAnswer = 65'536;  // bytes
inline constexpr std::size_t kLongestSDPLine = 4'096;     // bytes of one line
inline constexpr std::size_t kMostSDPCandidates = 64;     // "a=candidate:" lines

// Why `answer` is not taken as an SDP answer, for the log: it does not
// start with "v=0", is larger than kLargestSDPAnswer, has a line longer
// than kLongestSDPLine or more than kMostSDPCandidates candidate lines.
// Absent when it is taken. Reads the text once, copies nothing.
std::optional<std::string> sdpAnswerProblem(std::string_view answer);

}  // namespace realtime_endpoint
}  // namespace corvane::voice
