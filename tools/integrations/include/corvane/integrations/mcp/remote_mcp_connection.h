#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "corvane/core/http_client.h"
#include "corvane/core/json_value.h"
#include "corvane/integrations/mcp/mcp_protocol_versions.h"
#include "corvane/integrations/mcp/legacy_sse.h"
#include "corvane/integrations/mcp/mcp_stdio_connection.h"
#include "corvane/integrations/mcp/ordered_json.h"

namespace corvane::integrations {

namespace detail {
class ServerRequestAnswers;
}

// The client of one remote MCP server over streamable HTTP (protocol
// "2025-06-18"): each JSON-RPC request is one POST whose answer is a JSON
// body or an event stream, the server's "Mcp-Session-Id" travels back on
// every later request, and a session the server forgot (404) is opened
// again once per request; an answer's event stream that ends before the
// answer, after an event with an id, is resumed once with "Last-Event-ID"
// (GET, after the stream's "retry" delay, at most kMaxResumeDelayMillis). A
// legacy server that forgets its session (404) gets one new event stream and
// handshake per request. A server that refuses the very first handshake
// with 400, 404 or 405 is spoken to over the legacy HTTP-plus-SSE transport
// for the rest of the connection's life. A request the server sends on an
// answer's event stream (or, over the legacy transport, on its stream) is
// answered at once by a POST of its own, from a thread of the connection:
// "ping" with an empty result, anything else with JSON-RPC error -32601, as
// the client offers no capability beyond tools.
//
// Calls block their thread and may overlap; the lock guards only the ids and
// the session state, never a network wait. Every wait is bounded by the
// call's time-out ("Request timed out") and ends on the caller's stop token
// (core::CancelledError). Answers are bounded: an event or a JSON body over
// kMaxAnswerBytes fails the call instead of growing memory. The configured
// headers (credentials) are sent but never put into an error text.
class RemoteMCPConnection {
 public:
  using Seconds = std::chrono::duration<double>;

  // The version asked for in the handshake: the newest spoken, "2025-06-18".
  static constexpr const char* kProtocolVersion = kMCPProtocolVersions.front().data();
  static constexpr const char* kClientName = "velmora-desktop";
  static constexpr const char* kClientVersion = "1.0.0";
  static constexpr double kNotificationTimeout = 60;
  static constexpr double kCloseTimeout = 5;
  static constexpr std::size_t kMaxErrorBodyBytes = 2001;
  static constexpr std::size_t kMaxAnswerBytes = 6'291'456;
  static constexpr int kMaxToolPages = 50;
  // The longest wait a stream's "retry" field may ask for before it is resumed.
  static constexpr long kMaxResumeDelayMillis = 10'000;

  // No network traffic. Without a client the connection makes its own.
  RemoteMCPConnection(std::string url, std::map<std::string, std::string> headers,
                      std::shared_ptr<core::HttpClient> client = nullptr);
  ~RemoteMCPConnection();
  RemoteMCPConnection(const RemoteMCPConnection&) = delete;
  RemoteMCPConnection& operator=(const RemoteMCPConnection&) = delete;

  // The handshake ("initialize", then "notifications/initialized"), with the
  // fallback to the legacy transport; the server's initialize result.
  OrderedJSON initialize(Seconds timeout, std::stop_token stop = {});
  // Every tool, page by page (at most 50 pages), in the server's order.
  // A tool whose entry cannot be used (a schema nested too deep, text that is
  // not UTF-8) is left out and said in `refused`, one sentence per tool.
  std::vector<MCPToolInfo> listTools(Seconds timeout, std::stop_token stop = {},
                                     std::vector<std::string>* refused = nullptr);
  // The JSON-RPC result of "tools/call"; arguments null become {}. A call
  // the caller stops is also cancelled at the server.
  OrderedJSON callTool(const std::string& name, const core::JSONValue& arguments, Seconds timeout,
                       std::stop_token stop = {});
  // After the handshake over streamable HTTP: opens the server's own event
  // stream (GET) on a thread of the connection, where a server sends the
  // requests that belong to no call of ours, and answers each at once. A
  // server that offers no such stream (any status but 2xx) is left alone, and
  // a stream that ends is not opened again. Nothing over the legacy
  // transport, whose one stream is read already. Returns once the stream's
  // head is in (at most kCloseTimeout). Never throws.
  void listenForServerRequests() noexcept;
  // Ends the server's session (DELETE, waited for up to 5 s, outcome
  // ignored) or the legacy transport, and the server's own stream. Never
  // throws.
  void close() noexcept;

  const std::string& url() const noexcept { return url_; }
  std::optional<std::string> sessionID() const;
  std::optional<std::string> negotiatedVersion() const;
  bool usesLegacyTransport() const;

 private:
  OrderedJSON handshake(Seconds timeout, const std::stop_token& stop);
  OrderedJSON request(const std::string& method, const OrderedJSON& params, Seconds timeout, bool retry,
                      const std::stop_token& stop);
  void notify(const std::string& method, const std::stop_token& stop, std::optional<OrderedJSON> params = std::nullopt,
              Seconds timeout = Seconds(kNotificationTimeout));
  // Tells the server that the caller stopped waiting for request `id`
  // ("notifications/cancelled"), within kCloseTimeout; never throws.
  void tellCancelled(std::int64_t id) noexcept;
  // A request to the server's address with the configured headers, the
  // session and the agreed protocol version.
  core::HttpRequest sessionRequest(const char* method, const char* accept) const;
  OrderedJSON post(const OrderedJSON& message, std::int64_t id, bool notification, Seconds timeout,
                   const std::stop_token& stop);
  void rememberSession(const core::HttpResponse& response);
  // Opens a new legacy event stream in place of `lost` (unless another call
  // already did) and repeats the handshake on it.
  void reconnectLegacy(const std::shared_ptr<LegacySSE>& lost, Seconds timeout, const std::stop_token& stop);

  const std::string url_;
  const std::map<std::string, std::string> headers_;
  const std::shared_ptr<core::HttpClient> client_;

  mutable std::mutex mutex_;
  std::int64_t nextID_ = 1;
  std::optional<std::string> sessionID_;
  std::optional<std::string> negotiatedVersion_;
  std::shared_ptr<LegacySSE> legacy_;
  // Answers the server's requests on the streams (last: it sends through
  // this object).
  std::unique_ptr<detail::ServerRequestAnswers> answers_;
  std::mutex listenerMutex_;  // one caller starts or ends the listener at a time
  std::jthread listener_;     // after answers_: ends before it
};

// The answer test: an object without "method" whose "id" is the number `id`
// (integral, in range) or exactly its decimal text.
bool isAnswerTo(const OrderedJSON& message, std::int64_t id);

}  // namespace corvane::integrations
