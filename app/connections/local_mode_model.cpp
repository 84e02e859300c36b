/*
 * Reads and changes the settings of a tab through the services handed to the constructor; a getter
 * whose service is absent falls back to an empty or default value. Setters pass the change to the
 * runtime host's store, the workspace or the preferences, and a change signal then makes the bound
 * properties read their values again. The check of the model server runs on a worker thread and
 * posts its result back, where the status, the model list and the count of running checks are
 * updated together. After a folder change the runtime's roots are reloaded before the workspace is
 * told, so both work from the same list.
 */
#include "connections/local_mode_model.h"

#include <algorithm>

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThread>
#include <QVariantMap>

#include "composer/composer_preferences.h"
#include "corvane/foundation/settings_store.h"
#include "host/runtime_host.h"
#include "ui/background_jobs.h"
#include "ui/interface_locale.h"
#include "workspace/workspace_model.h"

namespace corvane::connections {

LocalModeModel::LocalModeModel(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
  if (services_.runtime) {
    // Both signals end in foldersChanged because the folder rows carry the default marker and the
    // command folder can fall back to the default root.
    connect(services_.runtime, &app::RuntimeHost::allowedRootsChanged, this, &LocalModeModel::foldersChanged);
    connect(services_.runtime, &app::RuntimeHost::defaultRootChanged, this, &LocalModeModel::foldersChanged);
  }
  // Connects to a workspace that already exists at construction, so the owner need not announce it
  // separately.
  workspaceReplaced();
}

LocalModeModel::~LocalModeModel() {
  // All workers are asked to stop before the first join. Clearing the vector joins them one by
  // one, so asking only then would make the waits add up.
  for (std::jthread& worker : work_) worker.request_stop();
  work_.clear();
}

workspace::WorkspaceModel* LocalModeModel::workspaceModel() const {
  return services_.workspace ? services_.workspace() : nullptr;
}

void LocalModeModel::workspaceReplaced() {
  // Drops the connections made for the previous workspace; without this, a second call with the
  // same workspace would deliver each change twice.
  for (const auto& connection : workspaceConnections_) disconnect(connection);
  workspaceConnections_.clear();
  if (workspace::WorkspaceModel* workspace = workspaceModel()) {
    workspaceConnections_.push_back(connect(workspace, &workspace::WorkspaceModel::offlineModeChanged, this,
                                            &LocalModeModel::workspaceChanged));
    workspaceConnections_.push_back(connect(workspace, &workspace::WorkspaceModel::offlineModeAllowedChanged, this,
                                            &LocalModeModel::workspaceChanged));
  }
  // Sent even when there is no workspace, since the offline properties then change as well.
  Q_EMIT workspaceChanged();
}

std::string LocalModeModel::text(std::string_view key, const foundation::TextParams& params) const {
  // Without a text service the key itself is shown.
  return services_.text ? services_.text(key, params) : std::string(key);
}

void LocalModeModel::notice(const std::string& message) const {
  if (services_.notice) services_.notice(QString::fromStdString(message));
}

// ---- Offline mode -------------------------------------------------------

bool LocalModeModel::offlineMode() const {
  workspace::WorkspaceModel* workspace = workspaceModel();
  return workspace && workspace->offlineMode();
}

bool LocalModeModel::offlineToggleEnabled() const {
  workspace::WorkspaceModel* workspace = workspaceModel();
  if (!workspace) return false;
  // Offline mode that is on can always be switched off.
  if (workspace->offlineMode()) return true;
  // A volatile runtime blocks switching on whatever the workspace allows; otherwise the
  // workspace's permission decides.
  const bool isVolatile = services_.runtime && services_.runtime->isVolatile();
  return !offlineBlockedKey(isVolatile, workspace->offlineModeAllowed());
}

QString LocalModeModel::offlineHint() const {
  workspace::WorkspaceModel* workspace = workspaceModel();
  const bool isVolatile = services_.runtime && services_.runtime->isVolatile();
  // Without a workspace the permission counts as given, so only a volatile runtime can be named as
  // the reason. With neither obstacle the general hint is shown.
  const auto reason = offlineBlockedKey(isVolatile, workspace ? workspace->offlineModeAllowed() : true);
  return QString::fromStdString(text(reason ? *reason : "NATIVE.OFFLINE_TOGGLE_HINT"));
}

QString LocalModeModel::offlineFooter() const {
  const bool isVolatile = services_.runtime && services_.runtime->isVolatile();
  return QString::fromStdString(text(isVolatile ? "OFFLINE_MODE.NOT_ENCRYPTED" : "NATIVE.OFFLINE_TOGGLE_HINT"));
}

void LocalModeModel::setOfflineMode(bool on) {
  workspace::WorkspaceModel* workspace = workspaceModel();
  if (!workspace || workspace->offlineMode() == on) return;
  // Only switching on is checked here; switching off passes even when offline mode is no longer
  // allowed.
  if (on && !offlineToggleEnabled()) return;
  workspace->setOfflineMode(on);
}

// ---- The local model server ----------------------------------------------

QString LocalModeModel::ollamaState() const {
  if (!ollama_) return QStringLiteral("unchecked");
  return ollama_->connected ? QStringLiteral("connected") : QStringLiteral("disconnected");
}

QString LocalModeModel::ollamaText() const {
  if (!ollama_) return {};
  if (!ollama_->connected) return QString::fromStdString(text("LOCAL.OLLAMA.DISCONNECTED"));
  std::string line = text("LOCAL.OLLAMA.CONNECTED");
  // The version is optional: "0.9.0" gives a line ending in " (v0.9.0)", and none leaves the plain
  // text.
  if (ollama_->version) line += " (v" + *ollama_->version + ")";
  return QString::fromStdString(line);
}

QVariantList LocalModeModel::ollamaModels() const {
  QVariantList list;
  // No check yet and an unreachable server both give an empty list; ollamaState() tells them
  // apart.
  if (!ollama_ || !ollama_->connected) return list;
  const QLocale locale = app::interfaceLocale();
  for (const agent::OllamaModelInfo& model : models_) {
    list.append(QVariantMap{
        {"name", QString::fromStdString(model.name)},
        {"capabilities", QString::fromStdString(modelCapabilityLine(model))},
        {"size", model.size ? locale.formattedDataSize(*model.size, 1, QLocale::DataSizeSIFormat) : QString()}});
  }
  return list;
}

// Starts one check on its own thread. Checks may overlap, so pending_ counts them and checking_
// stays true until the last result is in: with two running, the first result lowers the count to 1
// and the second to 0.
void LocalModeModel::checkOllama(bool manual) {
  if (!services_.runtime) return;
  checking_ = true;
  ++pending_;
  Q_EMIT ollamaChanged();
  agent::OllamaClient* client = &services_.runtime->ollama();
  QPointer<LocalModeModel> self(this);
  // The worker uses only its captured values and leaves the members to the posted function, so
  // they need no lock.
  work_.emplace_back([self, client, manual](std::stop_token stop) {
    agent::OllamaStatus status = client->status(stop);
    std::vector<agent::OllamaModelInfo> models;
    if (status.connected) {
      try {
        models = client->listModels(stop);
      } catch (const std::exception&) {
        models.clear();  // the server answered: connected, without models
      }
    }
    app::postGuarded(self, [status = std::move(status), models = std::move(models), manual](LocalModeModel& m) mutable {
      --m.pending_;
      m.ollama_ = std::move(status);
      m.models_ = std::move(models);
      // The workspace refreshes its models after a failed check too, not just after a successful
      // one.
      if (workspace::WorkspaceModel* workspace = m.workspaceModel()) workspace->refreshLocalModels();
      // An automatic check that fails stays silent and shows only in the status line.
      if (manual && !m.ollama_->connected)
        m.notice(m.ollama_->error ? m.text("LOCAL.OLLAMA.CONNECTION_FAILED", {{"error", *m.ollama_->error}})
                                  : m.text("LOCAL.OLLAMA.DISCONNECTED"));
      m.checking_ = m.pending_ > 0;
      Q_EMIT m.ollamaChanged();
    });
  });
}

void LocalModeModel::openDownloadPage() {
  if (services_.openURL) services_.openURL(kDownloadAddress);
}

// ---- Follow-up behaviour ---------------------------------------------------

QString LocalModeModel::followUp() const {
  if (!services_.preferences) return QStringLiteral("steer");
  // Every stored behaviour other than queue reads as "steer", which is also the answer without
  // preferences.
  return composer::ComposerPreferences(*services_.preferences).followUpBehavior() == composer::FollowUpBehavior::queue
             ? QStringLiteral("queue")
             : QStringLiteral("steer");
}

void LocalModeModel::setFollowUp(const QString& behavior) {
  // Any other word is dropped, so this setter stores only the two values followUp() can return.
  if (!services_.preferences || (behavior != "steer" && behavior != "queue")) return;
  services_.preferences->set(std::string(composer::ComposerPreferences::kFollowUpKey),
                             core::JSONValue(behavior.toStdString()));
  Q_EMIT followUpChanged();
}

// ---- Approved folders ------------------------------------------------------

QVariantList LocalModeModel::folders() const {
  QVariantList list;
  if (!services_.runtime || !services_.runtime->isOpen()) return list;
  // The default root is optional. When there is none, no row is marked as default.
  const auto& defaultRoot = services_.runtime->defaultRoot();
  for (const std::string& path : services_.runtime->allowedRoots()) {
    list.append(QVariantMap{{"path", QString::fromStdString(path)},
                            {"name", QString::fromStdString(folderDisplayName(path))},
                            {"isDefault", defaultRoot && *defaultRoot == path}});
  }
  return list;
}

QString LocalModeModel::folderName(const QString& path) const {
  return QString::fromStdString(folderDisplayName(path.toStdString()));
}

void LocalModeModel::reloadRoots() {
  if (services_.runtime) services_.runtime->reloadRoots();
  // The window's workspace keeps its own copy of the folders: it reads them
  // again, and its place stays where it was.
  if (workspace::WorkspaceModel* workspace = workspaceModel()) {
    // A copy taken before defaultFolderChosen(), so that the earlier place can be put back
    // afterwards.
    const workspace::ChatPlace place = workspace->place();
    workspace->defaultFolderChosen();
    if (!(place == workspace::ChatPlace::defaultFolder())) workspace->setPlace(place);
  }
}

void LocalModeModel::addFolder() {
  if (!services_.chooseFolder) return;
  // The picker may answer after this model is gone; the QPointer is then null and the answer is
  // dropped.
  services_.chooseFolder([self = QPointer<LocalModeModel>(this)](const std::optional<std::string>& folder) {
    // A cancelled picker changes nothing and says nothing.
    if (self && folder) self->approveFolder(*folder);
  });
}

void LocalModeModel::approveFolder(const std::string& path) {
  if (!services_.runtime) return;
  try {
    (void)services_.runtime->store().approveRoot(path);
  } catch (const std::exception& error) {
    // A refused folder leaves the roots as they were, and the store's own message becomes the
    // notice.
    notice(error.what());
    return;
  }
  reloadRoots();
  notice(text("LOCAL.FILE_TOOLS.DIRECTORY_ADDED"));
}

void LocalModeModel::makeDefault(const QString& path) {
  if (!services_.runtime) return;
  try {
    services_.runtime->store().setDefaultRoot(path.toStdString());
  } catch (const std::exception& error) {
    notice(error.what());
    return;
  }
  // No notice on success, unlike adding or removing a folder.
  reloadRoots();
}

void LocalModeModel::removeFolder(const QString& qpath) {
  if (!services_.runtime) return;
  const std::string path = qpath.toStdString();
  try {
    services_.runtime->store().removeRoot(path);
  } catch (const std::exception& error) {
    notice(error.what());
    return;
  }
  reloadRoots();
  // Must follow reloadRoots(), which puts the earlier place back even if it is the folder just
  // removed. A workspace still in that folder moves to the default place.
  if (workspace::WorkspaceModel* workspace = workspaceModel()) {
    const workspace::ChatPlace& place = workspace->place();
    if (place.kind == workspace::ChatPlace::Kind::folder && place.value == path)
      workspace->setPlace(workspace::ChatPlace::defaultFolder());
  }
  // A pick left behind would become the command folder again as soon as the same path was approved
  // anew.
  if (picked_ == path) {
    picked_.reset();
    Q_EMIT foldersChanged();
  }
  notice(text("LOCAL.FILE_TOOLS.DIRECTORY_REMOVED"));
}

void LocalModeModel::revealFolder(const QString& qpath) {
  if (!services_.reveal || !services_.runtime || !services_.runtime->isOpen()) return;
  const std::string path = qpath.toStdString();
  const auto& roots = services_.runtime->allowedRoots();
  // The path must equal an approved root exactly; a subfolder of one is ignored as well.
  if (std::find(roots.begin(), roots.end(), path) == roots.end()) return;
  services_.reveal(path);
}

// ---- Command safety --------------------------------------------------------

QString LocalModeModel::commandFolder() const {
  if (!services_.runtime || !services_.runtime->isOpen()) return {};
  // Worked out at each read, so a pick that is no longer approved gives way to the default root,
  // then to the first approved one.
  const auto shown = shownCommandFolder(picked_, services_.runtime->allowedRoots(), services_.runtime->defaultRoot());
  return shown ? QString::fromStdString(*shown) : QString();
}

void LocalModeModel::pickCommandFolder(const QString& path) {
  picked_ = path.toStdString();
  Q_EMIT foldersChanged();
}

bool LocalModeModel::deviceBlocksAutoRun() const {
  // Only the exact value "ask" blocks; any other value, or no runtime, does not.
  return services_.runtime && services_.runtime->managedCommands() == "ask";
}

void LocalModeModel::waitForWork() {
  while (pending_ > 0) {
    // The count goes down in the posted result, so events have to be processed here; sleeping
    // alone would never end the loop.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

}  // namespace corvane::connections
