#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace corvane::integrations {

// The MCP protocol versions the clients speak, newest first. A server whose
// initialize result names any other version is not used.
inline constexpr std::array<std::string_view, 3> kMCPProtocolVersions = {"2025-06-18", "2025-03-26", "2024-11-05"};

inline bool speaksMCPProtocolVersion(std::string_view version) {
  return std::find(kMCPProtocolVersions.begin(), kMCPProtocolVersions.end(), version) != kMCPProtocolVersions.end();
}

// "2025-06-18, 2025-03-26 and 2024-11-05".
inline std::string spokenMCPProtocolVersions() {
  std::string out;
  for (std::size_t i = 0; i < kMCPProtocolVersions.size(); ++i) {
    if (i > 0) out += i + 1 == kMCPProtocolVersions.size() ? " and " : ", ";
    out += kMCPProtocolVersions[i];
  }
  return out;
}

}  // namespace corvane::integrations
