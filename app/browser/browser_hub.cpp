/*
 * Gives the QML views one process-wide place to read the current panel controller from, and tells
 * them when it is replaced, cleared or destroyed.
 */
#include "browser/browser_hub.h"

namespace corvane::browser_ui {

BrowserHub& BrowserHub::shared() {
  static auto* hub = new BrowserHub();  // lives as long as the engines that read it
  return *hub;
}

void BrowserHub::setController(BrowserPanelController* controller) {
  if (controller_ == controller) return;
  // Otherwise the old controller's later destruction would still announce a change.
  if (BrowserPanelController* old = controller_.data(); old != nullptr) disconnect(old, nullptr, this, nullptr);
  controller_ = controller;
  if (controller != nullptr) connect(controller, &QObject::destroyed, this, &BrowserHub::controllerChanged);
  emit controllerChanged();
}

}  // namespace corvane::browser_ui
