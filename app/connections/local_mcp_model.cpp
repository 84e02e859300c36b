/*
 * Runs the operations on local MCP servers away from the GUI thread and publishes their outcome to
 * the settings views. Each operation starts a worker through run, calls the manager there, and
 * hands its result to onGui, whose callback updates the server list, busy ids and notice. An
 * install has two such rounds: the first builds the configuration and checks its approval, the
 * second stores and starts it, with the user's answer in between when needed. The model's changing
 * state belongs to the GUI thread; workers use only the manager getter and values they captured.
 */
#include "connections/local_mcp_model.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <cctype>

#include "corvane/integrations/mcp/mcp_presets.h"
#include "ui/gui_tasks.h"

namespace corvane::connections {

namespace {

// The failure text of an operation: the manager's message, else what the
// error says.
std::string failureText(const std::exception& error) {
  if (const auto* manager = dynamic_cast<const integrations::MCPManagerError*>(&error)) return manager->message();
  return error.what();
}

// Carries both the raw status, for the view to compare, and the finished status line, for it to
// show. A missing error becomes an empty string.
QVariantMap serverMap(const integrations::MCPServerInfo& server, const TextFunction& text) {
  QVariantMap map;
  map["id"] = QString::fromStdString(server.id);
  map["presetId"] = QString::fromStdString(server.presetId);
  map["name"] = QString::fromStdString(server.name);
  map["status"] = QString::fromStdString(std::string(integrations::rawText(server.status)));
  map["statusLine"] = QString::fromStdString(serverStatusLine(server, text));
  map["error"] = server.error ? QString::fromStdString(*server.error) : QString();
  map["toolCount"] = server.toolCount;
  map["running"] = server.status == integrations::MCPServerInfo::Status::running;
  return map;
}

}  // namespace

LocalMCPModel::LocalMCPModel(Manager manager, TextFunction text, QObject* parent)
    : QObject(parent), manager_(std::move(manager)), text_(std::move(text)) {}

LocalMCPModel::~LocalMCPModel() {
  // All workers are asked to stop before the first join, so they can wind down at the same time.
  // The joins must finish while the members that the jobs reach through `this` still exist.
  for (std::jthread& worker : work_) worker.request_stop();
  work_.clear();  // joins
}

QVariantList LocalMCPModel::serverList() const {
  QVariantList list;
  for (const auto& server : servers_) list.append(serverMap(server, text_));
  return list;
}

QStringList LocalMCPModel::busyList() const {
  QStringList list;
  for (const std::string& id : busy_) list.append(QString::fromStdString(id));
  return list;
}

QVariantMap LocalMCPModel::approval() const {
  if (!approval_) return {};
  return {{"title", QString::fromStdString(text_("ELECTRON.MCP_APPROVAL_TITLE", {}))},
          {"text", QString::fromStdString(approvalText(approval_->config, text_))},
          {"cancel", QString::fromStdString(text_("ELECTRON.MCP_CANCEL", {}))},
          {"approve", QString::fromStdString(text_("ELECTRON.MCP_APPROVE_START", {}))},
          {"name", QString::fromStdString(approval_->config.name)}};
}

QVariantList LocalMCPModel::presetList() const {
  QVariantList list;
  for (const char* name : kStorePresetIDs) {
    const std::string id(name);
    const auto preset = integrations::MCPPreset::preset(id);
    QStringList fields;
    QStringList required;
    // An id without a known preset is still listed, under its id as name and without fields.
    if (preset) {
      for (const std::string& field : preset->configurableFields()) fields.append(QString::fromStdString(field));
      for (const std::string& field : preset->requiredFields) required.append(QString::fromStdString(field));
    }
    std::string keyPart = id;
    // Makes the id fit the style of catalogue keys: "nextcloud" becomes "NEXTCLOUD", and a dash
    // would become an underscore. The cast to unsigned char is needed because toupper is undefined
    // for negative values.
    for (char& c : keyPart) c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string description = id == "nextcloud" ? text_("LOCAL.MCP.SUITES.NEXTCLOUD.DESCRIPTION", {})
                                    : id == "puppeteer" ? text_("LOCAL.MCP.SUITES.PUPPETEER.DESCRIPTION", {})
                                    : id == "memory"    ? text_("LOCAL.MCP.SUITES.MEMORY.DESCRIPTION", {})
                                                        : std::string();
    list.append(QVariantMap{{"id", QString::fromStdString(id)},
                            {"name", QString::fromStdString(preset ? preset->name : id)},
                            {"description", QString::fromStdString(description)},
                            {"keyPart", QString::fromStdString(keyPart)},
                            {"fields", fields},
                            {"requiredFields", required}});
  }
  return list;
}

// Call on the GUI thread, since `running_` has no lock. Each job must call onGui exactly once, or
// the count no longer matches the work under way.
void LocalMCPModel::run(std::function<void(std::stop_token)> job) {
  ++running_;
  work_.emplace_back([job = std::move(job)](std::stop_token stop) { job(stop); });
}

void LocalMCPModel::onGui(std::function<void()> landed) {
  app::postQueued(this, [this, landed = std::move(landed)] {
    // Lowered before `landed` runs. When that starts a follow-up job the count goes 1, 0, 1 within
    // this one callback, so waitForWork does not see the 0.
    --running_;
    landed();
  });
}

// Called on workers. A missing manager or a failed read gives an empty list, so a notice about the
// operation itself can still be delivered.
std::vector<integrations::MCPServerInfo> LocalMCPModel::readList() const {
  try {
    if (auto manager = manager_()) return manager->list();
  } catch (const std::exception&) {
  }
  return {};
}

void LocalMCPModel::refresh() {
  run([this](std::stop_token) {
    auto list = readList();
    onGui([this, list = std::move(list)]() mutable { setServers(std::move(list)); });
  });
}

void LocalMCPModel::install(const QString& presetID, const QVariantMap& values) {
  std::map<std::string, std::string> fields;
  for (auto it = values.begin(); it != values.end(); ++it)
    fields[it.key().toStdString()] = it.value().toString().trimmed().toStdString();
  install(presetID.toStdString(), std::move(fields));
}

// Only prepares the install: nothing is stored or started before the configuration counts as
// approved. `done` is called once the install succeeds, fails or is refused.
void LocalMCPModel::install(const std::string& presetID, std::map<std::string, std::string> values,
                            std::function<void(bool)> done) {
  setBusy(presetID, true);
  const auto preset = integrations::MCPPreset::preset(presetID);
  const std::string name = preset ? preset->name : presetID;
  run([this, presetID, name, values = std::move(values), done = std::move(done)](std::stop_token) {
    std::optional<integrations::MCPServerConfig> config;
    bool approved = false;
    std::string failure;
    try {
      auto manager = manager_();
      if (!manager) throw integrations::MCPManagerError("De lokale MCP-servers zijn niet beschikbaar.");
      config = manager->configuration(presetID, values);
      approved = manager->isApproved(*config);
    } catch (const std::exception& error) {
      failure = failureText(error);
      // An empty `config` is the sign of failure for the callback, also when the configuration was
      // built but the approval check threw.
      config.reset();
    }
    std::vector<integrations::MCPServerInfo> list;
    if (!config) list = readList();
    onGui([this, presetID, name, done, config = std::move(config), approved, failure, list = std::move(list)] {
      if (!config) {
        finishInstall(presetID, false, failure, name, done, list);
        return;
      }
      PendingApproval pending{*config, name, done};
      if (approved) {
        approveAndStart(std::move(pending));
        return;
      }
      // A second install waiting for its answer replaces nothing: the
      // earlier one is refused first.
      if (approval_) answerApproval(false);
      approval_ = std::move(pending);
      Q_EMIT approvalChanged();
    });
  });
}

void LocalMCPModel::answerApproval(bool approve) {
  if (!approval_) return;
  // Taken out and cleared before any signal or callback, so code that reacts by calling
  // answerApproval again finds nothing waiting. Moving from the value alone would leave the
  // optional filled.
  PendingApproval pending = std::move(*approval_);
  approval_.reset();
  Q_EMIT approvalChanged();
  if (approve) {
    approveAndStart(std::move(pending));
    return;
  }
  report("ELECTRON.MCP_NOT_APPROVED");
  // A refusal starts no job and so does not reach finishInstall; the busy mark and `done` are
  // settled here.
  setBusy(pending.config.presetId, false);
  if (pending.done) pending.done(false);
}

void LocalMCPModel::approveAndStart(PendingApproval pending) {
  run([this, pending = std::move(pending)](std::stop_token stop) {
    std::string failure;
    bool ok = false;
    try {
      auto manager = manager_();
      if (!manager) throw integrations::MCPManagerError("De lokale MCP-servers zijn niet beschikbaar.");
      // The approval is stored again, also for a configuration approved before.
      manager->install(pending.config, pending.config.approvalFingerprint(), stop);
      ok = true;
    } catch (const std::exception& error) {
      failure = failureText(error);
    }
    // Read after a failure too, because the attempt may have changed what the manager lists.
    auto list = readList();
    onGui([this, pending, ok, failure, list = std::move(list)] {
      finishInstall(pending.config.presetId, ok, failure, pending.displayName, pending.done, list);
    });
  });
}

void LocalMCPModel::finishInstall(const std::string& presetID, bool ok, const std::string& failure,
                                  const std::string& name, const std::function<void(bool)>& done,
                                  std::vector<integrations::MCPServerInfo> list) {
  // The list is updated first, so a view reacting to the notice, the busy change or `done` already
  // sees the new servers.
  setServers(std::move(list));
  if (ok)
    report("LOCAL.MCP.SERVER_STARTED");
  else
    report("LOCAL.MCP.SERVER_START_FAILED", {{"error", name + ": " + failure}});
  setBusy(presetID, false);
  if (done) done(ok);
}

void LocalMCPModel::setRunning(const QString& qid, bool on) {
  const std::string id = qid.toStdString();
  setBusy(id, true);
  run([this, id, on](std::stop_token stop) {
    // Optional rather than a plain string: an error without text is still a failure, and the
    // callback tests for presence, not for content.
    std::optional<std::string> failure;
    try {
      auto manager = manager_();
      if (!manager) throw integrations::MCPManagerError("De lokale MCP-servers zijn niet beschikbaar.");
      if (on)
        (void)manager->start(id, true, stop);
      else
        manager->stop(id, true);
      // A start the manager recorded as failed did not start.
      if (on) {
        // start can return normally although the server ended in the error state, so the recorded
        // status is checked as well.
        const auto info = manager->info(id);
        if (info && info->status == integrations::MCPServerInfo::Status::error)
          failure = info->error.value_or(std::string());
      }
    } catch (const std::exception& error) {
      failure = failureText(error);
    }
    auto list = readList();
    onGui([this, id, on, failure, list = std::move(list)]() mutable {
      if (on)
        failure ? report("LOCAL.MCP.SERVER_START_FAILED", {{"error", *failure}}) : report("LOCAL.MCP.SERVER_STARTED");
      else
        failure ? report("LOCAL.MCP.SERVER_STOP_FAILED", {{"error", *failure}}) : report("LOCAL.MCP.SERVER_STOPPED");
      setServers(std::move(list));
      setBusy(id, false);
    });
  });
}

void LocalMCPModel::remove(const QString& qid) {
  const std::string id = qid.toStdString();
  run([this, id](std::stop_token) {
    // Stays empty when the removal throws; the callback then reports the failure and leaves the
    // shown list as it was.
    std::optional<std::vector<integrations::MCPServerInfo>> list;
    std::string failure;
    try {
      auto manager = manager_();
      if (!manager) throw integrations::MCPManagerError("De lokale MCP-servers zijn niet beschikbaar.");
      list = manager->remove(id);
    } catch (const std::exception& error) {
      failure = failureText(error);
    }
    onGui([this, list = std::move(list), failure]() mutable {
      if (!list) {
        report("LOCAL.MCP.SERVER_DELETE_FAILED", {{"error", failure}});
        return;
      }
      setServers(std::move(*list));
      report("LOCAL.MCP.SERVER_DELETED");
    });
  });
}

// The set holds preset ids during installs and server ids during starts and stops. The signal goes
// out only on a real change, so marking an id twice notifies once.
void LocalMCPModel::setBusy(const std::string& id, bool on) {
  const bool changed = on ? busy_.insert(id).second : busy_.erase(id) > 0;
  if (changed) Q_EMIT busyChanged();
}

void LocalMCPModel::setServers(std::vector<integrations::MCPServerInfo> servers) {
  // An unchanged list emits nothing, which spares the views a rebuild after a refresh that found
  // no news.
  if (servers == servers_) return;
  servers_ = std::move(servers);
  Q_EMIT serversChanged();
}

void LocalMCPModel::report(const std::string& key, const foundation::TextParams& params) {
  if (report_) report_(QString::fromStdString(text_(key, params)));
}

void LocalMCPModel::waitForWork() {
  // Must run on the GUI thread: the count falls only in queued callbacks, which processEvents
  // delivers here. An install waiting for the user's answer has no job running and does not hold
  // up the loop.
  while (running_ > 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

}  // namespace corvane::connections
