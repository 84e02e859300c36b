#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QObject>
#include <QString>
#include <QStringList>

#include "corvane/agent/runner/active_runs.h"
#include "corvane/agent/runner/agent_runner.h"
#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/environment/managed_policy.h"
#include "corvane/agent/model/ollama_client.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/secret_store.h"
#include "host/command_observers.h"

namespace corvane::commands {
class CommandManager;
}
namespace corvane::integrations {
class LocalMCPManager;
}

namespace corvane::app {

// The one owner of the local agent runtime of the process: the runtime
// database, the runner, the registry of active runs, the approval broker and
// the local model client, plus the approved and default work folders the
// screens show. When the data key cannot be had from the keyring, or the
// database cannot be opened, the store lives in memory and `volatileNotice`
// holds the text the window shows.
//
// The data key (the keyring, over D-Bus) and the database are opened on a
// thread of the host, so the window is built meanwhile; the first call that
// needs the store waits for them. The opening begins with `beginOpening()`
// or that first call, whichever comes first: at start the window's imports
// load their plugins first, which wait for the dynamic loader's lock the
// keyring's and OpenSSL's libraries would hold meanwhile. `opened` follows
// on the host's thread once the store is there.
class RuntimeHost final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList allowedRoots READ allowedRootsList NOTIFY allowedRootsChanged)
  Q_PROPERTY(QString defaultRoot READ defaultRootText NOTIFY defaultRootChanged)
  Q_PROPERTY(bool isVolatile READ isVolatile CONSTANT)
  Q_PROPERTY(QString volatileNotice READ volatileNoticeText CONSTANT)

 public:
  struct Options {
    // The edition's data folder ($XDG_DATA_HOME/<edition folder>), made 0700.
    std::filesystem::path dataFolder;
    // Keychain service of the data key (the bundle identifier).
    std::string keyService;
    // Where the secrets live; null asks core::defaultSecretStore().
    core::SecretStore* secrets = nullptr;
    bool allowFileKeystore = false;
    std::string ollamaURL = agent::OllamaClient::defaultBaseURL();
  };

  // How long a local MCP server may take to start and answer its handshake.
  static constexpr std::chrono::seconds kLocalMCPStartTimeout{120};

  explicit RuntimeHost(Options options, QObject* parent = nullptr);
  ~RuntimeHost() override;

  // Lets the opening begin; only the first call counts.
  void beginOpening() const;
  // The data key as the opening found it (keyless when there was none), for
  // the embedded backend's sealed records: the function begins the opening,
  // waits for the key (not for the store) and stays usable after the host
  // is gone (keyless then, when the opening never began).
  std::function<core::DataProtection()> dataKeySource() const;
  // Whether the store is there, without waiting for it.
  bool isOpen() const noexcept { return open_.load(); }

  // "velmora-linux", "brixhold-linux", "tarnwick-linux" under the data home
  // (foundation::currentDataHome()), created 0700. Throws FoundationError
  // when there is no data home.
  static std::filesystem::path appDataDirectory(std::string_view editionFolder);

  agent::RuntimeStore& store() noexcept { return (ensureOpen(), *store_); }
  agent::AgentRunner& runner() noexcept { return (ensureOpen(), *runner_); }
  agent::ActiveRuns& active() noexcept { return active_; }
  agent::ApprovalCenter& approvals() noexcept { return approvals_; }
  agent::OllamaClient& ollama() noexcept { return ollama_; }
  // Command events for every open workspace (one registration each).
  CommandObservers& commandObservers() noexcept { return commandObservers_; }
  // The one command manager of the process: every local command and server
  // of every window's runs; its events go to commandObservers().
  commands::CommandManager& commands() noexcept { return (ensureOpen(), *commands_); }
  // The local MCP servers the user approved, kept under "mcp.servers" of
  // the store; shared with the tool boxes of the windows.
  const std::shared_ptr<integrations::LocalMCPManager>& localMCP() const noexcept {
    return (ensureOpen(), localMCP_);
  }
  // Starts the enabled, approved servers on a thread of the host (a slow
  // handshake holds up nothing); an earlier start still under way goes on.
  void startLocalMCPServers();
  // Cancels a start under way and stops every running server (sign-out).
  void stopLocalMCPServers();
  // The device command mode the command manager and workspaces apply.
  const std::string& managedCommands() const noexcept { return managedCommands_; }

  bool isVolatile() const noexcept { return (ensureOpen(), store_->isVolatile()); }
  const std::optional<std::string>& volatileNotice() const noexcept { return (ensureOpen(), notice_); }
  QString volatileNoticeText() const;

  const std::vector<std::string>& allowedRoots() const noexcept { return (ensureOpen(), allowedRoots_); }
  const std::optional<std::string>& defaultRoot() const noexcept { return (ensureOpen(), defaultRoot_); }
  QStringList allowedRootsList() const;
  QString defaultRootText() const;
  // Change-checked: an equal value notifies nobody.
  void setAllowedRoots(std::vector<std::string> roots);
  void setDefaultRoot(std::optional<std::string> root);
  // Reads both from the store (empty / none on an error).
  void reloadRoots();
  // Approves the folder and makes it the default; throws the store's error.
  void chooseDefaultWorkFolder(const std::string& path);

 Q_SIGNALS:
  void allowedRootsChanged();
  void defaultRootChanged();
  // The store is there: isVolatile and volatileNotice answer without waiting.
  void opened();

 private:
  // What the opening's thread makes; the store first, so that what stands
  // on it goes before it.
  struct Opened {
    std::unique_ptr<agent::RuntimeStore> store;
    std::optional<std::string> notice;
    std::shared_ptr<integrations::LocalMCPManager> localMCP;
    std::unique_ptr<commands::CommandManager> commands;
    std::vector<std::string> allowedRoots;
    std::optional<std::string> defaultRoot;
  };
  // The opening's start and the key it found, shared with dataKeySource().
  struct Start {
    std::once_flag begun;
    std::promise<bool> begin;  // false: the host ends before the opening began
    std::shared_future<core::DataProtection> key;
  };
  // `key` is given the data key (or the keyless protection) before the
  // store opens.
  static Opened open(const Options& options, std::promise<core::DataProtection>& key);
  // On the opening's thread: the MCP servers' and commands' managers on the
  // opened store, and its approved and default folders.
  static void prepareOnStore(Opened& opened, const std::filesystem::path& dataFolder,
                             const std::string& managedCommands);
  // Waits for the opening once, then takes over what stands on the store.
  void ensureOpen() const;

  CommandObservers commandObservers_;
  agent::ActiveRuns active_;
  agent::ApprovalCenter approvals_;
  agent::OllamaClient ollama_;
  std::string managedCommands_;
  std::filesystem::path dataFolder_;
  // Made by ensureOpen(), once (hence mutable: the const readers wait too).
  mutable std::once_flag opened_;
  std::shared_ptr<Start> start_ = std::make_shared<Start>();
  mutable std::future<Opened> opening_;
  mutable std::atomic<bool> open_ = false;
  mutable std::unique_ptr<agent::RuntimeStore> store_;
  mutable std::optional<std::string> notice_;
  mutable std::unique_ptr<agent::AgentRunner> runner_;
  mutable std::vector<std::string> allowedRoots_;
  mutable std::optional<std::string> defaultRoot_;
  mutable std::shared_ptr<integrations::LocalMCPManager> localMCP_;
  mutable std::unique_ptr<commands::CommandManager> commands_;
  std::shared_ptr<std::atomic<bool>> mcpStartDone_ = std::make_shared<std::atomic<bool>>(true);
  // Declared last: cancelled and joined before the manager goes.
  std::jthread mcpStart_;
};

}  // namespace corvane::app
