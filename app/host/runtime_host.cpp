#include "host/runtime_host.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>

#include <unistd.h>

#include <QPointer>

#include "corvane/commands/command_manager.h"
#include "corvane/core/data_protection.h"
#include "corvane/foundation/app_data_key.h"
#include "corvane/foundation/app_folders.h"
#include "corvane/foundation/l10n.h"
#include "corvane/integrations/mcp/local_mcp_manager.h"
#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"

namespace corvane::app {

namespace {

// The environment the MCP servers start from, as the app itself got it
// (their commands are found through PATH, their caches under HOME); the
// manager leaves its secret-named variables behind.
std::map<std::string, std::string> processEnvironment() {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string_view::npos && equals > 0) {
      environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
  }
  return environment;
}

}  // namespace

std::filesystem::path RuntimeHost::appDataDirectory(std::string_view editionFolder) {
  const std::filesystem::path base = foundation::currentDataHome();
  const auto folder = base / editionFolder;
  std::error_code ignored;
  std::filesystem::create_directories(base, ignored);
  ::mkdir(folder.c_str(), 0700);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
  return folder;
}

RuntimeHost::RuntimeHost(Options options, QObject* parent)
    : QObject(parent),
      ollama_(options.ollamaURL),
      managedCommands_(agent::ManagedPolicy::shared().commands),
      dataFolder_(options.dataFolder) {
  // The guard is made here, on the host's thread; the task it guards runs there.
  const QPointer<RuntimeHost> self(this);
  std::promise<core::DataProtection> key;
  start_->key = key.get_future().share();
  opening_ = std::async(std::launch::async, [self, options = std::move(options), begin = start_->begin.get_future(),
                                             key = std::move(key), managedCommands = managedCommands_]() mutable {
    if (!begin.get()) {
      key.set_value(core::DataProtection::keyless());
      return Opened{};
    }
    Opened opened = open(options, key);
    // What stands on the store is made here too: the GUI thread then only
    // takes it over (it made the MCP manager with its thread, the command
    // manager and read the folders there, on the way to the signed-in
    // window).
    prepareOnStore(opened, options.dataFolder, managedCommands);
    postToGuiThread([self] {
      if (!self) return;  // the host went first
      self->ensureOpen();
      Q_EMIT self->opened();
    });
    return opened;
  });
}

void RuntimeHost::beginOpening() const {
  std::call_once(start_->begun, [this] { start_->begin.set_value(true); });
}

std::function<core::DataProtection()> RuntimeHost::dataKeySource() const {
  return [start = start_] {
    std::call_once(start->begun, [&start] { start->begin.set_value(true); });
    return start->key.get();
  };
}

RuntimeHost::Opened RuntimeHost::open(const Options& options, std::promise<core::DataProtection>& key) {
  // The data key: without it nothing is sealed and the store stays in memory.
  core::DataProtection protection = core::DataProtection::keyless();
  std::optional<std::string> keyProblem;
  try {
    protection = core::DataProtection(foundation::loadAppDataKey(options.dataFolder, options.allowFileKeystore,
                                                                 options.secrets, options.keyService));
  } catch (const std::exception& error) {
    keyProblem = error.what();
  }
  key.set_value(protection);
  auto opened = agent::RuntimeStore::openForHost(options.dataFolder / "runtime", std::move(protection));
  // The window shows the store's own notice; why there was no key is for the log.
  if (keyProblem) std::fprintf(stderr, "corvane: no data key, the runtime is volatile: %s\n", keyProblem->c_str());
  Opened result;
  result.store = std::move(opened.store);
  result.notice = opened.notice;
  return result;
}

void RuntimeHost::prepareOnStore(Opened& opened, const std::filesystem::path& dataFolder,
                                 const std::string& managedCommands) {
  const std::map<std::string, std::string> environment = processEnvironment();
  opened.localMCP = integrations::LocalMCPManager::create(*opened.store, dataFolder / "mcp-memory", environment,
                                                          kLocalMCPStartTimeout, core::Clock::system());
  commands::CommandManagerConfiguration commandConfiguration;
  commandConfiguration.managedCommands = managedCommands;
  commandConfiguration.environment = environment;
  // Sandboxed commands never see the app's own data (keys, runtime store).
  commandConfiguration.appDataDirectories = {dataFolder.string()};
  opened.commands = std::make_unique<commands::CommandManager>(std::move(commandConfiguration));
  // The first values, before anyone follows them.
  try {
    opened.allowedRoots = opened.store->allowedRoots();
  } catch (const std::exception&) {
  }
  try {
    opened.defaultRoot = opened.store->defaultRoot();
  } catch (const std::exception&) {
  }
}

void RuntimeHost::ensureOpen() const {
  std::call_once(opened_, [this] {
    beginOpening();
    Opened opened = opening_.get();
    store_ = std::move(opened.store);
    notice_ = std::move(opened.notice);
    // The registry is the host's own; only the readers that wait are const.
    runner_ = std::make_unique<agent::AgentRunner>(*store_, const_cast<agent::ActiveRuns&>(active_));
    localMCP_ = std::move(opened.localMCP);
    commands_ = std::move(opened.commands);
    commands_->setObserver([observers = &const_cast<CommandObservers&>(commandObservers_)](
                               const agent::ChatScope& scope, const agent::CommandEvent& event) {
      observers->dispatch(scope, event);
    });
    allowedRoots_ = std::move(opened.allowedRoots);
    defaultRoot_ = std::move(opened.defaultRoot);
    open_ = true;
  });
}

RuntimeHost::~RuntimeHost() {
  stopLocalMCPServers();
  // Every command and server ends before the observers they report to.
  commands_.reset();
  // An opening that never began ends without opening anything.
  std::call_once(start_->begun, [this] { start_->begin.set_value(false); });
}

void RuntimeHost::startLocalMCPServers() {
  ensureOpen();
  // A start still under way would start the same list twice.
  if (mcpStart_.joinable() && !mcpStartDone_->load()) return;
  if (mcpStart_.joinable()) mcpStart_.join();
  mcpStartDone_ = std::make_shared<std::atomic<bool>>(false);
  mcpStart_ = std::jthread([manager = localMCP_, done = mcpStartDone_](std::stop_token stop) {
    try {
      manager->startEnabled(stop);
    } catch (const std::exception&) {
      // Each server's failure is kept in its record; a list that cannot be
      // read starts nothing.
    }
    done->store(true);
  });
}

void RuntimeHost::stopLocalMCPServers() {
  if (mcpStart_.joinable()) {
    mcpStart_.request_stop();
    mcpStart_.join();
  }
  if (localMCP_) localMCP_->stopAll();
}

QString RuntimeHost::volatileNoticeText() const {
  // The window says it in the interface language; the store's own notice,
  // with why the database did not open, is for the log.
  const auto& notice = volatileNotice();
  if (!notice) return {};
  static std::once_flag logged;
  std::call_once(logged, [&] { std::fprintf(stderr, "corvane: %s\n", notice->c_str()); });
  return toQString(foundation::L10n::localized("NATIVE.SHELL.RUNTIME_VOLATILE"));
}

QStringList RuntimeHost::allowedRootsList() const {
  QStringList list;
  for (const auto& root : allowedRoots()) list << toQString(root);
  return list;
}

QString RuntimeHost::defaultRootText() const {
  const auto& root = defaultRoot();
  return root ? toQString(*root) : QString();
}

void RuntimeHost::setAllowedRoots(std::vector<std::string> roots) {
  ensureOpen();
  if (roots == allowedRoots_) return;
  allowedRoots_ = std::move(roots);
  Q_EMIT allowedRootsChanged();
}

void RuntimeHost::setDefaultRoot(std::optional<std::string> root) {
  ensureOpen();
  if (root == defaultRoot_) return;
  defaultRoot_ = std::move(root);
  Q_EMIT defaultRootChanged();
}

void RuntimeHost::reloadRoots() {
  ensureOpen();
  std::vector<std::string> roots;
  std::optional<std::string> root;
  try {
    roots = store_->allowedRoots();
  } catch (const std::exception&) {
  }
  try {
    root = store_->defaultRoot();
  } catch (const std::exception&) {
  }
  setAllowedRoots(std::move(roots));
  setDefaultRoot(std::move(root));
}

void RuntimeHost::chooseDefaultWorkFolder(const std::string& path) {
  ensureOpen();
  std::string approved;
  try {
    approved = store_->approveRoot(path);
  } catch (...) {
    reloadRoots();
    throw;
  }
  reloadRoots();
  store_->setDefaultRoot(approved);
  reloadRoots();
}

}  // namespace corvane::app
