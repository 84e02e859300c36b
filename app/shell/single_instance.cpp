#include "shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <QLocalSocket>

namespace corvane::app {
namespace {

// Whether a copy listened on `socket`; it was asked to show its window.
bool askRunningCopyToShow(const QString& socket) {
  QLocalSocket probe;
  probe.connectToServer(socket);
  if (!probe.waitForConnected(500)) return false;
  probe.write("activate\n");
  probe.waitForBytesWritten(500);
  probe.disconnectFromServer();
  return true;
}

}  // namespace

SingleInstance::SingleInstance(std::filesystem::path folder, QString name, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (lock_ >= 0) ::close(lock_);
}

std::filesystem::path SingleInstance::defaultFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/') return std::filesystem::path(runtime) / "corvane";
  return std::filesystem::temp_directory_path() / ("corvane-" + std::to_string(::getuid()));
}

QString SingleInstance::socketPath() const {
  return QString::fromStdString((folder_ / (name_.toStdString() + ".sock")).string());
}

bool SingleInstance::claim() {
  ::mkdir(folder_.c_str(), 0700);
  // A folder someone else made, or one others can enter, is not ours to
  // listen in.
  struct stat info {};
  if (::lstat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return true;
  const bool privateFolder = (info.st_mode & 0077) == 0 || ::chmod(folder_.c_str(), 0700) == 0;

  const auto lockFile = folder_ / (name_.toStdString() + ".lock");
  const int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  int held = -1;
  if (lock >= 0) {
    while ((held = ::flock(lock, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (held != 0 && errno == EWOULDBLOCK) {
      ::close(lock);
      // A live copy holds the lock; it may not listen yet when it is still
      // starting. It runs either way: this launch ends.
      for (int attempt = 0; attempt < 50; ++attempt) {
        if (askRunningCopyToShow(socketPath())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      return false;
    }
  }
  if (held == 0) {
    lock_ = lock;
  } else {
    // No lock to be had on this file system: only the socket tells.
    if (lock >= 0) ::close(lock);
    if (askRunningCopyToShow(socketPath())) return false;
  }
  QLocalServer::removeServer(socketPath());  // a stale socket of a crashed run
  server_ = std::make_unique<QLocalServer>();
  // Only this user can enter the folder, so only this user can reach the
  // socket in it. Qt's user-only option would bind the socket in a folder of
  // its own made beside it, set its mode, move it here and remove that
  // folder again: a folder made and removed at every launch.
  server_->setSocketOptions(privateFolder ? QLocalServer::NoOptions : QLocalServer::UserAccessOption);
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      connect(client, &QLocalSocket::readyRead, this, [this, client] {
        if (client->readAll().startsWith("activate")) Q_EMIT activationRequested();
        client->disconnectFromServer();
      });
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    }
  });
  server_->listen(socketPath());
  return true;
}

}  // namespace corvane::app
