/*
 * Runs approved MCP servers as child processes and wraps their tools for the agent. startChecked
 * validates a stored server and prepares its environment; launch then registers it, starts it and
 * lists its tools. running_ holds the current connections, while infos_ keeps a record that
 * outlives the process. Exits and tool-list notices arrive in connection callbacks, which merely
 * post to mailbox_; one worker thread handles them in order. mutex_ guards both maps and is
 * released while a server is being started, stopped, listed or called.
 */
#include "corvane/integrations/mcp/local_mcp_manager.h"

#include <set>

#include "corvane/agent/model/decode_error.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/secret_names.h"
#include "corvane/integrations/mcp/managed_mcp_tool.h"
#include "corvane/integrations/mcp/mcp_tool_text.h"

namespace corvane::integrations {

namespace {

// Keeps of a server's listing what the agent may be offered; what was left
// out, said for the server's record (absent when nothing was). `notes`
// holds the listing's own refusals.
std::optional<std::string> keepOfferable(std::vector<MCPToolInfo>& tools, std::vector<std::string> notes) {
  // A call would refuse these names, so they are no tools to offer.
  const std::size_t longNames = std::erase_if(
      tools, [](const MCPToolInfo& tool) { return utf16Length(tool.name) > LocalMCPManager::kMaxToolNameUnits; });
  if (longNames > 0)
    notes.push_back(std::to_string(longNames) + " of the server's tools were left out: their names are longer than " +
                    std::to_string(LocalMCPManager::kMaxToolNameUnits) + " characters.");
  // Over-long names are already gone, so they take no places. Three of them in a listing of the
  // limit plus three leave exactly the limit, and this note is not written.
  if (tools.size() > kMaxOfferedToolsPerServer) {
    notes.push_back("The server lists " + std::to_string(tools.size()) + " tools; only the first " +
                    std::to_string(kMaxOfferedToolsPerServer) + " are offered, the other " +
                    std::to_string(tools.size() - kMaxOfferedToolsPerServer) + " were left out.");
    tools.resize(kMaxOfferedToolsPerServer);
  }
  if (notes.empty()) return std::nullopt;
  std::string text;
  for (const auto& note : notes) text += (text.empty() ? "" : "\n") + note;
  return text;
}

std::optional<std::string> joinedNotes(const std::optional<std::string>& first, const std::optional<std::string>& second) {
  if (!first) return second;
  if (!second) return first;
  return *first + "\n" + *second;
}

}  // namespace

std::string_view rawText(MCPServerInfo::Status status) noexcept {
  switch (status) {
    case MCPServerInfo::Status::starting: return "starting";
    case MCPServerInfo::Status::running: return "running";
    case MCPServerInfo::Status::stopped: return "stopped";
    case MCPServerInfo::Status::error: return "error";
  }
  // Reached when the value is none of the four enumerators, which a cast can produce.
  return "error";
}

core::JSONValue toJSON(const MCPServerInfo& info) {
  core::JSONValue::Array capabilities;
  for (const auto& capability : info.capabilities) capabilities.emplace_back(capability);
  core::JSONValue::Object out;
  out.set("id", info.id);
  out.set("presetId", info.presetId);
  out.set("name", info.name);
  out.set("status", std::string(rawText(info.status)));
  // Absent optionals are left out rather than written as null; serverInfoFromJSON reads both forms
  // as absent.
  if (info.error) out.set("error", *info.error);
  if (info.pid) out.set("pid", *info.pid);
  if (info.startedAt) out.set("startedAt", *info.startedAt);
  if (info.stoppedAt) out.set("stoppedAt", *info.stoppedAt);
  out.set("restartCount", info.restartCount);
  out.set("enabled", info.enabled);
  out.set("toolCount", info.toolCount);
  out.set("capabilities", core::JSONValue(std::move(capabilities)));
  return core::JSONValue(std::move(out));
}

// Reads back what toJSON writes and throws a DecodeError naming the member at fault. Members it
// does not know are ignored.
MCPServerInfo serverInfoFromJSON(const core::JSONValue& value) {
  using agent::DecodeError;
  using agent::DecodeErrorCode;
  constexpr const char* record = "MCPServerInfo";
  if (!value.isObject()) throw DecodeError(DecodeErrorCode::notAnObject, record, "", "MCPServerInfo is not an object");
  const auto required = [&](const char* key) -> const core::JSONValue& {
    const core::JSONValue* member = value.member(key);
    // An explicit null counts as missing, so the error is missingKey and not wrongType.
    if (!member || member->isNull())
      throw DecodeError(DecodeErrorCode::missingKey, record, key, std::string("MCPServerInfo lacks ") + key);
    return *member;
  };
  const auto wrong = [&](const char* key) {
    return DecodeError(DecodeErrorCode::wrongType, record, key, std::string("MCPServerInfo has a wrong ") + key);
  };
  const auto text = [&](const char* key) {
    const auto* s = required(key).stringValue();
    if (!s) throw wrong(key);
    return *s;
  };
  const auto integer = [&](const core::JSONValue& member, const char* key) {
    // JSON integers only: 0.5 is not a count.
    const auto n = member.intValue();
    const auto number = member.numberValue();
    if (!n || !number || static_cast<double>(*n) != *number) throw wrong(key);
    return *n;
  };
  const auto optionalInteger = [&](const char* key) -> std::optional<std::int64_t> {
    const core::JSONValue* member = value.member(key);
    if (!member || member->isNull()) return std::nullopt;
    return integer(*member, key);
  };
  MCPServerInfo info;
  info.id = text("id");
  info.presetId = text("presetId");
  info.name = text("name");
  const std::string status = text("status");
  if (status == "starting") info.status = MCPServerInfo::Status::starting;
  else if (status == "running") info.status = MCPServerInfo::Status::running;
  else if (status == "stopped") info.status = MCPServerInfo::Status::stopped;
  else if (status == "error") info.status = MCPServerInfo::Status::error;
  else throw DecodeError(DecodeErrorCode::invalidValue, record, "status", "MCPServerInfo has an unknown status");
  if (const core::JSONValue* error = value.member("error"); error && !error->isNull()) {
    if (!error->stringValue()) throw wrong("error");
    info.error = *error->stringValue();
  }
  if (const auto pid = optionalInteger("pid")) {
    // Checked before the narrowing cast, so 2147483648 is refused instead of turning into another
    // process id.
    if (*pid < INT32_MIN || *pid > INT32_MAX) throw wrong("pid");
    info.pid = static_cast<std::int32_t>(*pid);
  }
  info.startedAt = optionalInteger("startedAt");
  info.stoppedAt = optionalInteger("stoppedAt");
  info.restartCount = static_cast<int>(integer(required("restartCount"), "restartCount"));
  const auto enabled = required("enabled").boolValue();
  if (!enabled) throw wrong("enabled");
  info.enabled = *enabled;
  info.toolCount = static_cast<int>(integer(required("toolCount"), "toolCount"));
  const core::JSONValue& capabilities = required("capabilities");
  if (!capabilities.isArray()) throw wrong("capabilities");
  for (const auto& capability : capabilities.arrayValue() ? *capabilities.arrayValue() : core::JSONValue::Array{}) {
    if (!capability.stringValue()) throw wrong("capabilities");
    info.capabilities.push_back(*capability.stringValue());
  }
  return info;
}

// Gives the last characters of the trimmed text, counted as code points. For "  abcé\n" and 2 the
// trimmed text has five bytes; the first step goes back over both bytes of "é", the second over
// "c", and the result is "cé". Blank text gives an empty string, which callers use to leave out
// the extra line.
std::string stderrTail(std::string_view text, std::size_t characters) {
  constexpr std::string_view space = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(space) - first + 1);
  // Walk back over whole code points; a cut half sequence at the front of
  // the kept error output is skipped with it.
  std::size_t begin = text.size();
  for (std::size_t n = 0; n < characters && begin > 0; ++n) {
    --begin;
    while (begin > 0 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
  }
  return std::string(text.substr(begin));
}

void LocalMCPManager::Mailbox::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex);
    // A server that floods change notices must not grow the queue without
    // bound; a dropped refresh is repeated by the next notice.
    if (closed || tasks.size() >= kMaxQueuedTasks) return;
    tasks.push_back(std::move(task));
  }
  // Sent after the lock is released, so the woken worker does not run straight into a held mutex.
  changed.notify_one();
}

// tools calls shared_from_this, which throws unless a shared_ptr already owns the manager, so
// instances are made through here.
std::shared_ptr<LocalMCPManager> LocalMCPManager::create(std::map<std::string, std::string> baseEnvironment,
                                                         Seconds startupTimeout, const core::Clock& clock,
                                                         std::optional<ExecutableLocator> locator) {
  return std::shared_ptr<LocalMCPManager>(
      new LocalMCPManager(std::move(baseEnvironment), startupTimeout, clock, std::move(locator)));
}

LocalMCPManager::LocalMCPManager(std::map<std::string, std::string> baseEnvironment, Seconds startupTimeout,
                                 const core::Clock& clock, std::optional<ExecutableLocator> locator)
    : baseEnvironment_(inheritedEnvironment(baseEnvironment)),
      startupTimeout_(startupTimeout),
      clock_(clock),
      locator_(locator ? std::move(*locator) : ExecutableLocator(baseEnvironment, [&] {
        // Without HOME the per-user folders fall under a path that is not expected to exist,
        // instead of under the working directory. The locator gets the unfiltered environment, the
        // servers the filtered one.
        const auto home = baseEnvironment.find("HOME");
        return std::filesystem::path(home != baseEnvironment.end() ? home->second : "/nonexistent");
      }())) {
  // Started in the body, after the member initialisers have run, because the worker uses the
  // mailbox at once.
  worker_ = std::jthread([this](std::stop_token stop) { work(stop); });
}

// Removes secret-looking variables from what servers inherit. SSH_AUTH_SOCK stays whatever its
// name looks like, since it holds the path of a socket. Variables from a server's own config are
// added later, in startChecked, and do not pass this filter.
std::map<std::string, std::string> LocalMCPManager::inheritedEnvironment(std::map<std::string, std::string> environment) {
  std::erase_if(environment, [](const auto& variable) {
    return variable.first != "SSH_AUTH_SOCK" && core::isSecretName(variable.first);
  });
  return environment;
}

// The order matters because queued tasks hold a bare this. The servers are stopped first, then the
// mailbox is closed so that late callbacks post nothing more, and then the worker is joined while
// the members it uses still exist.
LocalMCPManager::~LocalMCPManager() {
  stopAll();
  {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->closed = true;
    mailbox_->tasks.clear();
  }
  worker_.request_stop();
  mailbox_->changed.notify_all();
  if (worker_.joinable()) worker_.join();
}

void LocalMCPManager::work(std::stop_token stop) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mailbox_->mutex);
      // Wakes for a task or for the stop request. After a stop, tasks still queued are left unrun.
      mailbox_->changed.wait(lock, stop, [&] { return !mailbox_->tasks.empty(); });
      if (stop.stop_requested()) return;
      task = std::move(mailbox_->tasks.front());
      mailbox_->tasks.pop_front();
    }
    // Runs without the mailbox lock, so callbacks can post in the meantime. A task has to keep its
    // exceptions to itself, because one that leaves the thread function ends the process.
    task();
  }
}

std::int64_t LocalMCPManager::nowMillis() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now().time_since_epoch()).count();
}

MCPServerInfo LocalMCPManager::start(const MCPStoredServer& stored, std::stop_token stop) {
  return startChecked(stored, {}, stop);
}

// beforeLaunch runs after the checks and preparations, just before launch. It is not called when
// the start is refused, the program is missing, or the server is found already running.
MCPServerInfo LocalMCPManager::startChecked(const MCPStoredServer& stored, const std::function<void()>& beforeLaunch,
                                            std::stop_token stop) {
  const MCPServerConfig& config = stored.config;
  MCPServerConfig::validateIdentifier(config.id, "Server-ID");
  const std::optional<MCPPreset> preset = MCPPreset::preset(config.presetId);
  if (!preset || !stored.isApproved()) throw MCPManagerError("De lokale MCP-server is niet goedgekeurd.");
  // The stored command, arguments and variables are held against the preset before anything is
  // created on disk or launched.
  MCPServerConfig::validate(config.command, config.args, config.env, *preset);
  const Entry entry{config.id, config.presetId, config.name, config.capabilities, stored.enabled};
  {
    // Starting a server that is already up returns its record instead of a second process. The
    // lock ends here, so launch repeats the test.
    std::lock_guard lock(mutex_);
    if (auto it = infos_.find(config.id); it != infos_.end() && running_.count(config.id) &&
                                          (it->second.status == MCPServerInfo::Status::starting ||
                                           it->second.status == MCPServerInfo::Status::running))
      return it->second;
  }
  const MCPRuntimeAvailability availability = runtimeAvailability(locator_, config.command);
  if (!availability.executable) {
    std::lock_guard lock(mutex_);
    MCPServerInfo record{entry.id, entry.presetId, entry.name, MCPServerInfo::Status::error, availability.message,
                         std::nullopt, std::nullopt, std::nullopt, 0, entry.enabled, 0, entry.capabilities};
    // The new record replaces the old one, but the counts carry over so that a failed start does
    // not reset them.
    if (auto it = infos_.find(entry.id); it != infos_.end()) {
      record.restartCount = it->second.restartCount;
      record.toolCount = it->second.toolCount;
    }
    infos_[entry.id] = record;
    throw MCPManagerError(*availability.message);
  }
  if (config.presetId == "memory")
    if (const auto file = config.env.find("MEMORY_FILE_PATH"); file != config.env.end()) {
      // Created folders are the user's alone: the knowledge graph is private.
      std::filesystem::path missing;
      // Walks up to the first folder that exists and leaves the topmost missing one in missing.
      // For "/home/u/a/b/m.json" with "/home/u" present, missing ends as "/home/u/a".
      for (std::filesystem::path folder = std::filesystem::path(file->second).parent_path();
           !folder.empty() && !std::filesystem::exists(folder); folder = folder.parent_path()) {
        missing = folder;
        if (folder == folder.parent_path()) break;
      }
      std::filesystem::create_directories(std::filesystem::path(file->second).parent_path());
      if (!missing.empty())
        for (auto folder = std::filesystem::path(file->second).parent_path();; folder = folder.parent_path()) {
          std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
          if (folder == missing || folder == folder.parent_path()) break;
        }
    }
  MCPStdioConnection::Launch launchRecord;
  launchRecord.executable = availability.executable->string();
  launchRecord.arguments = config.args;
  launchRecord.environment = baseEnvironment_;
  // The config's variables override inherited ones. PATH is set last and so replaces a PATH from
  // either source; it begins with the folder of the program that was found.
  for (const auto& [key, value] : config.env) launchRecord.environment[key] = value;
  launchRecord.environment["PATH"] = locator_.searchPath(availability.executable);
  if (beforeLaunch) beforeLaunch();
  return launch(entry, std::move(launchRecord), stop);
}

// Takes one server from registration to a recorded running state. A failed start is written to
// infos_ and thrown as MCPManagerError with the same text, while a failed tool listing leaves the
// server running without tools.
MCPServerInfo LocalMCPManager::launch(const Entry& entry, MCPStdioConnection::Launch launch, std::stop_token stop) {
  auto connection = std::make_shared<MCPStdioConnection>(std::move(launch));
  auto runningEntry = std::make_shared<Running>();
  runningEntry->connection = connection;
  MCPServerInfo record;
  {
    std::lock_guard lock(mutex_);
    // Tested again because another start of the same id may have registered since startChecked
    // looked. The test and the registration below share one lock, so just one of two racing starts
    // goes on; the other drops its unstarted connection.
    if (auto it = infos_.find(entry.id); it != infos_.end() && running_.count(entry.id) &&
                                         (it->second.status == MCPServerInfo::Status::starting ||
                                          it->second.status == MCPServerInfo::Status::running))
      return it->second;
    record.id = entry.id;
    record.presetId = entry.presetId;
    record.name = entry.name;
    record.status = MCPServerInfo::Status::starting;
    record.enabled = entry.enabled;
    record.capabilities = entry.capabilities;
    if (auto it = infos_.find(entry.id); it != infos_.end()) {
      record.restartCount = it->second.restartCount;
      record.toolCount = it->second.toolCount;
    }
    infos_[entry.id] = record;
    // Registered before the process starts, so that stop can find the connection during a slow
    // start.
    running_[entry.id] = runningEntry;
  }

  const std::string id = entry.id;
  // Identifies this particular start to handleExit. A strong pointer in the handler would form a
  // cycle, because Running owns the connection that holds the handler.
  const std::weak_ptr<Running> thisStart = runningEntry;
  std::weak_ptr<Mailbox> mailbox = mailbox_;
  // The handler merely posts. If the mailbox is gone or closed nothing is queued, so this is not
  // used after the manager has ended.
  connection->setExitHandler([this, mailbox, id, thisStart](int code) {
    if (auto box = mailbox.lock()) box->post([this, id, thisStart, code] { handleExit(id, thisStart, code); });
  });
  // Posted as well, because refreshTools makes a blocking request on this same connection and
  // should not do so inside its callback. It takes just the id, so the refresh goes to whichever
  // start is current when the task runs.
  connection->setNotificationHandler([this, mailbox, id](const std::string& method, const std::optional<OrderedJSON>&) {
    if (method != "notifications/tools/list_changed") return;
    if (auto box = mailbox.lock()) box->post([this, id] { refreshTools(id); });
  });

  try {
    connection->start(startupTimeout_, stop);
  } catch (const std::exception& failure) {
    // The process is ended before its error output is read, so that its last lines can be part of
    // the message.
    connection->stop(Seconds(kFailedStartGrace));
    std::string text = failure.what();
    if (const std::string tail = stderrTail(connection->stderrText(), kStderrTailCharacters); !tail.empty())
      text += "\n" + tail;
    {
      std::lock_guard lock(mutex_);
      // Removes this start's own entry and not one that a later start has put under the same id.
      if (auto it = running_.find(id); it != running_.end() && it->second == runningEntry) running_.erase(it);
      record.status = MCPServerInfo::Status::error;
      record.error = text;
      record.pid.reset();
      infos_[id] = record;
    }
    throw MCPManagerError(text);
  }

  std::vector<MCPToolInfo> tools;
  std::vector<std::string> refused;
  try {
    tools = connection->listTools(Seconds(kToolListTimeout), stop, &refused);
  } catch (const std::exception& failure) {
    // A server that cannot list its tools still runs; it offers none, and
    // its record says why.
    refused = {std::string("Its tools could not be listed: ") + failure.what()};
  }
  std::optional<std::string> note = keepOfferable(tools, std::move(refused));
  std::lock_guard lock(mutex_);
  runningEntry->tools = tools;
  runningEntry->note = note;
  const std::optional<int> pid = connection->runningPID();
  record.status = MCPServerInfo::Status::running;
  // A running record can carry an error text: it holds the note about tools left out. The status,
  // not this member, tells whether the server works.
  record.error = note;
  record.pid = (pid && *pid > 0) ? std::optional<std::int32_t>(*pid) : std::nullopt;
  record.startedAt = nowMillis();
  record.toolCount = static_cast<int>(tools.size());
  // A stop or an exit during the listing has already recorded the end.
  if (auto it = running_.find(id); it != running_.end() && it->second == runningEntry) infos_[id] = record;
  return record;
}

void LocalMCPManager::stop(const std::string& id) {
  std::shared_ptr<Running> entry;
  {
    std::lock_guard lock(mutex_);
    if (auto it = running_.find(id); it != running_.end()) {
      // Taken out of the map before the process ends, so handleExit finds nothing registered and
      // does not report the requested stop as an exit with a code.
      entry = std::move(it->second);
      running_.erase(it);
    }
  }
  // Outside the lock, because ending a process can take up to the grace period and other servers
  // must stay reachable.
  if (entry) entry->connection->stop(Seconds(kStopGrace));
  std::lock_guard lock(mutex_);
  // Applies without a running process too: a server whose start failed becomes stopped and keeps
  // its error text. An unknown id is passed over.
  if (auto it = infos_.find(id); it != infos_.end()) {
    it->second.status = MCPServerInfo::Status::stopped;
    it->second.pid.reset();
    it->second.stoppedAt = nowMillis();
  }
}

void LocalMCPManager::stopAll() {
  std::vector<std::string> ids;
  {
    std::lock_guard lock(mutex_);
    // The ids are copied first because stop locks mutex_ itself and erases from running_, which
    // would upset this loop.
    for (const auto& [id, entry] : running_) ids.push_back(id);
  }
  for (const auto& id : ids) {
    // One server that fails to stop must not keep the others running or let an exception out of
    // the destructor.
    try {
      stop(id);
    } catch (const std::exception&) {
    }
  }
}

void LocalMCPManager::handleExit(const std::string& id, const std::weak_ptr<Running>& launch, int code) {
  // Declared before the lock so that it is destroyed after it. If this is the last reference, the
  // connection is torn down with mutex_ already free.
  std::shared_ptr<Running> ended;
  std::lock_guard lock(mutex_);
  auto it = running_.find(id);
  // A process stopped before a restart may report its end after the new one
  // started; only the current start's end counts.
  if (it == running_.end() || it->second != launch.lock()) return;
  ended = std::move(it->second);
  running_.erase(it);
  auto info = infos_.find(id);
  // A record already in error keeps its message, which tells more than the exit that followed.
  if (info == infos_.end() || info->second.status == MCPServerInfo::Status::error) return;
  info->second.status = MCPServerInfo::Status::stopped;
  info->second.pid.reset();
  info->second.stoppedAt = nowMillis();
  // An exit with code 0 adds no error. Code 1 with "boom" on the error output gives "MCP server
  // stopped with code 1", followed by "boom" on the next line.
  if (code != 0) {
    std::string text = "MCP server stopped with code " + std::to_string(code);
    if (const std::string tail = stderrTail(ended->connection->stderrText(), kStderrTailCharacters); !tail.empty())
      text += "\n" + tail;
    info->second.error = text;
  }
}

void LocalMCPManager::refreshTools(const std::string& id) {
  std::shared_ptr<Running> entry;
  {
    std::lock_guard lock(mutex_);
    // The shared copy keeps the connection alive while it is listed without the lock, even if the
    // server is stopped meanwhile.
    if (auto it = running_.find(id); it != running_.end()) entry = it->second;
  }
  if (!entry) return;
  std::vector<MCPToolInfo> tools;
  std::vector<std::string> refused;
  try {
    tools = entry->connection->listTools(Seconds(kToolListTimeout), {}, &refused);
  } catch (const std::exception&) {
    // A failed refresh keeps the earlier list and note; the tools already offered stay as they
    // are.
    return;
  }
  std::optional<std::string> note = keepOfferable(tools, std::move(refused));
  std::lock_guard lock(mutex_);
  entry->tools = std::move(tools);
  entry->note = note;
  if (auto it = infos_.find(id); it != infos_.end()) {
    it->second.toolCount = static_cast<int>(entry->tools.size());
    // A server that ended during the listing keeps the text its exit recorded.
    if (it->second.status == MCPServerInfo::Status::running) it->second.error = note;
  }
}

std::optional<MCPServerInfo> LocalMCPManager::info(const std::string& id) const {
  std::lock_guard lock(mutex_);
  if (auto it = infos_.find(id); it != infos_.end()) return it->second;
  return std::nullopt;
}

std::vector<MCPServerInfo> LocalMCPManager::infos() const {
  std::lock_guard lock(mutex_);
  std::vector<MCPServerInfo> out;
  for (const auto& [id, info] : infos_) out.push_back(info);
  return out;
}

std::shared_ptr<const LocalMCPManager::Running> LocalMCPManager::running(const std::string& id) const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can read the tool list without the lock while refreshTools
  // replaces the original. The connection inside it is shared, not copied.
  if (auto it = running_.find(id); it != running_.end()) return std::make_shared<const Running>(*it->second);
  return nullptr;
}

// Works in three steps: it collects the listings under the lock, builds the wrappers without it,
// and locks again to record what was left out. The servers' order decides who gets places once the
// limit is reached.
std::vector<std::shared_ptr<agent::AgentTool>> LocalMCPManager::tools(const std::vector<std::string>& serverIDs) {
  std::vector<std::pair<std::string, MCPToolInfo>> listed;
  {
    std::lock_guard lock(mutex_);
    std::set<std::string> seen;
    for (const auto& id : serverIDs) {
      // An id given twice would otherwise offer its tools twice and use up places.
      if (!seen.insert(id).second) continue;
      // The desktop-commander preset duplicates the file and command tools
      // the run already has under its own approvals; it is never offered.
      if (auto info = infos_.find(id); info != infos_.end() && info->second.presetId == kDesktopCommanderPreset) continue;
      if (auto it = running_.find(id); it != running_.end())
        for (const auto& tool : it->second->tools) listed.emplace_back(id, tool);
    }
  }
  std::vector<std::shared_ptr<agent::AgentTool>> out;
  std::set<std::string> taken;
  std::map<std::string, std::size_t> leftOut;
  for (auto& [id, tool] : listed) {
    // Counting goes on after the limit, so every server that lost tools gets its own number. If
    // the first server fills the limit, the whole listing of the second is counted here.
    if (out.size() >= kMaxOfferedTools) {
      ++leftOut[id];
      continue;
    }
    // The same set goes into each call, so names are kept apart across servers and not just within
    // one. Server id and original name together identify the tool, even when two servers use the
    // same tool name.
    std::string name = uniqueToolName(agentToolName(id, tool.name), id + "\n" + tool.name, taken);
    out.push_back(std::make_shared<ManagedMCPTool>(id, std::move(tool), shared_from_this(), std::move(name)));
  }
  std::lock_guard lock(mutex_);
  for (const auto& id : serverIDs) {
    auto info = infos_.find(id);
    auto running = running_.find(id);
    // The server may have ended while the lock was free; the text its exit left must not be
    // overwritten.
    if (info == infos_.end() || running == running_.end() || info->second.status != MCPServerInfo::Status::running)
      continue;
    std::optional<std::string> crowded;
    if (const auto it = leftOut.find(id); it != leftOut.end())
      crowded = std::to_string(it->second) + " of the server's tools were not offered: the agent takes at most " +
                std::to_string(kMaxOfferedTools) + " MCP tools at once.";
    // Rebuilt from the stored note rather than added to the old text, so repeated calls do not
    // pile up remarks and the one about the limit disappears when there is room again.
    info->second.error = joinedNotes(running->second->note, crowded);
  }
  return out;
}

std::shared_ptr<MCPStdioConnection> LocalMCPManager::toolConnection(const std::string& serverID,
                                                                    const std::string& name) const {
  std::shared_ptr<MCPStdioConnection> connection;
  {
    std::lock_guard lock(mutex_);
    if (auto it = running_.find(serverID); it != running_.end()) connection = it->second->connection;
  }
  if (!connection) throw MCPManagerError("Server '" + serverID + "' not found");
  // The same limit as in keepOfferable, so a tool that was offered passes it.
  if (utf16Length(name) > kMaxToolNameUnits) throw MCPManagerError("Ongeldige MCP-toolnaam.");
  return connection;
}

// A missing server or an over-long name throws MCPManagerError, because that check stands outside
// the try. Once the call is under way, cancellation is thrown and other failures come back as an
// unsuccessful result with their text.
MCPToolCallResult LocalMCPManager::callTool(const std::string& serverID, const std::string& name,
                                            const core::JSONValue& arguments, Seconds timeout, std::stop_token stop) {
  // The connection is kept for the whole call, even if the server is
  // stopped meanwhile: its pending request then fails with the exit.
  const std::shared_ptr<MCPStdioConnection> connection = toolConnection(serverID, name);
  try {
    return MCPToolCallResult{true, connection->callTool(name, arguments, timeout, stop), std::nullopt};
  } catch (const core::CancelledError&) {
    throw core::CancelledError();
  } catch (const std::exception& failure) {
    // Stopping the caller can surface as some other error from the connection; it is still
    // reported as a cancellation.
    if (stop.stop_requested()) throw core::CancelledError();
    return MCPToolCallResult{false, std::nullopt, std::string(failure.what())};
  }
}

}  // namespace corvane::integrations
