#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

class QQmlEngine;

namespace corvane::app {

// The folder dialog of the signed-in window's folder commands: made from
// the dialogs module on first use (the window does not load it before), it
// opens at the start folder and answers once per choice, with the chosen
// local folder or none when cancelled. A new choice while one is open
// cancels the earlier one.
class FolderPicker final : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void(const std::optional<std::string>& folder)>;

  explicit FolderPicker(QObject* parent = nullptr) : QObject(parent) {}
  ~FolderPicker() override;

  // Without an engine (no window) the answer is none at once.
  void choose(QQmlEngine* engine, const std::optional<std::string>& startIn, Done done);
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
