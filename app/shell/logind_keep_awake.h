#pragma once

#include <optional>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include "shell/notifier.h"

namespace corvane::app {

// Keep-awake through logind: an "idle" inhibitor lock held while runs are
// active; and the machine's sleep and wake from PrepareForSleep. Without a
// system bus (or logind) it is quietly off.
class LogindKeepAwake final : public QObject, public KeepAwake {
  Q_OBJECT

 public:
  explicit LogindKeepAwake(QString who, QDBusConnection bus = QDBusConnection::systemBus(),
                           QObject* parent = nullptr);

  void acquire(const std::string& reason) override;
  void release() override;
  bool held() const override { return lock_.has_value(); }

 Q_SIGNALS:
  void aboutToSleep();
  void woke();

 private Q_SLOTS:
  void prepareForSleep(bool sleeping);

 private:
  QString who_;
  QDBusConnection bus_;
  std::optional<QDBusUnixFileDescriptor> lock_;
};

}  // namespace corvane::app
