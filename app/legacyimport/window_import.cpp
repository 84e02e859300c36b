/*
 * Wires one LegacyImportCoordinator to a workspace: the window's values become the callbacks the
 * coordinator works through, then it is shown, published and started. The key callbacks run on its
 * worker thread and use only what they captured. Those that reach the workspace hold it by
 * QPointer and test it first, as it may be gone. The sheet and the hub are attached before the
 * start is queued, so they miss no phase change.
 */
#include "legacyimport/window_import.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include <QPointer>
#include <QTimer>

#include "corvane/core/data_key_store.h"
#include "corvane/foundation/app_folders.h"
#include "legacyimport/legacy_import_coordinator.h"
#include "legacyimport/qml_registration.h"
#include "workspace/workspace_model.h"

namespace corvane::legacyimport {

namespace {

std::string environment(const char* name) {
  // getenv gives null for an unset name, from which no std::string may be built; unset and empty
  // both come back empty.
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

LegacyImportCoordinator* startWindowImport(WindowImport window, workspace::WorkspaceModel& workspace) {
  LegacyImportCoordinator::Services services;
  services.store = window.store;
  // One keyring for the data key and the earlier application's item, made
  // on the worker's first use.
  struct Keyring {
    std::mutex mutex;
    std::unique_ptr<core::SecretStore> owned;
  };
  // Shared because std::function copies its captures: services.keyring and the copy inside dataKey
  // must reach the same mutex and store.
  auto keyring = std::make_shared<Keyring>();
  services.keyring = [keyring, given = window.secrets, allow = window.allowFileKeystore,
                      folder = window.dataFolder / "keys"]() -> core::SecretStore* {
    // A given keyring stays the caller's and must outlive the coordinator; the file-store options
    // then play no part.
    if (given != nullptr) return given;
    std::lock_guard lock(keyring->mutex);
    if (!keyring->owned) {
      core::SecretStoreOptions options;
      options.allowFileStore = allow;
      options.fileStoreFolder = folder;
      keyring->owned = core::defaultSecretStore(options);
    }
    return keyring->owned.get();
  };
  services.dataKey = [keyringOf = services.keyring, service = window.keyService]() -> std::optional<core::SymmetricKey> {
    core::SecretStore* secrets = keyringOf();
    if (secrets == nullptr) return std::nullopt;
    return core::DataKeyStore::loadOrCreateKey(*secrets, service, core::DataKeyStore::kAccount);
  };
  services.recordingsDirectory = window.dataFolder / "recordings";
  const std::string home = environment("HOME");
  services.baseFolders = {foundation::configHome(environment("XDG_CONFIG_HOME"), home),
                          foundation::dataHome(environment("XDG_DATA_HOME"), home)};
  services.brandFolder = std::string(legacyFolderName(window.brand));
  services.projectId = window.projectId;
  services.appName = legacyAppName(window.brand);
  services.scope = window.scope;
  QPointer<workspace::WorkspaceModel> model(&workspace);
  services.offline = [model] {
    const workspace::WorkspaceModel* m = model.data();
    return m != nullptr && m->offlineMode();
  };
  services.blocked = [model, other = window.otherSheet] {
    if (other && other()) return true;
    const workspace::WorkspaceModel* m = model.data();
    return m != nullptr && (m->showsCommandPalette() || m->showsShortcuts());
  };
  services.reload = [model] {
    workspace::WorkspaceModel* m = model.data();
    if (m == nullptr) return;
    m->reloadOfflineChats();
    m->reloadProjects();
  };
  services.notice = [model](const std::string& text) {
    if (workspace::WorkspaceModel* m = model.data(); m != nullptr) m->setNotice(text);
  };
  services.texts = [l10n = window.l10n](std::string_view key, const foundation::TextParams& params) {
    return l10n != nullptr ? l10n->text(key, params) : foundation::L10n::localized(key, params);
  };
  // The workspace, as parent, deletes the coordinator, so the caller must not free the returned
  // pointer.
  auto* coordinator = new LegacyImportCoordinator(std::move(services), &workspace);
  presentInMainWindow(coordinator);
  LegacyImportHub::shared().setCoordinator(coordinator);
  // Runs start() from the event loop after this function has returned; with the coordinator as
  // context, the call is dropped if it is destroyed first.
  QTimer::singleShot(0, coordinator, [coordinator] { coordinator->start(); });
  return coordinator;
}

}  // namespace corvane::legacyimport
