#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/core/http_client.h"

namespace corvane::testing {

// One request as the loopback server received it.
struct LoopbackRequest {
  std::string method;
  std::string path;   // without the query
  std::string query;  // the text after "?", without it; empty when none
  core::HttpHeaders headers;
  std::string body;  // Content-Length or chunked body, decoded

  // Case-insensitive header lookup (first match).
  std::optional<std::string> header(std::string_view name) const;
};

// The answering side of one connection, given to a handler. Every connection
// is closed after its answer (no keep-alive). Write calls return false once
// the client has gone away, so scripted streams can end early.
class LoopbackResponseWriter {
 public:
  LoopbackResponseWriter(int socket, int wakeFd);
  LoopbackResponseWriter(const LoopbackResponseWriter&) = delete;
  LoopbackResponseWriter& operator=(const LoopbackResponseWriter&) = delete;

  // A whole answer with Content-Length.
  bool sendResponse(int status, const core::HttpHeaders& headers = {}, std::string_view body = {});
  // A chunked answer: the head now, then chunks, then the final empty chunk.
  bool startChunked(int status, const core::HttpHeaders& headers = {});
  bool writeChunk(std::string_view text);
  bool finishChunked();
  // Bytes as they are, for malformed answers or a head written by hand.
  bool writeRaw(std::string_view bytes);
  // Closes the connection at once, wherever the answer stands.
  void closeConnection();

  // Waits up to `duration`; returns true early when the server shuts down or
  // the client disconnects, false when the time passed. For stalling
  // handlers.
  bool waitForStop(std::chrono::milliseconds duration);

  // Whether anything was written (the server answers 500 for a handler that
  // wrote nothing).
  bool started() const noexcept { return started_; }
  bool closed() const noexcept { return socket_ < 0; }
  bool chunkedOpen() const noexcept { return chunkedOpen_; }

 private:
  bool writeAll(std::string_view bytes);

  int socket_;
  int wakeFd_;
  bool started_ = false;
  bool chunkedOpen_ = false;
  bool failed_ = false;
};

// A scriptable HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for
// tests of HTTP clients. Each connection is served on its own thread, so a
// handler may stall while the client cancels; the destructor wakes stalled
// handlers and joins every thread.
class LoopbackServer {
 public:
  using Handler = std::function<void(const LoopbackRequest&, LoopbackResponseWriter&)>;

  // One event of a scripted event stream; empty `event` and `id` are left
  // out, multi-line `data` becomes several "data:" lines.
  struct SseEvent {
    std::string data;
    std::string event;
    std::string id;
  };

  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const noexcept { return port_; }
  // "http://127.0.0.1:<port>", without a trailing slash.
  std::string baseUrl() const;
  // baseUrl() + path.
  std::string url(std::string_view path) const;

  // Answers requests with exactly this method and path (query ignored).
  void route(std::string method, std::string path, Handler handler);
  // Answers every request no route matches (the default answers 404).
  void setFallback(Handler handler);

  // The requests received so far, in arrival order.
  std::vector<LoopbackRequest> requests() const;
  std::size_t requestCount() const;
  // Blocks until at least `count` requests arrived or `timeout` passed;
  // returns whether they arrived.
  bool waitForRequests(std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Messages of exceptions thrown by handlers (they answer 500).
  std::vector<std::string> handlerErrors() const;

  // Scripted answers.
  static Handler respond(int status, std::string body, core::HttpHeaders headers = {});
  // A chunked "application/x-ndjson" answer: one chunk per line, each ended
  // by "\n", with `gap` between chunks.
  static Handler ndjson(std::vector<std::string> lines,
                        std::chrono::milliseconds gap = std::chrono::milliseconds(0));
  // A chunked "text/event-stream" answer, one chunk per event.
  static Handler sse(std::vector<SseEvent> events,
                     std::chrono::milliseconds gap = std::chrono::milliseconds(0));
  // Sends the head of a chunked 200 answer, then stalls until the client
  // leaves or the server shuts down (at most `stall`). `onStalled`, when
  // given, runs once the head is out, so a test knows when to act.
  static Handler stall(std::chrono::milliseconds stall, std::function<void()> onStalled = {});

 private:
  struct Connection {
    std::thread thread;
    int socket = -1;
    bool done = false;
  };

  void acceptLoop();
  void serve(Connection& connection);
  std::optional<LoopbackRequest> readRequest(int socket);
  Handler findHandler(const LoopbackRequest& request) const;
  void reapFinished();

  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable requestArrived_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  Handler fallback_;
  std::vector<LoopbackRequest> requests_;
  std::vector<std::string> handlerErrors_;
  std::list<Connection> connections_;
  bool stopping_ = false;

  std::thread acceptThread_;
};

}  // namespace corvane::testing
