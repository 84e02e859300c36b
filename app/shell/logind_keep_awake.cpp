#include "shell/logind_keep_awake.h"

#include <QDBusMessage>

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
  if (lock_ || !bus_.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kManager, QStringLiteral("Inhibit"));
  call << QStringLiteral("idle") << who_ << QString::fromStdString(reason) << QStringLiteral("block");
  const QDBusMessage reply = bus_.call(call, QDBus::Block, 2000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
  const auto fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
  if (fd.isValid()) lock_ = fd;  // the lock lasts while a copy of the descriptor is open
}

void LogindKeepAwake::release() { lock_.reset(); }

void LogindKeepAwake::prepareForSleep(bool sleeping) {
  if (sleeping) {
    Q_EMIT aboutToSleep();
  } else {
    Q_EMIT woke();
  }
}

}  // namespace corvane::app
