// The operations of the local server manager that read or change the stored
// list of approved servers: building and approving configurations, enabling,
// installing, deleting and starting the enabled servers.

#include <algorithm>
#include <ctime>
#include <set>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/integrations/mcp/local_mcp_manager.h"
#include "corvane/integrations/mcp/mcp_stored_list.h"

namespace corvane::integrations {
namespace {

// Used by approvedServer() for an unknown ID as well as an unapproved entry, so the text does not
// tell a caller which of the two it was.
const char* const kNotApproved = "De lokale MCP-server is niet goedgekeurd.";
const char* const kPresetNotAllowed = "Deze lokale MCP-preset is niet toegestaan.";

}  // namespace

// The manager keeps a plain pointer to the store, so the store must outlive it. It has to be set
// here because requireStore() throws while store_ is null.
std::shared_ptr<LocalMCPManager> LocalMCPManager::create(agent::RuntimeStore& store,
                                                         std::filesystem::path memoryDirectory,
                                                         std::map<std::string, std::string> baseEnvironment,
                                                         Seconds startupTimeout, const core::Clock& clock,
                                                         std::optional<ExecutableLocator> locator) {
  std::shared_ptr<LocalMCPManager> manager(
      new LocalMCPManager(std::move(baseEnvironment), startupTimeout, clock, std::move(locator)));
  manager->store_ = &store;
  manager->memoryDirectory_ = std::move(memoryDirectory);
  return manager;
}

// Turns a missing store into an MCPManagerError. isApproved(), list() and startEnabled() catch
// that and carry on as if nothing were stored; the operations that change the list pass it to
// their caller.
agent::RuntimeStore& LocalMCPManager::requireStore() const {
  if (!store_) throw MCPManagerError("The local MCP server list is not available.");
  return *store_;
}

// Gives UTC in whole seconds: a clock at the epoch yields "1970-01-01T00:00:00Z", 20 characters
// plus the terminator, well within the buffer. The text must not be empty, since
// MCPStoredServer::isApproved() rejects an entry without an approval time.
std::string LocalMCPManager::approvalTime() const {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(clock_.now());
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

MCPServerInfo LocalMCPManager::makeInfo(const MCPStoredServer& stored, MCPServerInfo::Status status,
                                        std::optional<std::string> error) const {
  MCPServerInfo info;
  info.id = stored.config.id;
  info.presetId = stored.config.presetId;
  info.name = stored.config.name;
  info.status = status;
  info.error = std::move(error);
  info.enabled = stored.enabled;
  info.capabilities = stored.config.capabilities;
  // The lock covers only the lookup in infos_. The restart count is carried over from an existing
  // record so that building a new one does not reset it to the default.
  std::lock_guard lock(mutex_);
  if (auto it = infos_.find(info.id); it != infos_.end()) info.restartCount = it->second.restartCount;
  return info;
}

// The memory file path is passed along for each preset, but make() uses it only for "memory". With
// a memory directory of "/data" it is "/data/knowledge-graph.jsonl".
MCPServerConfig LocalMCPManager::configuration(const std::string& presetID,
                                               const std::map<std::string, std::string>& values) const {
  return MCPServerConfig::make(presetID, values, (memoryDirectory_ / "knowledge-graph.jsonl").string());
}

bool LocalMCPManager::isApproved(const MCPServerConfig& config) {
  try {
    const std::vector<MCPStoredServer> stored = MCPStoredList::read(requireStore());
    const auto entry = std::find_if(stored.begin(), stored.end(),
                                    [&](const MCPStoredServer& server) { return server.config.id == config.id; });
    // Two checks meet here: the stored entry must still match its own fingerprint, and the given
    // configuration must hash to the same value. A configuration with the right ID but one changed
    // argument is therefore not approved.
    return entry != stored.end() && entry->isApproved() && config.approvalFingerprint() == entry->approvalFingerprint;
  } catch (const std::exception&) {
    return false;
  }
}

// The gate that start() and remove() pass through before they touch a process or the list. It
// returns a copy, so changes to the result do not reach the store.
MCPStoredServer LocalMCPManager::approvedServer(const std::string& id) {
  MCPServerConfig::validateIdentifier(id, "Server-ID");
  const std::vector<MCPStoredServer> stored = MCPStoredList::read(requireStore());
  const auto entry =
      std::find_if(stored.begin(), stored.end(), [&](const MCPStoredServer& server) { return server.config.id == id; });
  if (entry == stored.end() || !entry->isApproved()) throw MCPManagerError(kNotApproved);
  const std::optional<MCPPreset> preset = MCPPreset::preset(entry->config.presetId);
  if (!preset) throw MCPManagerError(kNotApproved);
  // The fingerprint shows only that the entry is what was approved. This compares it with the
  // preset table as it is now, so an entry approved with older arguments is refused once the table
  // differs.
  MCPServerConfig::validate(entry->config.command, entry->config.args, entry->config.env, *preset);
  return *entry;
}

void LocalMCPManager::setEnabled(const std::string& id, bool enabled) {
  agent::RuntimeStore& store = requireStore();
  // Read, change and write happen under one lock; otherwise two callers could read the same list
  // and the later write would undo the earlier one. An unknown ID changes nothing, though the list
  // is still written back.
  std::lock_guard lock(listMutex_);
  std::vector<MCPStoredServer> stored = MCPStoredList::read(store);
  for (auto& server : stored)
    if (server.config.id == id) server.enabled = enabled;
  MCPStoredList::write(store, stored);
}

std::vector<MCPServerInfo> LocalMCPManager::list() {
  std::vector<MCPStoredServer> stored;
  try {
    stored = MCPStoredList::read(requireStore());
  } catch (const std::exception&) {
    // A list that cannot be read shows as empty; the next write replaces it.
  }
  std::vector<MCPServerInfo> out;
  std::set<std::string> listed;
  for (const auto& server : stored) {
    // A record already held in memory wins because it carries the current status and error.
    // Without one, the server is shown as stopped.
    std::optional<MCPServerInfo> known = info(server.config.id);
    MCPServerInfo record = known ? *known : makeInfo(server, MCPServerInfo::Status::stopped, std::nullopt);
    // The stored choice overrides the flag in the in-memory record, which may date from before the
    // last change to the list.
    record.enabled = server.enabled;
    listed.insert(record.id);
    out.push_back(std::move(record));
  }
  // Adds records that have no stored entry. The set of listed IDs keeps a server from appearing a
  // second time here.
  for (auto& record : infos())
    if (!listed.count(record.id)) out.push_back(std::move(record));
  std::stable_sort(out.begin(), out.end(), [](const MCPServerInfo& a, const MCPServerInfo& b) { return a.id < b.id; });
  return out;
}

MCPServerInfo LocalMCPManager::install(const MCPServerConfig& config, const std::string& approvedFingerprint,
                                       std::stop_token stop) {
  const std::optional<MCPPreset> preset = MCPPreset::preset(config.presetId);
  // The server ID must equal the preset ID, which limits the list to one installed server per
  // preset.
  if (!preset || config.id != config.presetId) throw MCPManagerError(kPresetNotAllowed);
  MCPServerConfig::validate(config.command, config.args, config.env, *preset);
  // Approval holds for this exact configuration: a different argument or environment value gives
  // another hash and ends the installation before anything is stored.
  if (config.approvalFingerprint() != approvedFingerprint) throw MCPManagerError("Installatie is niet goedgekeurd.");
  agent::RuntimeStore& store = requireStore();
  {
    // The lock ends with this block because start() goes on to setEnabled(), which takes
    // listMutex_ itself. Erasing before adding makes a repeated install replace the old entry and
    // its approval time.
    std::lock_guard lock(listMutex_);
    std::vector<MCPStoredServer> stored = MCPStoredList::read(store);
    std::erase_if(stored, [&](const MCPStoredServer& server) { return server.config.id == config.id; });
    stored.push_back(MCPStoredServer{config, approvalTime(), approvedFingerprint, true});
    MCPStoredList::write(store, stored);
  }
  // A failed start leaves the entry stored, approved and enabled.
  return start(config.id, true, stop);
}

MCPServerInfo LocalMCPManager::start(const std::string& id, bool persist, std::stop_token stop) {
  MCPStoredServer stored = approvedServer(id);
  // With persist false the stored list stays as it is; the empty callback means there is nothing
  // to save before the launch.
  if (!persist) return startChecked(stored, {}, stop);
  stored.enabled = true;
  // The choice is stored once the server is known to be launchable, before
  // it is launched.
  return startChecked(stored, [&] { setEnabled(id, true); }, stop);
}

void LocalMCPManager::stop(const std::string& id, bool persist) {
  MCPServerConfig::validateIdentifier(id, "Server-ID");
  // This comes before the list is changed, so if it throws, the stored choice stays as it was.
  stop(id);
  if (!persist) return;
  agent::RuntimeStore& store = requireStore();
  std::lock_guard lock(listMutex_);
  std::vector<MCPStoredServer> stored = MCPStoredList::read(store);
  bool found = false;
  for (auto& server : stored)
    if (server.config.id == id) {
      server.enabled = false;
      found = true;
    }
  if (found) MCPStoredList::write(store, stored);
}

std::vector<MCPServerInfo> LocalMCPManager::remove(const std::string& id) {
  // Called only for its exception: an unknown or unapproved ID ends here, before anything is
  // stopped or erased. The stop below passes persist false because the entry is about to be erased
  // anyway.
  approvedServer(id);
  try {
    stop(id, false);
  } catch (const std::exception&) {
    // The server is removed whether or not its process ended cleanly.
  }
  {
    // Without this, list() would find the record in infos() and show the removed server again as
    // one without a stored entry. The two mutexes are taken one after the other, not nested.
    std::lock_guard lock(mutex_);
    infos_.erase(id);
  }
  agent::RuntimeStore& store = requireStore();
  {
    std::lock_guard lock(listMutex_);
    std::vector<MCPStoredServer> stored = MCPStoredList::read(store);
    std::erase_if(stored, [&](const MCPStoredServer& server) { return server.config.id == id; });
    MCPStoredList::write(store, stored);
  }
  return list();
}

std::vector<MCPServerInfo> LocalMCPManager::startEnabled(std::stop_token stop) {
  std::vector<MCPStoredServer> stored;
  try {
    stored = MCPStoredList::read(requireStore());
  } catch (const std::exception&) {
  }
  for (const auto& server : stored) {
    if (!server.enabled || !server.isApproved()) continue;
    try {
      // The entry is already stored as enabled, so nothing needs saving. start() reads the list
      // again, so an entry removed since the read above is refused rather than launched.
      start(server.config.id, false, stop);
    } catch (const std::exception&) {
      // Recorded in the server's record; the other servers still start.
    }
  }
  return list();
}

// The result is built while mutex_ is still held, so the caller gets its own list and needs no
// lock to read it.
std::vector<MCPToolInfo> LocalMCPManager::toolInfos(const std::string& serverID) const {
  std::lock_guard lock(mutex_);
  if (auto it = running_.find(serverID); it != running_.end()) return it->second->tools;
  throw MCPManagerError("Server '" + serverID + "' not found");
}

}  // namespace corvane::integrations
