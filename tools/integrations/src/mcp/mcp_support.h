#pragma once

// Helpers the MCP connections share.

#include <cctype>
#include <optional>
#include <string>

#include "corvane/core/curl_library.h"
#include "corvane/integrations/mcp/mcp_stdio_connection.h"

namespace corvane::integrations::detail {

inline std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Frees a parsed curl URL.
struct UrlDeleter {
  void operator()(CURLU* url) const { core::curlLibrary().urlCleanup(url); }
};

// A failure on our side of the connection (not the server's error answer).
inline MCPStdioConnection::Failure clientFailure(std::string text, std::optional<std::int64_t> code = std::nullopt) {
  return {false, std::move(text), code};
}

}  // namespace corvane::integrations::detail
