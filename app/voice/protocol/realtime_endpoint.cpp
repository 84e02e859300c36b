/*
 * Checks what goes to and comes from the realtime calls endpoint: the base address, the call id in
 * the "Location" value and the SDP answer. The three functions keep no state and do not call each
 * other. A base that is not allowed throws, while the other two report through an optional.
 */
#include "voice/protocol/realtime_endpoint.h"

#include <cctype>

namespace corvane::voice::realtime_endpoint {

std::string callsURL(const std::optional<std::string>& baseURL) {
  const std::string base = baseURL.value_or(kGlobalBase);
  if (base != kGlobalBase && base != kEuropeanBase) throw InvalidEndpoint();
  return base + "/realtime/calls";
}

// Walks the pieces between slashes and remembers the last non-empty one, so
// "/v1/realtime/calls/rtc_ab12/" gives "rtc_ab12".
std::optional<std::string> callID(const std::optional<std::string>& location) {
  if (!location) return std::nullopt;
  std::string last;
  std::size_t at = 0;
  while (at <= location->size()) {
    const std::size_t slash = location->find('/', at);
    const std::size_t end = slash == std::string::npos ? location->size() : slash;
    if (end > at) last = location->substr(at, end - at);
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  // The bounds are the four bytes of "rtc_" plus 1 to 200 more.
  if (last.size() < 5 || last.size() > 204 || last.rfind("rtc_", 0) != 0) return std::nullopt;
  for (std::size_t i = 4; i < last.size(); ++i) {
    // isalnum needs an unsigned char value; a negative char would be undefined behaviour.
    const unsigned char c = static_cast<unsigned char>(last[i]);
    if (!std::isalnum(c) && c != '_' && c != '-') return std::nullopt;
  }
  return last;
}

std::optional<std::string> sdpAnswerProblem(std::string_view answer) {
  if (!answer.starts_with("v=0")) return "the answer is no SDP";
  if (answer.size() > kLargestSDPAnswer)
    return "the SDP answer has " + std::to_string(answer.size()) + " bytes, more than " +
           std::to_string(kLargestSDPAnswer);
  std::size_t candidates = 0;
  std::size_t at = 0;
  while (at < answer.size()) {
    std::size_t end = answer.find('\n', at);
    if (end == std::string_view::npos) end = answer.size();
    std::string_view line = answer.substr(at, end - at);
    // The "\r" of a CRLF ending does not count towards the line length.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() > kLongestSDPLine)
      return "an SDP answer line has " + std::to_string(line.size()) + " bytes, more than " +
             std::to_string(kLongestSDPLine);
    // The count rises on candidate lines alone, so the 65th is refused.
    if (line.starts_with("a=candidate:") && ++candidates > kMostSDPCandidates)
      return "the SDP answer has more than " + std::to_string(kMostSDPCandidates) + " candidates";
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace corvane::voice::realtime_endpoint
