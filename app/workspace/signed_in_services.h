#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>

#include "chatmodel/desktop_model.h"
#include "corvane/foundation/desktop_brand.h"
#include "session/signed_in_context.h"
#include "workspace/workspace_model.h"

namespace corvane::agent {
class ActiveRuns;
}

namespace corvane::core {
class JSONValue;
class SecretStore;
}

namespace corvane::app {
class L10nBridge;
}

namespace corvane::foundation {
class AppBackend;
class L10n;
class SettingsStore;
}  // namespace corvane::foundation

namespace corvane::settings {
class SettingsModel;
}

namespace corvane::workspace {

class AreaKeep;
class RuntimeAccess;

// What the window hands each area once a user has signed in: the user, the
// backend, the texts and settings, the window's workspace and the few things
// only the application does. Made once per signed-in window; every pointer
// outlives the areas installed with it.
struct SignedInServices {
  app::session::SignedInContext context;
  foundation::AppBackend* backend = nullptr;
  foundation::L10n* l10n = nullptr;
  // Tells of a switch of the interface language: its languageChanged
  // signal, on the GUI thread, after l10n has taken the new language. An
  // area that fixes the language when it makes its models listens here.
  app::L10nBridge* languageChanges = nullptr;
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
  // The identifier of the user's favourite chat model, as the settings have
  // it at the moment of asking; empty when none.
  std::function<std::string()> favouriteModel;
  // The signed-in user's settings model, the one the settings window shows.
  settings::SettingsModel* userSettings = nullptr;
  // Hands a file to the desktop's application for it; false when nothing
  // took it.
  std::function<bool(const QUrl& file)> tryOpen;
  // Starts a live voice chat with a voice assistant (its library record and
  // id) in the window's voice panel; `done` hears the chat's id, or none
  // with whether the panel shows the reason.
  std::function<void(const core::JSONValue& record, const std::string& recordId,
                     std::function<void(std::optional<std::string> chatId, bool explained)> done)>
      startVoiceAssistant;
  // The agent runs in progress on this computer (the runtime's registry).
  agent::ActiveRuns* activeRuns = nullptr;
  // The window's chat screens (a chatscreen::ChatScreenHost): the open
  // chat's panels (the browser panel, the chat settings) hang on them, and
  // they go with the workspace.
  QObject* chatScreens = nullptr;
  // Calls `ended` with the chat of each run of the window's chats that
  // ends, for as long as `receiver` lives.
  std::function<void(QObject* receiver, std::function<void(const QString& chatId)> ended)> whenRunEnds;
  // What the areas keep across this application's signed-in windows; it
  // outlives every window and goes with the application.
  AreaKeep* keep = nullptr;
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

// The one copy of a window's services its areas share: each area's makers
// keep it for as long as the area is installed.
using SharedSignedInServices = std::shared_ptr<const SignedInServices>;

// What an area installed for the signed-in user. Letting go of the handle
// takes it back (a screen's maker taken from ScreenModels, a model gone), so
// a user signed in after this one finds nothing of theirs.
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
