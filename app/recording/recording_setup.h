#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <QObject>

#include "recording/transcription_model.h"

namespace corvane::core {
class SecretStore;
}

namespace corvane::recording_app {

// What the window gives the transcription model of a signed-in user.
struct RecordingSetup {
  backend::Backend* backend = nullptr;
  foundation::FunctionGateway* gateway = nullptr;
  foundation::SignedInContext context;
  // The user and sign-in tenant check (session::ownerSignedInCheck).
  std::function<bool()> ownerSignedIn;
  std::string schoolId;
  foundation::DesktopBrand edition = foundation::DesktopBrand::school;
  std::string projectId;
  std::function<std::string(std::string_view key, const foundation::TextParams& params)> texts;
  std::function<std::optional<std::string>()> languagePreference;
  std::function<std::string()> interfaceLanguage;
  // The edition's data folder ("recordings" goes below it) and where the
  // device key lives.
  std::filesystem::path dataFolder;
  core::SecretStore* secrets = nullptr;  // null: the desktop's keyring
  std::string keyService;
  bool allowFileKeystore = false;
  // The login manager's idle inhibitor while a recording runs.
  std::function<void(const std::string&)> holdAwake;
  std::function<void()> releaseAwake;
  // The identifier of the model a new chat would use (minutes, improving).
  std::function<std::string()> chosenModel;
};

// The model over the device's recordings store (one per folder for the
// process), the desktop's microphone (or a test's, RecordingHub) and the
// composer's transcript text of a processed file.
TranscriptionModel* makeTranscriptionModel(RecordingSetup setup, QObject* parent);

}  // namespace corvane::recording_app
