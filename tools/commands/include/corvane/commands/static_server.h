#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "corvane/core/error.h"

namespace corvane::commands {

// A plain error with one message, for failures whose text is shown as is.
class ToolFailureMessage : public Error {
 public:
  using Error::Error;
};

// Bounds of one static web server.
struct StaticServerLimits {
  std::chrono::milliseconds idleTimeout{std::chrono::seconds(30)};  // a request head or a stalled send
  std::size_t maxConnections = 64;                                  // open request connections
  std::size_t maxReloadClients = 16;                                // open live-reload streams
  std::chrono::milliseconds reloadDelay{150};                       // quiet time before a reload
};

// The application's own small web server for a folder of plain web files:
// HTTP/1.1 on 127.0.0.1 at a port the system picks, GET and HEAD, one
// request per connection, the Host header checked against that address,
// hidden names and anything outside the folder never served, and, with
// live reload, open pages told to reload over server-sent events when a
// file of the folder is saved. One thread per server owns the listener,
// the connections and the folder watch; idle connections time out and the
// number of connections and of reload streams is capped.
class StaticServer {
 public:
  using LogFunction = std::function<void(const std::string& line)>;

  static constexpr const char* kLiveReloadPath = "/__velmora_live_reload";

  using Limits = StaticServerLimits;

  // ToolFailureMessage "The folder to serve does not exist." or "The web
  // server could not start.".
  static std::unique_ptr<StaticServer> start(const std::string& root, bool liveReload, LogFunction log,
                                             Limits limits = {});
  ~StaticServer();
  StaticServer(const StaticServer&) = delete;
  StaticServer& operator=(const StaticServer&) = delete;

  std::uint16_t port() const noexcept { return port_; }
  std::string url() const;
  const std::string& root() const noexcept { return root_; }

  // Asks the server to close; returns at once; safe from any thread.
  void stop();
  // Blocks until the server has closed, or `stop` is requested.
  bool wait(std::stop_token stop = {});

  struct Impl;

 private:
  StaticServer(std::string root, bool liveReload, LogFunction log, Limits limits, int listenFd, std::uint16_t port);
  void loop();

  const std::string root_;
  const bool liveReload_;
  const LogFunction log_;
  const Limits limits_;
  const int listenFd_;
  const std::uint16_t port_;
  int wakeFd_ = -1;
  std::unique_ptr<Impl> impl_;

  std::mutex mutex_;
  std::condition_variable_any closedChanged_;
  bool closed_ = false;
  std::jthread thread_;
};

}  // namespace corvane::commands
