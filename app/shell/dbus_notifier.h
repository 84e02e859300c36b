#pragma once

#include <map>

#include <QDBusConnection>
#include <QObject>

#include "shell/notifier.h"

namespace corvane::app {

// Notifications through org.freedesktop.Notifications on the session bus.
// Each chat keeps its notification id, so a new one replaces the last; the
// "default" action reports the chat. Without a session bus or a
// notification service it is quietly unavailable.
class DBusNotifier final : public QObject, public Notifier {
  Q_OBJECT

 public:
  DBusNotifier(QString appName, QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

  bool available() const override;
  void show(const std::string& chatId, const std::string& title, const std::string& body) override;
  void setActivationHandler(std::function<void(const std::string& chatId)> handler) override {
    handler_ = std::move(handler);
  }
  // The service's id of the chat's current notification; 0 when none.
  uint notificationId(const std::string& chatId) const {
    const auto found = idsByChat_.find(chatId);
    return found != idsByChat_.end() ? found->second : 0;
  }

 private Q_SLOTS:
  void actionInvoked(uint id, const QString& action);
  void notificationClosed(uint id, uint reason);

 private:
  QString appName_;
  QDBusConnection bus_;
  std::map<std::string, uint> idsByChat_;
  std::function<void(const std::string&)> handler_;
};

}  // namespace corvane::app
