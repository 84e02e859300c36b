#pragma once

// Helpers the MCP connections share.

#include <cctype>
#include <optional>
#include <string_view>
#include <string>

#include "corvane/core/curl_library.h"
#include "corvane/integrations/mcp/mcp_protocol_versions.h"
#include "corvane/integrations/mcp/mcp_stdio_connection.h"
#include "corvane/integrations/mcp/sse_parser.h"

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

// The protocol version of a server's initialize result, when it names one;
// throws MCPProtocolVersionError, naming the server's version and the one asked for,
// when the clients do not speak it. A result without the member is taken as
// the version asked for.
inline std::optional<std::string> agreedProtocolVersion(const OrderedJSON& result, std::string_view asked) {
  const OrderedJSON* version = result.objectValue() ? result.member("protocolVersion") : nullptr;
  if (!version) return std::nullopt;
  const std::string* text = version->stringValue();
  if (text && speaksMCPProtocolVersion(*text)) return *text;
  std::string named = utf8WithReplacement(text ? *text : version->compactText());
  if (named.size() > 64) {
    std::size_t cut = 64;
    while (cut > 0 && (static_cast<unsigned char>(named[cut]) & 0xC0) == 0x80) --cut;
    named = named.substr(0, cut) + "\xE2\x80\xA6";
  }
  throw MCPProtocolVersionError("The MCP server answered with protocol version \"" + named +
                                    "\", which this client does not speak (it asked for " + std::string(asked) +
                                    "; it speaks " + spokenMCPProtocolVersions() + ")",
                                named);
}

}  // namespace corvane::integrations::detail
