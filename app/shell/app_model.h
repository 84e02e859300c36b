#pragma once

#include <QObject>
#include <QPointer>

namespace corvane::app {

// The process-wide holder of the workspace of the signed-in main window
// that appeared last, for code outside any window (the updater's busy and
// offline tests, the settings window). A window clears it on leaving only
// while it still holds its own workspace, so a newer window's stays.
class AppModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* workspace READ workspace NOTIFY workspaceChanged)

 public:
  explicit AppModel(QObject* parent = nullptr) : QObject(parent) {}

  QObject* workspace() const { return workspace_.data(); }
  Q_INVOKABLE void workspaceAppeared(QObject* workspace);
  Q_INVOKABLE void workspaceDisappeared(QObject* workspace);

 Q_SIGNALS:
  void workspaceChanged();

 private:
  QPointer<QObject> workspace_;
};

}  // namespace corvane::app
