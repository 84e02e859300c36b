#pragma once

#include <filesystem>
#include <memory>

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace corvane::app {

// One running copy per user and edition: the first launch listens on a
// local socket in a private (0700) runtime folder; a second launch finds it,
// asks it to raise its window and ends.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  // The socket is <folder>/<name>.sock.
  SingleInstance(std::filesystem::path folder, QString name, QObject* parent = nullptr);
  ~SingleInstance() override;

  // $XDG_RUNTIME_DIR/corvane, else /tmp/corvane-<uid>; created 0700.
  static std::filesystem::path defaultFolder();

  // True when this process is the first; false when another one answered
  // (it was asked to show its window).
  bool claim();
  QString socketPath() const;

 Q_SIGNALS:
  void activationRequested();

 private:
  std::filesystem::path folder_;
  QString name_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace corvane::app
