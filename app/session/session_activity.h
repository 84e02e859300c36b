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

  // Follows logind's PrepareForSleep from here on; a second call does
  // nothing. The system bus is connected on its first use, synchronously on
  // this thread: the window asks for it once its first frame is drawn.
  void watchSystemSleep();

 public Q_SLOTS:
  void applicationStateChanged(Qt::ApplicationState state);
  void prepareForSleep(bool sleeping);

 private:
  SessionService& sessions_;
  bool watchingSleep_ = false;
};

}  // namespace corvane::app::session
