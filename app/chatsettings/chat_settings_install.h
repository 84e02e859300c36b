#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::chatsettings {

// Hangs the settings panel of the open chat (a ChatSettingsHost) on the
// signed-in window's chat screens. The host goes with the chat screens, so
// the handle has nothing to take back.
workspace::AreaInstall installChatSettings(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::chatsettings
