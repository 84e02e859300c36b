#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "corvane/core/error.h"
#include "corvane/core/http_client.h"
#include "corvane/integrations/mcp/mcp_stdio_connection.h"
#include "corvane/integrations/mcp/ordered_json.h"

namespace corvane::integrations {

namespace detail {
class ServerRequestAnswers;
}

// An HTTP status outside 200..299 from an MCP server, with the beginning of
// its body (UTF-8, invalid bytes replaced). The message reads "The MCP
// server answered HTTP <status>", followed by ": " and the first 500
// characters of the body when there is one.
class HTTPStatusError : public Error {
 public:
  HTTPStatusError(std::int64_t status, std::string body);
  std::int64_t status() const noexcept { return status_; }
  const std::string& body() const noexcept { return body_; }

 private:
  std::int64_t status_;
  std::string body_;
};

// The older HTTP-plus-SSE transport of MCP, used when a server refuses the
// streamable HTTP handshake: one GET stays open as an event stream, the
// server names the address for the client's messages in an "endpoint" event
// (only one on the stream's own origin counts), and answers come back as
// events on that stream, matched to the waiting request by id. A request the
// server sends on the stream is answered at once, by a POST of its own from
// a thread of this object ("ping": an empty result; anything else: error
// -32601).
//
// The stream is read on a thread this object owns; the destructor cancels it
// and joins. Requests block their own thread; every waiting request ends
// exactly once: by its answer, its time-out ("Request timed out"), the
// caller's stop token (core::CancelledError), a failed POST, or the end of
// the stream, which fails every waiting and every later request with the
// same error ("The MCP server closed the event stream" for a normal end).
class LegacySSE {
 public:
  using Seconds = std::chrono::duration<double>;
  static constexpr double kStreamIdleTimeout = 600;
  static constexpr double kPostTimeout = 60;
  static constexpr std::size_t kMaxErrorBodyBytes = 2000;

  LegacySSE(std::string url, std::map<std::string, std::string> headers, std::shared_ptr<core::HttpClient> client);
  ~LegacySSE();
  LegacySSE(const LegacySSE&) = delete;
  LegacySSE& operator=(const LegacySSE&) = delete;

  // Opens the event stream and waits for the message endpoint. Throws
  // HTTPStatusError (empty body) for a refused stream, MCPClientError "The
  // MCP server did not announce its message endpoint" when the stream ends
  // first, "Request timed out" when `timeout` passes.
  void start(Seconds timeout, std::stop_token stop = {});
  // POSTs the request and waits for its answer message, whole.
  OrderedJSON send(const OrderedJSON& message, std::int64_t id, Seconds timeout, std::stop_token stop = {});
  // POSTs a message (a notification) to the endpoint; 2xx is success.
  void post(const OrderedJSON& message, std::stop_token stop = {});
  // Fails every waiting request and every later one with this client error
  // (the first failure wins).
  void fail(const std::string& message);
  // Ends the event stream's reader and waits for it.
  void cancelReader();

  std::optional<std::string> endpoint() const;

  // Where `data` points, resolved against `base`, when it is on the same
  // origin (scheme and host without case, effective port); absent otherwise.
  static std::optional<std::string> sameOriginEndpoint(const std::string& base, std::string_view data);

 private:
  struct Waiting;
  void read(std::stop_token stop);
  void handleEvent(const std::string& name, const std::string& data);
  void handleMessage(const OrderedJSON& message, const OrderedJSON::Damage& damage);
  void failWith(MCPStdioConnection::Failure failure);

  const std::string url_;
  const std::map<std::string, std::string> headers_;
  const std::shared_ptr<core::HttpClient> client_;

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::optional<std::string> endpoint_;
  std::optional<long> headStatus_;
  bool streamEnded_ = false;
  std::map<std::int64_t, std::shared_ptr<Waiting>> pending_;
  std::optional<MCPStdioConnection::Failure> failure_;
  std::optional<HTTPStatusError> refused_;
  std::mutex readerMutex_;  // one caller ends the reader at a time
  std::jthread reader_;
  // Answers the server's requests on the stream (last: it posts through
  // this object).
  std::unique_ptr<detail::ServerRequestAnswers> answers_;
};

}  // namespace corvane::integrations
