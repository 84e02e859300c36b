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
//
// Nothing waits for logind: acquire asks for the lock and returns; the
// lock counts as held from the asking on, so a second acquire asks
// nothing more. A release while the answer is on its way drops the lock
// when it comes; a refusal (or no logind) leaves it not held.
class LogindKeepAwake final : public QObject, public KeepAwake {
  Q_OBJECT

 public:
  explicit LogindKeepAwake(QString who, QDBusConnection bus = QDBusConnection::systemBus(),
                           QObject* parent = nullptr);

  void acquire(const std::string& reason) override;
  void release() override;
  bool held() const override { return lock_.has_value() || asking_; }
  // Whether logind has given the lock (not only been asked for it).
  bool locked() const { return lock_.has_value(); }

 Q_SIGNALS:
  void aboutToSleep();
  void woke();

 private Q_SLOTS:
  void prepareForSleep(bool sleeping);

 private:
  QString who_;
  QDBusConnection bus_;
  std::optional<QDBusUnixFileDescriptor> lock_;
  bool asking_ = false;
  int request_ = 0;  // the newest request; an answer to an older one is dropped
};

}  // namespace corvane::app
