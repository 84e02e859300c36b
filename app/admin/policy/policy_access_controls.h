#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/policy/ai_access_windows.h"

namespace corvane::app::admin {

class AiPolicyScreenModel;
class AdminTexts;

// The access part of the AI policy editor: the weekly hours, edited in the
// editor's working copy and saved with it; the temporary access (start,
// extend, stop) and the planned windows (add, remove), each sent to the
// backend at once, after which the editor closes and the list is read
// again. While the copy has unsaved changes, or anything runs, the
// backend's actions stay off.
class PolicyAccessControls final : public QObject {
  Q_OBJECT
  // key, label, on, from, to, fromLabel, toLabel: the seven weekdays.
  Q_PROPERTY(QVariantList days READ days NOTIFY changed)
  Q_PROPERTY(int minutes READ minutes WRITE setMinutes NOTIFY changed)
  // value, label: 30, 45 and 60 minutes.
  Q_PROPERTY(QVariantList durations READ durations CONSTANT)
  Q_PROPERTY(QString startCaption READ startCaption NOTIFY changed)
  Q_PROPERTY(QString extendCaption READ extendCaption NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  // When the running access ends ("" when the record holds no time).
  Q_PROPERTY(QString endsAt READ endsAt NOTIFY changed)
  // index, id, text ("" when its times are missing): the planned windows.
  Q_PROPERTY(QVariantList windows READ windows NOTIFY changed)
  // The window to plan, as typed ("dd-MM-yyyy HH:mm", local time).
  Q_PROPERTY(QString startText READ startText WRITE setStartText NOTIFY changed)
  Q_PROPERTY(QString endText READ endText WRITE setEndText NOTIFY changed)
  Q_PROPERTY(bool canStart READ canAct NOTIFY changed)
  Q_PROPERTY(bool canStop READ canAct NOTIFY changed)
  Q_PROPERTY(bool canRemove READ canAct NOTIFY changed)
  Q_PROPERTY(bool canExtend READ canExtend NOTIFY changed)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)

 public:
  static constexpr const char* kDateFormat = "dd-MM-yyyy HH:mm";

  PolicyAccessControls(AiPolicyScreenModel& editor, const AdminTexts& texts, QObject* parent = nullptr);

  // A newly opened editor: 30 minutes, a window from now + 1 h to now + 2 h.
  void reset(const QDateTime& now = QDateTime::currentDateTime());

  QVariantList days() const;
  int minutes() const { return minutes_; }
  void setMinutes(int minutes);
  QVariantList durations() const;
  QString startCaption() const;
  QString extendCaption() const;
  bool running() const;
  QString endsAt() const;
  QVariantList windows() const;
  QString startText() const { return startText_; }
  void setStartText(const QString& text);
  QString endText() const { return endText_; }
  void setEndText(const QString& text);
  bool canAct() const;
  bool canExtend() const;
  bool canAdd() const;

  Q_INVOKABLE void setDay(const QString& day, bool on);
  Q_INVOKABLE void setFrom(const QString& day, int hour);
  Q_INVOKABLE void setTo(const QString& day, int hour);
  Q_INVOKABLE void start();
  Q_INVOKABLE void extend();
  Q_INVOKABLE void stop();
  Q_INVOKABLE void removeWindow(int index);
  Q_INVOKABLE void addWindow();

  // The typed window; invalid when a text is no date and time.
  QDateTime windowStart() const;
  QDateTime windowEnd() const;

 Q_SIGNALS:
  void changed();

 private:
  bool knownDay(const QString& day) const;
  QString timeText(const backend::Timestamp& time) const;

  AiPolicyScreenModel& editor_;
  const AdminTexts& texts_;
  int minutes_ = 30;
  QString startText_;
  QString endText_;
};

}  // namespace corvane::app::admin
