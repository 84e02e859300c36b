#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

class QQuickWindow;

namespace corvane::app {

// The folder dialog of the signed-in window's folder commands: made from
// the dialogs module on first use (the window does not load it before) by
// the engine of the window it shows in, it opens over that window at the
// start folder and answers once per choice, with the chosen local folder or
// none when cancelled. A new choice while one is open cancels the earlier
// one.
class FolderPicker final : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void(const std::optional<std::string>& folder)>;

  explicit FolderPicker(QObject* parent = nullptr) : QObject(parent) {}
  ~FolderPicker() override;

  // Opens over `window`. Without a window made by QML, or when the dialog
  // cannot show there, the answer is none at once.
  void choose(QQuickWindow* window, const std::optional<std::string>& startIn, Done done);

  // The window a folder command of the app was given in: the focused window
  // of ours, else `fallback`, else the first shown one.
  static QQuickWindow* windowToShowIn(QQuickWindow* fallback);
  QObject* dialog() const { return dialog_; }

 private Q_SLOTS:
  void accepted(const QString& path);
  void rejected();

 private:
  void answer(const std::optional<std::string>& folder);

  QPointer<QObject> dialog_;
  Done done_;
};

}  // namespace corvane::app
