/*
 * Ties the signed-in window's panel controller to its workspace and to the views. Both callbacks
 * pass the chat id on through a weak workspace pointer, so a call after the workspace is gone does
 * nothing. The returned handle carries the step that takes the controller out of the hub again.
 */
#include "browser/browser_install.h"

#include <QPointer>

#include "browser/browser_hub.h"
#include "browser/browser_panel_controller.h"

namespace corvane::browser_ui {

workspace::AreaInstall installBrowserPanel(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  auto* browser =
      services.chatScreens != nullptr ? services.chatScreens->findChild<BrowserPanelController*>() : nullptr;
  if (browser == nullptr) return std::make_unique<workspace::AreaHandle>(nullptr);
  // The agent's page brings the chat's browser tab on screen.
  browser->requestShow = [workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](
                             const QUrl&, const std::string& chatId) {
    if (workspace) workspace->requestBrowserPanel(chatId);
  };
  browser->showForChat = [workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](
                             const std::string& chatId) {
    if (workspace) workspace->setInspectorState({workspace::InspectorPanel::browser, true}, chatId);
  };
  BrowserHub::shared().setController(browser);
  return std::make_unique<workspace::AreaHandle>([browser = QPointer<BrowserPanelController>(browser)] {
    BrowserHub& hub = BrowserHub::shared();
    // Another sign-in may already have put its own controller in the hub, so only this one is
    // taken out.
    if (!browser.isNull() && hub.controller() == browser.data()) hub.setController(nullptr);
  });
}

}  // namespace corvane::browser_ui
