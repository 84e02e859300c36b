#pragma once

#include <QObject>

#include "session/session_service.h"

namespace corvane::app::session {

// Tells the session records when the user is away: the application hidden
// or shown, and the machine going to sleep or waking (logind's
// PrepareForSleep on the system bus, when there is one).
class SessionActivity final : public QObject {
  Q_OBJECT
 public:
  explicit SessionActivity(SessionService& sessions, QObject* parent = nullptr);

 public Q_SLOTS:
  void applicationStateChanged(Qt::ApplicationState state);
  void prepareForSleep(bool sleeping);

 private:
  SessionService& sessions_;
};

}  // namespace corvane::app::session
