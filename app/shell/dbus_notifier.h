#pragma once

#include <map>
#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include "shell/notifier.h"

class QDBusServiceWatcher;

namespace corvane::app {

// Notifications through org.freedesktop.Notifications on the session bus.
// Each chat keeps its notification id, so a new one replaces the last; the
// "default" action reports the chat. Without a session bus or a
// notification service it is quietly unavailable.
//
// Nothing here waits for the bus: whether the service is there is asked
// once when made and again whenever the service appears or goes, and the
// answer is kept; a notification is sent without waiting for its answer.
// Until the first answer the service counts as there (a notification sent
// then to no service fails quietly). While a chat's notification is on its
// way, a newer one of that chat waits for its id and then replaces it; of
// several waiting, only the newest is sent.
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
  // Whether the bus has answered whether the service is there.
  bool answered() const { return available_.has_value(); }
  // Whether a notification of the chat is sent and not answered yet.
  bool sending(const std::string& chatId) const { return sending_.contains(chatId); }

 Q_SIGNALS:
  // The bus answered whether the service is there (again).
  void availabilityAnswered(bool available);

 private Q_SLOTS:
  void actionInvoked(uint id, const QString& action);
  void notificationClosed(uint id, uint reason);

 private:
  struct Shown {
    QString title;
    QString body;
  };
  void askAvailability();
  void send(const std::string& chatId, const Shown& shown);
  void sent(const std::string& chatId, std::optional<uint> id);

  QString appName_;
  QDBusConnection bus_;
  QDBusServiceWatcher* watcher_ = nullptr;  // owned by this object
  std::optional<bool> available_;
  int question_ = 0;  // the newest availability question; older answers are stale
  std::map<std::string, uint> idsByChat_;
  // Per chat with a notification on its way: the newest one waiting behind it.
  std::map<std::string, std::optional<Shown>> sending_;
  std::function<void(const std::string&)> handler_;
};

}  // namespace corvane::app
