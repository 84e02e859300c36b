/*
 * Asks the session bus first and falls back to the caller's own way of opening a folder.
 */
#include "history/folder_reveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QUrl>

namespace corvane::history {

bool revealInFileManager(const std::filesystem::path& path, const std::function<bool(const std::filesystem::path&)>& openFolder) {
  const QString local = QString::fromStdString(path.string());
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    // ShowItems takes URIs, not plain paths, so the local path is turned into a file URL first.
    call << QStringList{QUrl::fromLocalFile(local).toString()} << QString();
    // Blocks the calling thread for at most 3000 ms; an error reply or a timeout falls through to
    // `openFolder`.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
  }
  return openFolder && openFolder(path.has_parent_path() ? path.parent_path() : path);
}

}  // namespace corvane::history
