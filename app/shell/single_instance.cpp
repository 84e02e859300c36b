#include "shell/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>

namespace corvane::app {

SingleInstance::SingleInstance(std::filesystem::path folder, QString name, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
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
  if ((info.st_mode & 0077) != 0) ::chmod(folder_.c_str(), 0700);

  QLocalSocket probe;
  probe.connectToServer(socketPath());
  if (probe.waitForConnected(500)) {
    probe.write("activate\n");
    probe.waitForBytesWritten(500);
    probe.disconnectFromServer();
    return false;
  }
  QLocalServer::removeServer(socketPath());  // a stale socket of a crashed run
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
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
