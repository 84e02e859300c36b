#include "voice/protocol/realtime_endpoint.h"

#include <cctype>

namespace corvane::voice::realtime_endpoint {

std::string callsURL(const std::optional<std::string>& baseURL) {
  const std::string base = baseURL.value_or(kGlobalBase);
  if (base != kGlobalBase && base != kEuropeanBase) throw InvalidEndpoint();
  return base + "/realtime/calls";
}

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
  if (last.size() < 5 || last.size() > 204 || last.rfind("rtc_", 0) != 0) return std::nullopt;
  for (std::size_t i = 4; i < last.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(last[i]);
    if (!std::isalnum(c) && c != '_' && c != '-') return std::nullopt;
  }
  return last;
}

}  // namespace corvane::voice::realtime_endpoint
