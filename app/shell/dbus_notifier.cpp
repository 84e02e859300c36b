/*
 * Sends each chat's notification as an asynchronous Notify call and remembers the returned id, so
 * that a later call can replace it and a click can be traced back to the chat. A chat sits in
 * sending_ from the call until its reply, and in idsByChat_ from a successful reply until the
 * service reports the close. show either parks its text in sending_ or goes to send; the reply
 * reaches sent, which may call send again. Availability runs beside this as its own chain of bus
 * calls.
 */
#include "shell/dbus_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

namespace corvane::app {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage notifierBusDaemonCall(const QString& method) {
  return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                        QStringLiteral("org.freedesktop.DBus"), method);
}
}  // namespace

DBusNotifier::DBusNotifier(QString appName, QDBusConnection bus, QObject* parent)
    : QObject(parent), appName_(std::move(appName)), bus_(std::move(bus)) {
  // Without a bus the answer is settled at once: no signal is emitted and watcher_ stays null.
  if (!bus_.isConnected()) {
    available_ = false;
    return;
  }
  bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
  bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
               SLOT(notificationClosed(uint, uint)));
  watcher_ = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  // A change of owner asks afresh instead of assuming absence, because a service that has gone may
  // still be startable on demand.
  connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { askAvailability(); });
  askAvailability();
}

bool DBusNotifier::available() const { return available_.value_or(true); }

void DBusNotifier::askAvailability() {
  // Each question takes a number that its callbacks compare. If the owner changes while question 1
  // is pending, question_ becomes 2 and the reply to 1 is dropped.
  const int question = ++question_;
  QDBusMessage owned = notifierBusDaemonCall(QStringLiteral("NameHasOwner"));
  owned << kService;
  auto* ownedAnswer = new QDBusPendingCallWatcher(bus_.asyncCall(owned), this);
  connect(ownedAnswer, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    if (question != question_) return;
    const QDBusPendingReply<bool> reply = *call;
    if (!reply.isError() && reply.value()) {
      available_ = true;
      Q_EMIT availabilityAnswered(true);
      return;
    }
    // The service may be started on demand.
    auto* activatableAnswer =
        new QDBusPendingCallWatcher(bus_.asyncCall(notifierBusDaemonCall(QStringLiteral("ListActivatableNames"))), this);
    connect(activatableAnswer, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher* listed) {
              listed->deleteLater();
              // Checked again because a newer question may have begun while this second call was
              // under way.
              if (question != question_) return;
              const QDBusPendingReply<QStringList> names = *listed;
              // An error counts as not available.
              available_ = !names.isError() && names.value().contains(kService);
              Q_EMIT availabilityAnswered(*available_);
            });
  });
}

void DBusNotifier::show(const std::string& chatId, const std::string& title, const std::string& body) {
  if (!bus_.isConnected() || !available()) return;
  Shown shown{QString::fromStdString(title), QString::fromStdString(body)};
  const auto inFlight = sending_.find(chatId);
  if (inFlight != sending_.end()) {
    inFlight->second = std::move(shown);  // replaces the one on its way once its id is known
    return;
  }
  send(chatId, shown);
}

void DBusNotifier::send(const std::string& chatId, const Shown& shown) {
  const auto existing = idsByChat_.find(chatId);
  // In the notification protocol 0 asks for a new notification; another id replaces that one.
  const uint replaces = existing != idsByChat_.end() ? existing->second : 0;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), appName_.toLower());
  // Actions are pairs of key and label, and -1 leaves the expiry time to the service.
  call << appName_ << replaces << QString() << shown.title << shown.body
       << QStringList{QStringLiteral("default"), shown.title} << hints << -1;
  // An entry holding nullopt means on its way with nothing waiting; show fills it if newer text
  // comes.
  sending_[chatId] = std::nullopt;
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, chatId](QDBusPendingCallWatcher* answer) {
    answer->deleteLater();
    const QDBusPendingReply<uint> reply = *answer;
    sent(chatId, reply.isError() ? std::nullopt : std::optional<uint>(reply.value()));
  });
}

void DBusNotifier::sent(const std::string& chatId, std::optional<uint> id) {
  if (id) idsByChat_[chatId] = *id;  // a failed one is dropped quietly
  const auto inFlight = sending_.find(chatId);
  if (inFlight == sending_.end()) return;
  // Taken out and erased before sending, since send puts a new entry under the same key, which a
  // later erase would remove.
  std::optional<Shown> next = std::move(inFlight->second);
  sending_.erase(inFlight);
  if (next) send(chatId, *next);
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
  // With the id forgotten, the chat's next notification passes 0 and opens anew.
  std::erase_if(idsByChat_, [id](const auto& entry) { return entry.second == id; });
}

}  // namespace corvane::app
