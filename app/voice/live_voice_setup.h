#pragma once

#include <optional>
#include <string>

#include <QString>
#include <QUrl>

#include "session/signed_in_context.h"

class QQmlEngine;

namespace corvane::foundation {
class AppBackend;
class L10n;
class SettingsStore;
}  // namespace corvane::foundation
namespace corvane::chatscreen {
class ChatScreenHost;
}
namespace corvane::workspace {
class WorkspaceModel;
}

namespace corvane::voice {

class LiveVoiceController;

struct LiveVoiceSetup {
  foundation::AppBackend* backend = nullptr;
  foundation::L10n* l10n = nullptr;
  foundation::SettingsStore* settings = nullptr;  // the panel's place
  QQmlEngine* engine = nullptr;
  workspace::WorkspaceModel* workspace = nullptr;
  chatscreen::ChatScreenHost* screens = nullptr;
  std::vector<std::string> disabledLanguages;  // the user's "disabledDefaultSpraakChatbots"
  // In place of the live service's own address (tests: one on this
  // computer); never taken from settings or from the backend's answers.
  std::optional<QUrl> geminiLiveAddress;
};

// The session's messages: the text of a key in the language stored under
// "native.language" in `settings`, Dutch when none is stored (or without
// settings).
QString voiceSessionText(const foundation::SettingsStore* settings, const std::string& key);

// Makes the window's live voice for the signed-in user: the controller
// (owned by the workspace, kept in LiveVoiceHub), the voice button of the
// start composer and of every opened chat's composer. Its first access check
// (`refreshAccess`) is the caller's to start: a backend call on a thread of
// its own, which the window starts once its first frame is drawn.
LiveVoiceController* installLiveVoice(const app::session::SignedInContext& context, const LiveVoiceSetup& setup);

}  // namespace corvane::voice
