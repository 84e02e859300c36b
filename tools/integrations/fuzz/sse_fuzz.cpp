// Arbitrary bytes as a text/event-stream body. The first two bytes pick
// where the body is cut into two reads; the events must not depend on the
// cut, and every event's text must be valid UTF-8 within the parser's
// bound. Overflowing the bound is a typed error, never a crash.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "corvane/core/unicode.h"
#include "corvane/integrations/mcp/mcp_stdio_connection.h"
#include "corvane/integrations/mcp/sse_parser.h"

namespace {

using corvane::integrations::MCPClientError;
using corvane::integrations::SSEParser;

// Small enough that the fuzzer reaches the bound with short inputs.
constexpr std::size_t kMaxEventBytes = 4096;

std::optional<std::vector<SSEParser::Event>> parse(std::string_view body, std::size_t cut) {
  SSEParser parser(kMaxEventBytes);
  std::vector<SSEParser::Event> events;
  try {
    for (auto& event : parser.feed(body.substr(0, cut))) events.push_back(std::move(event));
    for (auto& event : parser.feed(body.substr(cut))) events.push_back(std::move(event));
    for (auto& event : parser.finish()) events.push_back(std::move(event));
  } catch (const MCPClientError&) {
    return std::nullopt;
  }
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t cut = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % (body.size() + 1);

  const auto whole = parse(body, body.size());
  const auto split = parse(body, cut);
  if (whole.has_value() != split.has_value()) {
    std::fprintf(stderr, "sse_fuzz: the bound was hit in one read order only\n");
    std::abort();
  }
  if (!whole) return 0;
  if (*whole != *split) {
    std::fprintf(stderr, "sse_fuzz: events depend on where the body was cut (%zu)\n", cut);
    std::abort();
  }
  for (const auto& event : *whole) {
    if (!corvane::core::isValidUTF8(event.name) || !corvane::core::isValidUTF8(event.data)) {
      std::fprintf(stderr, "sse_fuzz: an event holds text that is not valid UTF-8\n");
      std::abort();
    }
  }
  return 0;
}
