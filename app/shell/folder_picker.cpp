#include "shell/folder_picker.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

namespace corvane::app {

FolderPicker::~FolderPicker() = default;

void FolderPicker::choose(QQmlEngine* engine, const std::optional<std::string>& startIn, Done done) {
  answer(std::nullopt);  // an earlier choice still open is cancelled
  if (engine == nullptr) {
    if (done) done(std::nullopt);
    return;
  }
  if (!dialog_) {
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Corvane/Shell/OnboardingFolderDialog.qml")));
    QObject* made = component.create();
    if (made == nullptr) {
      if (done) done(std::nullopt);
      return;
    }
    made->setParent(engine);  // goes with the engine that made it
    connect(made, SIGNAL(chosen(QString)), this, SLOT(accepted(QString)));
    connect(made, SIGNAL(rejected()), this, SLOT(rejected()));
    dialog_ = made;
  }
  if (startIn && !startIn->empty()) {
    dialog_->setProperty("currentFolder", QUrl::fromLocalFile(QString::fromStdString(*startIn)));
  }
  done_ = std::move(done);
  QMetaObject::invokeMethod(dialog_, "open");
}

void FolderPicker::accepted(const QString& path) {
  answer(path.isEmpty() ? std::nullopt : std::optional<std::string>(path.toStdString()));
}

void FolderPicker::rejected() { answer(std::nullopt); }

void FolderPicker::answer(const std::optional<std::string>& folder) {
  if (Done done = std::exchange(done_, {})) done(folder);
}

}  // namespace corvane::app
