#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "corvane/core/error.h"
#include "corvane/core/json_value.h"
#include "corvane/integrations/mcp/mcp_protocol_versions.h"
#include "corvane/integrations/mcp/ordered_json.h"

namespace corvane::commands {
class ChildProcess;
}

namespace corvane::integrations {

// One tool as an MCP server lists it.
struct MCPToolInfo {
  std::string name;
  std::optional<std::string> description;
  std::optional<OrderedJSON> inputSchema;  // as the server sent it, member order intact
  std::optional<OrderedJSON> annotations;  // only an object

  // The annotations say "readOnlyHint": true (the boolean).
  bool readOnly() const;
  friend bool operator==(const MCPToolInfo&, const MCPToolInfo&) = default;
};

// The error of the MCP clients: the message, and the JSON-RPC code of a
// server's error answer (absent for failures the client found itself).
class MCPClientError : public Error {
 public:
  explicit MCPClientError(const std::string& message, std::optional<std::int64_t> code = std::nullopt)
      : Error(message), message_(message), code_(code) {}
  const std::string& message() const noexcept { return message_; }
  std::optional<std::int64_t> code() const noexcept { return code_; }

 private:
  std::string message_;
  std::optional<std::int64_t> code_;
};

// A server that answered the handshake with a protocol version the clients
// do not speak (kMCPProtocolVersions); the message names both versions.
class MCPProtocolVersionError : public MCPClientError {
 public:
  MCPProtocolVersionError(std::string message, std::string answered)
      : MCPClientError(std::move(message)), answered_(std::move(answered)) {}
  // The version the server answered with, as shown in the message.
  const std::string& answered() const noexcept { return answered_; }

 private:
  std::string answered_;
};

// The client of one local MCP server running as a child process: JSON-RPC
// 2.0, one compact message per line on the child's standard input and
// output, protocol "2024-11-05". It performs the handshake, lists and calls
// tools, answers "ping", passes notifications on, keeps the last 8 KiB of
// standard error for messages, notices the end of the process and stops it.
//
// The child runs with its whole process tree under tools/commands'
// ChildProcess (its own session, ended as a whole). Requests are blocking
// calls that may run on several threads at once; each is matched by id and
// ends exactly once: by its answer, its time-out, the caller's stop token
// (core::CancelledError, after a cancellation notice to the server), or the
// end of the server. Handlers are called without the connection's lock:
// notifications on the output reader's thread in line order, the exit
// handler once on the exit watcher's thread after every request has failed.
// The destructor kills a running server and joins every thread.
//
// Messages to the server go through a bounded queue to a writer thread of
// their own: a server that stops reading its input fills the pipe and holds
// only that thread, never the output reader (which answers the server's own
// requests) nor a stop, which ends the process after its grace whatever the
// writer is doing. Answers to the server's requests are dropped while the
// queue is full; a request of ours then fails at once.
class MCPStdioConnection {
 public:
  struct Launch {
    std::string executable;  // used as given, no PATH search
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;  // the child's whole environment
    std::optional<std::string> workingDirectory;
  };
  using Seconds = std::chrono::duration<double>;
  using NotificationHandler = std::function<void(const std::string& method, const std::optional<OrderedJSON>& params)>;
  using ExitHandler = std::function<void(int exitCode)>;

  // The version asked for in the handshake: the oldest spoken, "2024-11-05".
  static constexpr const char* kProtocolVersion = kMCPProtocolVersions.back().data();
  static constexpr std::size_t kMaxBufferedOutput = 6'291'456;
  static constexpr std::size_t kMaxArgumentBytes = 1'048'576;
  static constexpr std::size_t kMaxResultBytes = 5'242'880;
  static constexpr std::size_t kKeptStderrBytes = 8'192;
  static constexpr int kMaxToolPages = 50;
  // What may wait for a server that does not read its input.
  static constexpr std::size_t kMaxQueuedMessages = 1024;
  static constexpr std::size_t kMaxQueuedInputBytes = 8 * 1'048'576;

  // A request's failure kept as a value (not a shared exception object),
  // thrown afresh on the caller's thread.
  struct Failure {
    bool cancelled = false;
    std::string message;
    std::optional<std::int64_t> code;
    [[noreturn]] void raise() const;
  };

  explicit MCPStdioConnection(Launch launch);
  ~MCPStdioConnection();
  MCPStdioConnection(const MCPStdioConnection&) = delete;
  MCPStdioConnection& operator=(const MCPStdioConnection&) = delete;

  void setNotificationHandler(NotificationHandler handler);
  void setExitHandler(ExitHandler handler);

  // Launches the server and performs the handshake; the server's
  // initialize result. A failed handshake leaves the process running: the
  // caller stops it.
  OrderedJSON start(Seconds timeout, std::stop_token stop = {});
  // One request; its result (null when the answer has none). An answer that
  // cannot be used (text that is not UTF-8, nesting deeper than the parser
  // takes) fails the request as soon as it comes, naming where it is.
  OrderedJSON request(const std::string& method, const std::optional<OrderedJSON>& params, Seconds timeout,
                      std::stop_token stop = {});
  // Waits until the notification is written, at most 30 s.
  void notify(const std::string& method, const std::optional<OrderedJSON>& params = std::nullopt);
  // Every tool, page by page (at most 50 pages), in the server's order. A
  // tool whose entry cannot be used (text that is not UTF-8, a schema nested
  // too deep) is left out and said in `refused`, one sentence per tool.
  std::vector<MCPToolInfo> listTools(Seconds timeout, std::stop_token stop = {},
                                     std::vector<std::string>* refused = nullptr);
  // Arguments null become {}; object keys go in ascending order.
  OrderedJSON callTool(const std::string& name, const core::JSONValue& arguments, Seconds timeout,
                       std::stop_token stop = {});
  // Closes the server's input, then SIGTERM, SIGKILL after `grace`, and
  // waits for the end. Later requests fail with "Server not running".
  void stop(Seconds grace);
  void waitForExit();

  // What the server wrote to its error output (invalid UTF-8 replaced), the
  // value of each variable of its environment that core::isSecretName calls
  // a secret, of kShortestHiddenValue bytes or more, as core::kHiddenSecret.
  std::string stderrText() const;
  static constexpr std::size_t kShortestHiddenValue = 4;
  bool isRunning() const;
  std::optional<int> runningPID() const;
  const Launch& launch() const noexcept { return launch_; }

 private:
  struct Waiting;
  struct Outgoing;
  // An answer's result and what of it could not be read.
  struct Answer {
    OrderedJSON result;
    OrderedJSON::Damage damage;
  };
  Answer exchange(const std::string& method, const std::optional<OrderedJSON>& params, Seconds timeout,
                  std::stop_token stop);

  void launchProcess();
  void onOutput(int stream, std::string_view chunk);
  void dispatch(const OrderedJSON& message, OrderedJSON::Damage damage);
  // A line that is not one message: fails the requests it names, or, naming
  // none, every request and the connection.
  void rejectUnreadable(const std::string& fault, const std::vector<std::int64_t>& ids);
  // Queues one message for the writer; throws when the server no longer
  // takes input or the queue is full. Never waits for the pipe.
  std::shared_ptr<Outgoing> queue(const OrderedJSON& message, std::optional<std::int64_t> requestID = std::nullopt);
  // Waits up to `timeout` for a queued message to be written.
  void awaitWritten(const std::shared_ptr<Outgoing>& item, Seconds timeout);
  void notifyWithin(const std::string& method, const std::optional<OrderedJSON>& params, Seconds timeout);
  void writeLoop(std::stop_token stop);
  bool failOne(std::int64_t id, Failure failure);
  void failAll(const Failure& failure);
  void watchExit();
  bool runningLocked() const { return pid_ > 0 && !exitCode_; }

  const Launch launch_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::condition_variable_any writable_;  // the writer's wake-up, under mutex_
  std::deque<std::shared_ptr<Outgoing>> outbox_;
  std::size_t outboxBytes_ = 0;
  bool inputClosing_ = false;  // a stop asked for the end of the server's input
  bool inputClosed_ = false;
  int pid_ = 0;
  std::string buffer_;
  std::string stderrData_;
  std::int64_t nextID_ = 0;
  std::map<std::int64_t, std::shared_ptr<Waiting>> pending_;
  std::set<std::int64_t> inFlight_;
  std::map<std::int64_t, Failure> abandoned_;
  std::optional<int> exitCode_;
  std::optional<Failure> failure_;
  NotificationHandler notificationHandler_;
  ExitHandler exitHandler_;

  std::unique_ptr<commands::ChildProcess> child_;
  std::jthread exitWatcher_;
  std::jthread writer_;
};

}  // namespace corvane::integrations
