#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "corvane/core/clock.h"
#include "corvane/core/error.h"
#include "corvane/integrations/mcp/executable_locator.h"
#include "corvane/integrations/mcp/mcp_manager_error.h"
#include "corvane/integrations/mcp/mcp_presets.h"
#include "corvane/integrations/mcp/mcp_stdio_connection.h"

namespace corvane::agent {
class AgentTool;
class RuntimeStore;
}

namespace corvane::integrations {

// The state of one local server as the settings screens show it.
struct MCPServerInfo {
  enum class Status { starting, running, stopped, error };
  std::string id;
  std::string presetId;
  std::string name;
  Status status = Status::stopped;
  std::optional<std::string> error;
  std::optional<std::int32_t> pid;
  std::optional<std::int64_t> startedAt;  // milliseconds since 1970 UTC
  std::optional<std::int64_t> stoppedAt;
  int restartCount = 0;
  bool enabled = false;
  int toolCount = 0;
  std::vector<std::string> capabilities;
  friend bool operator==(const MCPServerInfo&, const MCPServerInfo&) = default;
};

std::string_view rawText(MCPServerInfo::Status status) noexcept;
// "error", "pid", "startedAt" and "stoppedAt" are left out when absent.
core::JSONValue toJSON(const MCPServerInfo& info);
// Throws agent::DecodeError for a missing required member, a wrong type or
// an unknown status text.
MCPServerInfo serverInfoFromJSON(const core::JSONValue& value);

// The outcome of a tool call through the manager: the server's answer, or
// why the call failed.
struct MCPToolCallResult {
  bool success = false;
  std::optional<OrderedJSON> result;
  std::optional<std::string> error;
  friend bool operator==(const MCPToolCallResult&, const MCPToolCallResult&) = default;
};

// Runs the approved local MCP servers as child processes: starts one with
// the handshake and a first tool listing, stops one or all, notices a server
// that ended by itself (it is not restarted: the user or the next start of
// the enabled servers starts it again) and lists the tools again when the
// server says they changed. Every server's failure text carries the tail of
// its error output.
//
// One mutex guards the tables; it is never held while waiting for a server,
// so a slow handshake or tool call does not hold up other servers. The
// connections' exit and change notices are handled on the manager's own
// worker thread, never on the connection's threads (a listing there would
// wait for the very reader that must deliver its answer). The destructor
// stops every server and joins the worker.
class LocalMCPManager : public std::enable_shared_from_this<LocalMCPManager> {
 public:
  using Seconds = MCPStdioConnection::Seconds;

  static constexpr double kToolListTimeout = 30;
  static constexpr double kStopGrace = 2;
  static constexpr double kFailedStartGrace = 0.5;
  static constexpr std::size_t kStderrTailCharacters = 2000;
  static constexpr double kToolCallTimeout = 3600;
  static constexpr std::size_t kMaxToolNameUnits = 256;
  static constexpr std::string_view kDesktopCommanderPreset = "desktop-commander";

  // A server with a live connection; `tools` is replaced on each listing.
  // `note` says what of the listing is not offered (too many tools, names
  // too long); a running server's record carries it as its error text.
  struct Running {
    std::shared_ptr<MCPStdioConnection> connection;
    std::vector<MCPToolInfo> tools;
    std::optional<std::string> note;
  };
  // What a start needs of the approved configuration.
  struct Entry {
    std::string id;
    std::string presetId;
    std::string name;
    std::vector<std::string> capabilities;
    bool enabled = false;
  };

  // `baseEnvironment` is what every started server inherits, less what
  // inheritedEnvironment leaves out; a server's own configured variables
  // come on top.
  static std::shared_ptr<LocalMCPManager> create(std::map<std::string, std::string> baseEnvironment,
                                                 Seconds startupTimeout, const core::Clock& clock,
                                                 std::optional<ExecutableLocator> locator = std::nullopt);
  // The application's manager: the approved servers are kept in `store`
  // under "mcp.servers"; the memory preset's file lives in
  // `memoryDirectory`. The store must outlive the manager.
  static std::shared_ptr<LocalMCPManager> create(agent::RuntimeStore& store, std::filesystem::path memoryDirectory,
                                                 std::map<std::string, std::string> baseEnvironment,
                                                 Seconds startupTimeout, const core::Clock& clock,
                                                 std::optional<ExecutableLocator> locator = std::nullopt);
  ~LocalMCPManager();
  LocalMCPManager(const LocalMCPManager&) = delete;
  LocalMCPManager& operator=(const LocalMCPManager&) = delete;

  const std::map<std::string, std::string>& baseEnvironment() const noexcept { return baseEnvironment_; }
  // The application's environment as a server inherits it: every variable
  // named for a secret (core::isSecretName: the user's OPENAI_API_KEY, a
  // GITHUB_TOKEN, a cloud's access key) stays behind, so a server holds a
  // secret only when its own configuration gives it one. SSH_AUTH_SOCK, the
  // path of the user's key agent, holds none and is kept.
  static std::map<std::string, std::string> inheritedEnvironment(std::map<std::string, std::string> environment);

  // Starts an approved server: refuses one whose approval or configuration
  // no longer holds, records a missing runtime as an error, creates the
  // memory preset's folder (0700), and launches the preset's command found
  // by the locator with the base environment, the configuration's variables
  // and a PATH led by the program's own folder.
  MCPServerInfo start(const MCPStoredServer& stored, std::stop_token stop = {});

  // ---- The stored list of approved servers (needs the store) ----------
  // The read-modify-write of the list is serialised by its own mutex; a
  // start or stop is never waited for under it. Without a store these
  // throw MCPManagerError.

  // A configuration of the preset with the user's values; the memory file
  // is "knowledge-graph.jsonl" in the memory folder.
  MCPServerConfig configuration(const std::string& presetID, const std::map<std::string, std::string>& values) const;
  // The stored entry for the configuration's id is approved for exactly
  // this configuration. Any failure reads as false.
  bool isApproved(const MCPServerConfig& config);
  // The approved, still valid stored entry; "De lokale MCP-server is niet
  // goedgekeurd." when there is none.
  MCPStoredServer approvedServer(const std::string& id);
  // Sets `enabled` of the entries with this id and writes the list (also
  // when no entry has it).
  void setEnabled(const std::string& id, bool enabled);
  // Every stored server and every known record, sorted by id; a list that
  // cannot be read counts as empty.
  std::vector<MCPServerInfo> list();
  // Stores the approved configuration (replacing an older entry with its
  // id, at the end, enabled) and starts it with persist.
  MCPServerInfo install(const MCPServerConfig& config, const std::string& approvedFingerprint,
                        std::stop_token stop = {});
  // Starts the approved server; with `persist` its entry is enabled first.
  MCPServerInfo start(const std::string& id, bool persist, std::stop_token stop = {});
  // Stops the server; with `persist` its entry is disabled.
  void stop(const std::string& id, bool persist);
  // Stops and forgets an approved server and drops it from the list; the
  // list afterwards.
  std::vector<MCPServerInfo> remove(const std::string& id);
  // Starts every enabled, approved entry in stored order (failures are
  // recorded, not thrown); the list afterwards.
  std::vector<MCPServerInfo> startEnabled(std::stop_token stop = {});
  // The listed tools of a running server; "Server '<id>' not found".
  std::vector<MCPToolInfo> toolInfos(const std::string& serverID) const;

  // Starts the server unless it is starting or running already (then its
  // record). Throws MCPManagerError with the failure text (and the error
  // output's tail) when the handshake fails or times out.
  MCPServerInfo launch(const Entry& entry, MCPStdioConnection::Launch launch, std::stop_token stop = {});
  // Stops the server when it runs; its record becomes "stopped". Unknown ids
  // are fine.
  void stop(const std::string& id);
  void stopAll();
  void refreshTools(const std::string& id);

  std::optional<MCPServerInfo> info(const std::string& id) const;
  std::vector<MCPServerInfo> infos() const;
  // The live connection and its tools; nullptr when the server is not running.
  std::shared_ptr<const Running> running(const std::string& id) const;
  // One agent tool per tool of each listed server that runs, in the servers'
  // given order and each server's tool order; a server listed twice counts
  // once and servers of the "desktop-commander" preset are left out. Every
  // name is unique among them (uniqueToolName) and each tool calls its own
  // server tool. A server offers at most kMaxOfferedToolsPerServer tools and
  // all together at most kMaxOfferedTools; what is left out is said in the
  // server's record.
  std::vector<std::shared_ptr<agent::AgentTool>> tools(const std::vector<std::string>& serverIDs);

  // The connection a call of the server's tool `name` goes to; the managed
  // tools call it themselves. Throws MCPManagerError "Server '<id>' not
  // found" when the server does not run and "Ongeldige MCP-toolnaam." for a
  // name over 256 UTF-16 code units.
  std::shared_ptr<MCPStdioConnection> toolConnection(const std::string& serverID, const std::string& name) const;
  // Calls the server's tool and waits up to `timeout` for the answer. A
  // failed call comes back as a result with its reason; only the look-up
  // above throws (MCPManagerError), and a cancelled call throws
  // core::CancelledError.
  MCPToolCallResult callTool(const std::string& serverID, const std::string& name, const core::JSONValue& arguments,
                             Seconds timeout, std::stop_token stop = {});

 private:
  LocalMCPManager(std::map<std::string, std::string> baseEnvironment, Seconds startupTimeout,
                  const core::Clock& clock, std::optional<ExecutableLocator> locator);
  MCPServerInfo startChecked(const MCPStoredServer& stored, const std::function<void()>& beforeLaunch,
                             std::stop_token stop);
  agent::RuntimeStore& requireStore() const;
  MCPServerInfo makeInfo(const MCPStoredServer& stored, MCPServerInfo::Status status,
                         std::optional<std::string> error) const;
  std::string approvalTime() const;
  // The worker's queue, shared with the connections' handlers: a handler
  // only posts here, so a connection that outlives the manager posts into a
  // closed queue and never touches the manager.
  struct Mailbox {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<std::function<void()>> tasks;
    bool closed = false;
    void post(std::function<void()> task);
  };
  static constexpr std::size_t kMaxQueuedTasks = 1024;
  void work(std::stop_token stop);
  // `launch` names the start whose process ended: an address could be
  // reused by the next start's connection, a weak reference cannot.
  void handleExit(const std::string& id, const std::weak_ptr<Running>& launch, int code);
  std::int64_t nowMillis() const;

  const std::map<std::string, std::string> baseEnvironment_;
  const Seconds startupTimeout_;
  const core::Clock& clock_;
  const ExecutableLocator locator_;
  agent::RuntimeStore* store_ = nullptr;
  std::filesystem::path memoryDirectory_;
  std::mutex listMutex_;  // one change of the stored list at a time

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Running>> running_;
  std::map<std::string, MCPServerInfo> infos_;

  const std::shared_ptr<Mailbox> mailbox_ = std::make_shared<Mailbox>();
  std::jthread worker_;
};

// Error output for a failure text: trimmed at both ends, its last
// `characters` code points; empty when only white space.
std::string stderrTail(std::string_view text, std::size_t characters);

}  // namespace corvane::integrations
