#pragma once

#include <filesystem>
#include <memory>

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace corvane::app {

// One running copy per user and edition: the first launch holds an flock on
// <folder>/<name>.lock for its whole run and listens on a local socket in
// that private (0700) runtime folder; a later launch, finding the lock held,
// asks it over the socket to raise its window and ends. Launches at the same
// moment get one winner, and the kernel drops the lock of a copy that ends in
// any way (a SIGKILL, a crash), so no stale lock blocks the next launch.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  // The socket is <folder>/<name>.sock.
  SingleInstance(std::filesystem::path folder, QString name, QObject* parent = nullptr);
  ~SingleInstance() override;

  // $XDG_RUNTIME_DIR/corvane, else /tmp/corvane-<uid>; created 0700.
  static std::filesystem::path defaultFolder();

  // True when this process is the first; false when another running copy
  // holds the lock (it was asked to show its window when it answered within
  // a few seconds; a copy still starting may not).
  bool claim();
  QString socketPath() const;

 Q_SIGNALS:
  void activationRequested();

 private:
  std::filesystem::path folder_;
  QString name_;
  std::unique_ptr<QLocalServer> server_;
  int lock_ = -1;  // the held lock file, open for the whole run
};

}  // namespace corvane::app
