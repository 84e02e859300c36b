#pragma once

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
};

// Makes the window's live voice for the signed-in user: the controller
// (owned by the workspace, kept in LiveVoiceHub), the voice button of the
// start composer and of every opened chat's composer, and its first access
// check.
LiveVoiceController* installLiveVoice(const app::session::SignedInContext& context, const LiveVoiceSetup& setup);

}  // namespace corvane::voice
