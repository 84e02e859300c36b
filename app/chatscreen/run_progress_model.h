#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "chatscreen/page_rules.h"
#include "chatscreen/texts.h"

namespace corvane::chatscreen {

// The progress line of a running generation: what the run does, the whole
// seconds since it started and, after 8 s without output, the long-wait
// line with its stop link. Refreshed once a second from the clock, and at
// once when output arrives.
class RunProgressModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the chat page")
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
  Q_PROPERTY(bool longWait READ longWait NOTIFY changed)
  Q_PROPERTY(QString longWaitText READ longWaitText NOTIFY changed)
  Q_PROPERTY(QString stopText READ stopText NOTIFY changed)

 public:
  RunProgressModel(const core::Clock& clock, TextLookup texts, core::Clock::SystemTime startedAt,
                   QObject* parent = nullptr);

  QString statusText() const { return statusText_; }
  QString elapsedText() const { return elapsedText_; }
  core::Clock::SystemTime startedAt() const { return startedAt_; }
  bool longWait() const { return progress_.longWait; }
  QString longWaitText() const { return longWaitText_; }
  QString stopText() const { return stopText_; }
  RunProgress progress() const { return progress_; }

  void setStatusText(const QString& text);
  // New output of the run.
  void setLastChunkAt(core::Clock::SystemTime at);
  // One tick (the timer calls it every second; tests call it directly).
  void refresh();

  Q_INVOKABLE void stop() { Q_EMIT stopRequested(); }

 Q_SIGNALS:
  void changed();
  void stopRequested();

 private:
  const core::Clock& clock_;
  TextLookup texts_;
  core::Clock::SystemTime startedAt_;
  core::Clock::SystemTime lastChunkAt_;
  RunProgress progress_;
  QString statusText_, elapsedText_, longWaitText_, stopText_;
  QTimer tick_;
};

}  // namespace corvane::chatscreen
