#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QUrl>

#include "chatmodel/desktop_model.h"
#include "corvane/foundation/desktop_brand.h"
#include "session/signed_in_context.h"
#include "workspace/workspace_model.h"

namespace corvane::core {
class SecretStore;
}

namespace corvane::foundation {
class AppBackend;
class L10n;
class SettingsStore;
}  // namespace corvane::foundation

namespace corvane::workspace {

class RuntimeAccess;

// What the window hands each area once a user has signed in: the user, the
// backend, the texts and settings, the window's workspace and the few things
// only the application does. Made once per signed-in window; every pointer
// outlives the areas installed with it.
struct SignedInServices {
  app::session::SignedInContext context;
  foundation::AppBackend* backend = nullptr;
  foundation::L10n* l10n = nullptr;
  foundation::SettingsStore* settings = nullptr;
  WorkspaceModel* workspace = nullptr;
  RuntimeAccess* runtime = nullptr;
  foundation::DesktopBrand brand = foundation::DesktopBrand::school;
  // The web companion's origin: this computer's own server where it runs
  // one, else the brand's first companion host.
  std::string companionOrigin;
  // Shows a path selected in the file manager (or opens its folder);
  // false when nothing on this desktop could.
  std::function<bool(const std::string& path)> reveal;
  // Opens a file or folder with the desktop's application for it.
  std::function<void(const QUrl& file)> open;
  // Opens a web address in the browser.
  std::function<void(const std::string& address)> openAddress;
  std::function<void(const std::optional<std::string>& startIn, WorkspaceModel::Services::FolderChosen done)> chooseFolder;
  std::function<void()> signOut;
  // Makes another of the user's schools the active one.
  std::function<void(const std::string& schoolId)> selectSchool;
  // The window's appearance: "system", "light" or "dark".
  std::function<std::string()> appearance;
  std::function<void(const std::string& value)> setAppearance;
  // The chat models the organisation offers the user, as the user's
  // settings have them at the moment of asking.
  std::function<std::vector<chatmodel::DesktopModel>()> textModels;
  // Where this computer keeps the app's sealed data and the key that seals
  // it (the recordings, the earlier application's data).
  struct LocalKeys {
    core::SecretStore* secrets = nullptr;  // null: the desktop's keyring
    std::string keyService;
    bool allowFileKeystore = false;
    std::filesystem::path dataFolder;  // the edition's data folder
    std::string projectId;             // the backend project's id
  };
  LocalKeys localKeys;
  // One of the user's account settings ("languagePreference"), as the
  // settings have it at the moment of asking; none when unset.
  std::function<std::optional<std::string>(const std::string& key)> accountSetting;
  // Keeps the computer from going idle for `reason` until released; unset
  // without the desktop's services.
  std::function<void(const std::string& reason)> holdAwake;
  std::function<void()> releaseAwake;
  // The window shows a sheet of its own (the first-run sheet) just now.
  std::function<bool()> windowSheetShown;
  // The one user text of any backend failure.
  std::function<std::string(std::exception_ptr)> errorMessage;
};

// What an area installed for the signed-in user. Letting go of the handle
// takes it back (a hub's maker cleared, a model gone), so a user signed in
// after this one finds nothing of theirs.
class AreaHandle {
 public:
  explicit AreaHandle(std::function<void()> undo) : undo_(std::move(undo)) {}
  ~AreaHandle() {
    if (undo_) undo_();
  }
  AreaHandle(const AreaHandle&) = delete;
  AreaHandle& operator=(const AreaHandle&) = delete;

 private:
  std::function<void()> undo_;
};

using AreaInstall = std::unique_ptr<AreaHandle>;

}  // namespace corvane::workspace
