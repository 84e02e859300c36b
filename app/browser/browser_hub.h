#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include "browser/browser_panel_controller.h"

namespace corvane::browser_ui {

// Where the window's views find the signed-in window's browser panel
// (QML singleton "Browser" of Corvane.Browser, property `controller`).
// installBrowserPanel sets it with each signed-in window and takes it back
// at sign-out; the controller goes with that window's chat screens.
class BrowserHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* controller READ controllerObject NOTIFY controllerChanged)

 public:
  static BrowserHub& shared();
  QObject* controllerObject() const { return controller_.data(); }
  BrowserPanelController* controller() const { return controller_.data(); }
  void setController(BrowserPanelController* controller);
  // The engine the window's views were last registered with: a panel's web
  // view is made there when the agent needs it before the panel was shown.
  QQmlEngine* engine() const { return engine_.data(); }
  void setEngine(QQmlEngine* engine) { engine_ = engine; }

 Q_SIGNALS:
  void controllerChanged();

 private:
  QPointer<BrowserPanelController> controller_;
  QPointer<QQmlEngine> engine_;
};

}  // namespace corvane::browser_ui
