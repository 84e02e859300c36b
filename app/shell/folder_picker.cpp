#include "shell/folder_picker.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

namespace corvane::app {

FolderPicker::~FolderPicker() = default;

void FolderPicker::choose(QQuickWindow* window, const std::optional<std::string>& startIn, Done done) {
  answer(std::nullopt);  // an earlier choice still open is cancelled
  QQmlEngine* engine = window != nullptr ? qmlEngine(window) : nullptr;
  if (engine == nullptr) {
    if (done) done(std::nullopt);
    return;
  }
  if (dialog_ && qmlEngine(dialog_) != engine) delete dialog_.data();  // made for a window that is gone
  if (!dialog_) {
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Corvane/Shell/OnboardingFolderDialog.qml")));
    // The dialog finds the window to show in when it is completed: it is
    // given one before that.
    QObject* made = component.beginCreate(engine->rootContext());
    if (made == nullptr) {
      if (done) done(std::nullopt);
      return;
    }
    made->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow*>(window)));
    component.completeCreate();
    made->setParent(engine);  // goes with the engine that made it
    connect(made, SIGNAL(chosen(QString)), this, SLOT(accepted(QString)));
    connect(made, SIGNAL(rejected()), this, SLOT(rejected()));
    dialog_ = made;
  }
  dialog_->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow*>(window)));
  if (startIn && !startIn->empty()) {
    dialog_->setProperty("currentFolder", QUrl::fromLocalFile(QString::fromStdString(*startIn)));
  }
  done_ = std::move(done);
  QMetaObject::invokeMethod(dialog_, "open");
  if (!dialog_->property("visible").toBool()) answer(std::nullopt);  // it could not show: nothing waits on it
}

QQuickWindow* FolderPicker::windowToShowIn(QQuickWindow* fallback) {
  if (auto* focused = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
      focused != nullptr && qmlEngine(focused) != nullptr)
    return focused;
  if (fallback != nullptr) return fallback;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (quick != nullptr && quick->isVisible() && qmlEngine(quick) != nullptr) return quick;
  }
  return nullptr;
}

void FolderPicker::accepted(const QString& path) {
  answer(path.isEmpty() ? std::nullopt : std::optional<std::string>(path.toStdString()));
}

void FolderPicker::rejected() { answer(std::nullopt); }

void FolderPicker::answer(const std::optional<std::string>& folder) {
  if (Done done = std::exchange(done_, {})) done(folder);
}

}  // namespace corvane::app
