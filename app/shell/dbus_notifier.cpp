#include "shell/dbus_notifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace corvane::app {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
}  // namespace

DBusNotifier::DBusNotifier(QString appName, QDBusConnection bus, QObject* parent)
    : QObject(parent), appName_(std::move(appName)), bus_(std::move(bus)) {
  if (bus_.isConnected()) {
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
  }
}

bool DBusNotifier::available() const {
  if (!bus_.isConnected() || bus_.interface() == nullptr) return false;
  const auto registered = bus_.interface()->isServiceRegistered(kService);
  if (registered.isValid() && registered.value()) return true;
  // The service may be started on demand.
  const auto activatable = bus_.interface()->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(kService);
}

void DBusNotifier::show(const std::string& chatId, const std::string& title, const std::string& body) {
  if (!bus_.isConnected()) return;
  const auto existing = idsByChat_.find(chatId);
  const uint replaces = existing != idsByChat_.end() ? existing->second : 0;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), appName_.toLower());
  call << appName_ << replaces << QString() << QString::fromStdString(title) << QString::fromStdString(body)
       << QStringList{QStringLiteral("default"), QString::fromStdString(title)} << hints << -1;
  const QDBusMessage reply = bus_.call(call, QDBus::Block, 2000);
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
    idsByChat_[chatId] = reply.arguments().constFirst().toUInt();
  }
}

void DBusNotifier::actionInvoked(uint id, const QString& action) {
  if (action != QLatin1String("default")) return;
  for (const auto& [chatId, notificationId] : idsByChat_) {
    if (notificationId == id) {
      if (handler_) handler_(chatId);
      return;
    }
  }
}

void DBusNotifier::notificationClosed(uint id, uint) {
  std::erase_if(idsByChat_, [id](const auto& entry) { return entry.second == id; });
}

}  // namespace corvane::app
