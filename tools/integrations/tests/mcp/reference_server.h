#pragma once

// Where the tests find the MCP reference packages fetched from npm at set-up
// (scripts/fetch-mcp-reference.sh); absent packages make the tests skip.
#include <filesystem>
#include <optional>
#include <string>

namespace corvane::integrations::testing {

inline std::filesystem::path referencePackages() { return CORVANE_MCP_REFERENCE_DIR "/node_modules/@modelcontextprotocol"; }

inline std::filesystem::path everythingServer() { return referencePackages() / "server-everything/dist/index.js"; }

// The node program, or nothing when this machine has none.
inline std::optional<std::string> nodeProgram() {
  for (const char* candidate : {"/usr/bin/node", "/usr/local/bin/node"})
    if (std::filesystem::exists(candidate)) return std::string(candidate);
  return std::nullopt;
}

// Empty when the reference server can run here, else why not.
inline std::string whyNoReferenceServer() {
  if (!nodeProgram()) return "no node program on this machine";
  if (!std::filesystem::exists(everythingServer()))
    return "the MCP reference server is not installed (scripts/fetch-mcp-reference.sh <build dir>)";
  return {};
}

// The official TypeScript SDK, and the test server written on it
// (tests/mcp/data/sdk_test_server.mjs).
inline std::filesystem::path sdkPackage() { return referencePackages() / "sdk"; }
#ifdef CORVANE_MCP_SDK_TEST_SERVER
inline std::filesystem::path sdkTestServer() { return CORVANE_MCP_SDK_TEST_SERVER; }
#endif

// Empty when the SDK test server can run here, else why not.
inline std::string whyNoSDKServer() {
  if (!nodeProgram()) return "no node program on this machine";
  if (!std::filesystem::exists(sdkPackage() / "dist/esm/server/mcp.js"))
    return "the MCP SDK is not installed (scripts/fetch-mcp-reference.sh <build dir>)";
  return {};
}

}  // namespace corvane::integrations::testing

#define CORVANE_SKIP_WITHOUT_SDK_SERVER()                                                \
  do {                                                                                   \
    const std::string why = ::corvane::integrations::testing::whyNoSDKServer();         \
    if (!why.empty()) GTEST_SKIP() << why;                                               \
  } while (false)

#define CORVANE_SKIP_WITHOUT_REFERENCE_SERVER()                                          \
  do {                                                                                   \
    const std::string why = ::corvane::integrations::testing::whyNoReferenceServer();   \
    if (!why.empty()) GTEST_SKIP() << why;                                               \
  } while (false)
