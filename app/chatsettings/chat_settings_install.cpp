/*
 * Gives the window's chat screens a settings host for their open chat, and returns a handle
 * whether or not there are chat screens.
 */
#include "chatsettings/chat_settings_install.h"

#include "chatscreen/chat_screen_host.h"
#include "chatsettings/chat_settings_host.h"
#include "corvane/foundation/app_backend.h"

namespace corvane::chatsettings {

workspace::AreaInstall installChatSettings(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  // The cast yields null when the service is absent or of another type, and the install then adds
  // nothing. The screens become the host's parent and so delete it.
  auto* screens = qobject_cast<chatscreen::ChatScreenHost*>(services.chatScreens);
  if (screens != nullptr) {
    // The open chat's settings panel; it goes with the chat screens.
    screens->setChatSettings(new ChatSettingsHost({screens, services.workspace, services.userSettings,
                                                   &services.backend->backend(), services.l10n, services.context,
                                                   services.brand},
                                                  screens));
  }
  return std::make_unique<workspace::AreaHandle>(nullptr);
}

}  // namespace corvane::chatsettings
