/*
 * Turns Qt's application state and logind's sleep signal into the same two calls on the session
 * service, hidden() and shown(). Both sources can report one absence, so the same call may come
 * twice in a row.
 */
#include "session/session_activity.h"

#include <utility>

#include <QDBusConnection>
#include <QGuiApplication>

namespace corvane::app::session {

SessionActivity::SessionActivity(SessionService& sessions, QObject* parent) : QObject(parent), sessions_(sessions) {
  // Without a GUI application the cast gives null and no state changes are followed.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::applicationStateChanged, this, &SessionActivity::applicationStateChanged);
}

void SessionActivity::watchSystemSleep() {
  // The flag is set before the bus is tried, so a later call does not try again.
  if (std::exchange(watchingSleep_, true)) return;
  QDBusConnection system = QDBusConnection::systemBus();
  if (system.isConnected())
    system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                   SLOT(prepareForSleep(bool)));
}

void SessionActivity::applicationStateChanged(Qt::ApplicationState state) {
  // Losing focus is not leaving: only a hidden or suspended application is away.
  if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) sessions_.hidden();
  else if (state == Qt::ApplicationActive) sessions_.shown();
}

void SessionActivity::prepareForSleep(bool sleeping) {
  if (sleeping) sessions_.hidden();
  else sessions_.shown();
}

}  // namespace corvane::app::session
