/*
 * Takes and drops logind's idle inhibitor and turns its sleep signal into two Qt signals. acquire
 * sends a numbered asynchronous call; the answer's descriptor is kept only while that number is
 * the newest, and release drops the descriptor and moves the number on.
 */
#include "shell/logind_keep_awake.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace corvane::app {

namespace {
const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
}  // namespace

LogindKeepAwake::LogindKeepAwake(QString who, QDBusConnection bus, QObject* parent)
    : QObject(parent), who_(std::move(who)), bus_(std::move(bus)) {
  if (bus_.isConnected()) {
    bus_.connect(kLogindService, kLogindPath, kManager, QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
  }
}

void LogindKeepAwake::acquire(const std::string& reason) {
  if (held() || !bus_.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kManager, QStringLiteral("Inhibit"));
  call << QStringLiteral("idle") << who_ << QString::fromStdString(reason) << QStringLiteral("block");
  asking_ = true;
  const int request = ++request_;
  // Without an answer in 2000 ms the watcher finishes with an error, so asking_ cannot stay set
  // for good.
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* answer) {
    answer->deleteLater();
    // Released (or asked again) since: the descriptor closes here, which ends the lock.
    if (request != request_) return;
    // Cleared before the error check: after a refusal held() is false again and a later acquire
    // can ask anew.
    asking_ = false;
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *answer;
    if (reply.isError()) return;
    const QDBusUnixFileDescriptor fd = reply.value();
    if (fd.isValid()) lock_ = fd;  // the lock lasts while a copy of the descriptor is open
  });
}

void LogindKeepAwake::release() {
  lock_.reset();
  asking_ = false;
  // An answer still on its way now carries an old number; without this step its descriptor would
  // be stored after the release.
  ++request_;
}

void LogindKeepAwake::prepareForSleep(bool sleeping) {
  if (sleeping) {
    Q_EMIT aboutToSleep();
  } else {
    Q_EMIT woke();
  }
}

}  // namespace corvane::app
